#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "platform/final_path_beneath.h"
#include "platform/open_input.h"
#include "platform/utf8_path.h"
#include "platform/windows_paths.h"

namespace tool {

namespace {

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// The path of what `handle` opened, after every symbolic link, junction and
// substituted drive on the way, in the form `volume` asks for
// (VOLUME_NAME_DOS or VOLUME_NAME_NT); false when the system cannot say.
bool FinalPath(HANDLE handle, DWORD volume, std::wstring &path) {
    path.assign(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(handle, path.data(), DWORD(path.size()), FILE_NAME_NORMALIZED | volume);
        if (length == 0) return false;
        const bool fits = length < path.size();  // else `length` is the room needed, with the closing null
        path.resize(length);
        if (fits) return true;
    }
}

enum class Lies { Beneath, Outside, Unknown };

// Where the file open as `file` lies against the folder open as `folder`:
// by their DOS names, else (a volume with no drive letter) by their NT names.
Lies WhereFileLies(HANDLE folder, HANDLE file) {
    for (const DWORD volume : {DWORD(VOLUME_NAME_DOS), DWORD(VOLUME_NAME_NT)}) {
        std::wstring folderPath, filePath;
        if (FinalPath(folder, volume, folderPath) && FinalPath(file, volume, filePath))
            return FinalPathIsBeneath(folderPath, filePath) ? Lies::Beneath : Lies::Outside;
    }
    return Lies::Unknown;
}

// The folder as a path CreateFileW opens: "." for the current one, "C:."
// for a drive's current folder; one that ends in a separator as it is.
std::wstring FolderToOpen(const std::wstring &folder) {
    const bool endsInSeparator = !folder.empty() && (folder.back() == L'\\' || folder.back() == L'/');
    return endsInSeparator ? folder : folder + L".";
}

// The folder `folder` opened only to ask for its final path.
HANDLE OpenFolder(const std::wstring &folder) {
    return CreateFileW(FolderToOpen(folder).c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

int OpenInputFile(const std::string &path) {
    if (path == "-") return 0;  // standard input, made binary at the start (process_start_windows.cpp)
    std::wstring wide;
    if (!WidenUtf8(path, wide)) return -1;
    return _wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

bool ReadsAnOpenDescriptor(const std::string &path) { return path == "-"; }

// The file is opened as Windows opens it, following symbolic links and
// junctions, and kept only if its final path lies beneath the folder's: the
// check is made on the very file that is then read, so that no link changed
// in between can slip a file from outside in.
int OpenInputBeneath(const std::string &folder, const std::string &name) {
    std::wstring wideFolder, wideName;
    if (!WidenUtf8(folder, wideFolder) || !WidenUtf8(name, wideName)) return -1;
    for (wchar_t &c : wideName)
        if (c == L'/') c = L'\\';  // a separator behind a \\?\ prefix too
    // A device's name (nul, COM1.bin) stands for the device in any folder: never opened.
    if (!DeviceName(folder + name).empty()) return errno = ENODEV, -1;
    const int fd = _wopen((wideFolder + wideName).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) return -1;
    const Handle base(OpenFolder(wideFolder));
    // A folder this user may pass through but not look at cannot say where it lies.
    if (base.get() == INVALID_HANDLE_VALUE) return _close(fd), errno = EACCES, -1;
    const HANDLE file = HANDLE(_get_osfhandle(fd));
    const Lies lies = GetFileType(file) == FILE_TYPE_DISK ? WhereFileLies(base.get(), file) : Lies::Unknown;
    if (lies == Lies::Beneath) return fd;
    _close(fd);
    // Unknown: a device, or a file the system gives no final path for; not known to be inside, so not read.
    errno = lies == Lies::Outside ? EXDEV : ENODEV;
    return -1;
}

}  // namespace tool
