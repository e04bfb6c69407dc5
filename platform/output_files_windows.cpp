// OutputFiles on Windows: the same plan, prepare and commit as on POSIX
// (platform/output_files_posix.cpp), with Windows' own ways of
// replacing a file. A file is replaced by ReplaceFileW, which gives the new
// file the old one's attributes and security, or made by MoveFileExW; a
// stream, the console or a device is written to. Names are UTF-8, given to
// the wide-character functions. A file with several hard links is replaced
// like any other: the other names keep the old contents. A temporary beside
// an output, and the old contents while the outputs are put in place, are
// held open as long as the run needs them, so that a later run, which
// removes the ones a killed run left in its outputs' folders
// (platform/leftovers_windows.h), leaves them alone; they share deletion,
// so that the cancel handler can remove them.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <utility>

#include "platform/leftovers_windows.h"
#include "platform/output_files.h"
#include "platform/progress_hook.h"
#include "platform/utf8_path.h"
#include "platform/signals.h"
#include "platform/windows_paths.h"

namespace tool {

enum class OutputKind { StandardOutput, Stream, Replace, Create };

// A file as Windows tells it apart: its volume and its index there.
struct FileIdentity {
    bool known = false;
    DWORD volume = 0, high = 0, low = 0;
    bool operator==(const FileIdentity &other) const {
        return known && other.known && volume == other.volume && high == other.high && low == other.low;
    }
};

struct PlannedOutput {
    std::string path, name, option;
    OutputKind kind = OutputKind::Create;
    std::wstring target;                       // the whole path (not for standard output)
    FileIdentity identity;                     // the file as planned (not for Create)
    HANDLE contents = INVALID_HANDLE_VALUE;    // the prepared contents (streams': deleted on close)
    std::wstring temporary;                    // Replace, Create: the complete file beside the target
    int slot = -1;                             // its registration with the signal handler
    std::wstring backup;                       // Replace, while the outputs are put in place: the old file
    HANDLE heldBackup = INVALID_HANDLE_VALUE;  // the backup, held open so that no other run removes it
    bool placed = false;                       // put in place by the commit under way
};

namespace {

using Output = PlannedOutput;
using Kind = OutputKind;

// Windows' reasons in the words the POSIX build uses for the same ones.
std::string Reason(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH: return std::strerror(ENOENT);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return std::strerror(EACCES);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return std::strerror(ENOSPC);
    case ERROR_FILENAME_EXCED_RANGE: return std::strerror(ENAMETOOLONG);
    case ERROR_NO_UNICODE_TRANSLATION: return std::strerror(EILSEQ);
    case ERROR_DIRECTORY: return "Is a directory";
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return "Broken pipe";
    default: return "Windows error " + std::to_string(code);
    }
}

std::string CannotWrite(const std::string &name, DWORD code) { return name + ": cannot be written: " + Reason(code); }

FileIdentity IdentityOf(HANDLE handle) {
    FileIdentity identity;
    BY_HANDLE_FILE_INFORMATION information;
    if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK &&
        GetFileInformationByHandle(handle, &information)) {
        identity.known = true;
        identity.volume = information.dwVolumeSerialNumber;
        identity.high = information.nFileIndexHigh;
        identity.low = information.nFileIndexLow;
    }
    return identity;
}

HANDLE OpenForQuery(const std::wstring &path) {
    return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool FullPath(const std::string &path, std::wstring &full, DWORD &code) {
    std::wstring wide;
    if (!WidenUtf8(path, wide)) return code = ERROR_NO_UNICODE_TRANSLATION, false;
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) return code = GetLastError(), false;
    full.resize(length);
    const DWORD written = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length) return code = GetLastError(), false;
    full.resize(written);
    return true;
}

std::wstring FolderOf(const std::wstring &full) {
    const size_t slash = full.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"." : full.substr(0, slash + 1);
}

bool WriteAll(HANDLE handle, std::string_view bytes, DWORD &code) {
    while (!bytes.empty()) {
        const DWORD piece = DWORD(std::min<size_t>(bytes.size(), size_t(1) << 30));
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), piece, &written, nullptr) || written == 0)
            return code = GetLastError(), false;
        bytes.remove_prefix(written);
    }
    return true;
}

// ".NAME.quorvane-XXXXXX" beside the target.
std::wstring TemporaryBeside(const std::wstring &target) {
    static constexpr wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static thread_local std::mt19937_64 random{std::random_device{}()};
    const std::wstring folder = FolderOf(target);
    std::wstring name = folder + L"." + target.substr(folder.size()) + L".quorvane-";
    for (int i = 0; i < 6; ++i) name += kLetters[random() % (std::size(kLetters) - 1)];
    return name;
}

void Release(HANDLE &handle) {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
}

void Discard(Output &output) {
    Release(output.contents);
    Release(output.heldBackup);
    if (!output.temporary.empty()) DeleteFileW(output.temporary.c_str());
    output.temporary.clear();
    ForgetTemporary(output.slot);
    output.slot = -1;
}

// A device the output's name stands for (NUL, CON, COM3): written through
// as a stream, as standard output is; the console's screen is CONOUT$.
// Seen to be there without opening it (a serial port would feel that),
// the console aside.
bool PlanDevice(Output &output, const std::string &device, std::string &error) {
    output.kind = Kind::Stream;
    const std::wstring name(device.begin(), device.end());  // ASCII
    if (device != "CON") {
        wchar_t target[MAX_PATH];
        if (!QueryDosDeviceW(name.c_str(), target, MAX_PATH))
            return error = output.name + ": cannot be written: there is no device " + device + " here", false;
        output.target = L"\\\\.\\" + name;
        return true;
    }
    output.target = L"CONOUT$";
    const HANDLE console = CreateFileW(output.target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE)
        return error = output.name + ": cannot be written: the process has no console", false;
    CloseHandle(console);
    return true;
}

bool Plan(Output &output, std::string &error) {
    if (const std::string device = DeviceName(output.path); !device.empty()) return PlanDevice(output, device, error);
    if (output.path == "-") {
        output.kind = Kind::StandardOutput;
        const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
        if (out == INVALID_HANDLE_VALUE || out == nullptr)
            return error = CannotWrite(output.name, ERROR_INVALID_HANDLE), false;
        output.identity = IdentityOf(out);
        return true;
    }
    DWORD code = 0;
    if (!FullPath(output.path, output.target, code)) return error = CannotWrite(output.name, code), false;
    // By a handle, not by attributes: a device such as NUL has none.
    const HANDLE handle = OpenForQuery(output.target);
    if (handle == INVALID_HANDLE_VALUE) {
        code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND) return error = CannotWrite(output.name, code), false;
        const DWORD folder = GetFileAttributesW(FolderOf(output.target).c_str());
        if (folder == INVALID_FILE_ATTRIBUTES || !(folder & FILE_ATTRIBUTE_DIRECTORY))
            return error = CannotWrite(output.name, ERROR_PATH_NOT_FOUND), false;
        output.kind = Kind::Create;
        return true;
    }
    const DWORD type = GetFileType(handle);
    BY_HANDLE_FILE_INFORMATION information = {};
    const bool described = type == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &information);
    output.identity = IdentityOf(handle);
    CloseHandle(handle);
    if (type != FILE_TYPE_DISK) {
        output.kind = Kind::Stream;
        return true;
    }
    if (!described) return error = CannotWrite(output.name, GetLastError()), false;
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return error = CannotWrite(output.name, ERROR_DIRECTORY), false;
    // Replacing a read-only file would get round its protection.
    if (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        return error = CannotWrite(output.name, ERROR_ACCESS_DENIED), false;
    output.kind = Kind::Replace;
    return true;
}

bool SameFile(const Output &a, const Output &b) {
    if (a.kind == Kind::Create || b.kind == Kind::Create)
        return a.kind == b.kind && CompareStringOrdinal(a.target.c_str(), int(a.target.size()), b.target.c_str(),
                                                        int(b.target.size()), TRUE) == CSTR_EQUAL;
    if (a.kind == Kind::StandardOutput && b.kind == Kind::StandardOutput) return true;
    return a.identity == b.identity;
}

// Streams: the contents in a file of the temporary folder that goes when closed.
bool OpenContents(Output &output, std::string &error) {
    if (output.kind == Kind::StandardOutput || output.kind == Kind::Stream) {
        wchar_t folder[MAX_PATH + 1];
        wchar_t name[MAX_PATH + 1];
        if (!GetTempPathW(MAX_PATH + 1, folder) || !GetTempFileNameW(folder, L"qvn", 0, name))
            return error =
                       CannotWrite(output.name, GetLastError()) + " (no room for its contents in the temporary folder)",
                   false;
        output.contents = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (output.contents == INVALID_HANDLE_VALUE) {
            const DWORD code = GetLastError();
            DeleteFileW(name);
            return error = CannotWrite(output.name, code) + " (no room for its contents in the temporary folder)",
                   false;
        }
        return true;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring name = TemporaryBeside(output.target);
        const HeldSignals held;  // created and registered with no event between
        output.contents = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
        if (output.contents == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) continue;
        if (output.contents == INVALID_HANDLE_VALUE) return error = CannotWrite(output.name, GetLastError()), false;
        output.temporary = name;
        output.slot = RegisterTemporary(-1, NarrowToUtf8(name));
        if (output.slot < 0) {
            Discard(output);
            return error = output.name + ": cannot be written: too many outputs at once", false;
        }
        return true;
    }
    return error = CannotWrite(output.name, ERROR_FILE_EXISTS), false;
}

bool CopyContents(HANDLE from, HANDLE to, bool &readFailed, DWORD &code) {
    readFailed = true;
    LARGE_INTEGER size;
    if (SetFilePointer(from, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER || !GetFileSizeEx(from, &size))
        return code = GetLastError(), false;
    ProgressReports reports(uint64_t(size.QuadPart));
    reports.At(0);  // the whole's size, before a first write that may wait for a reader
    std::string buffer(size_t(1) << 20, '\0');
    for (uint64_t copied = 0;;) {
        DWORD got = 0;
        if (!ReadFile(from, buffer.data(), DWORD(buffer.size()), &got, nullptr)) return code = GetLastError(), false;
        if (got == 0) return true;
        if (!WriteAll(to, std::string_view(buffer.data(), got), code)) return readFailed = false, false;
        reports.At(copied += got);
    }
}

bool WriteStream(Output &output, std::string &error) {
    // The messages so far come first on a console (whose streams are buffered).
    std::fflush(stdout), std::fflush(stderr);
    NoticeOutputStage(OutputStage::Copying, output.name);
    const HANDLE to = output.kind == Kind::Stream
                          ? CreateFileW(output.target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr)
                          : GetStdHandle(STD_OUTPUT_HANDLE);
    if (to == INVALID_HANDLE_VALUE) return error = CannotWrite(output.name, GetLastError()), false;
    SetCancelNote("quorvane: cancelled; " + output.name + " got only part of its output (no file was changed)");
    bool readFailed = false;
    DWORD code = 0;
    const bool copied = CopyContents(output.contents, to, readFailed, code);
    if (output.kind == Kind::Stream) CloseHandle(to);
    if (copied) return true;
    error = readFailed ? output.name + ": cannot be written: its prepared contents cannot be read back: " + Reason(code)
                       : CannotWrite(output.name, code);
    return false;
}

// Replaces the file, keeping the old one under a backup name until every
// output is in place, or makes the new name (never over a file made since).
bool PutInPlace(Output &output, std::string &error) {
    bool moved = false;
    Release(output.contents);  // ReplaceFileW and MoveFileExW take it by name
    if (output.kind == Kind::Replace) {
        output.backup = TemporaryBeside(output.target);
        moved = ReplaceFileW(output.target.c_str(), output.temporary.c_str(), output.backup.c_str(),
                             REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
        if (moved)
            output.heldBackup = CreateFileW(output.backup.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        else output.backup.clear();
    } else {
        moved = MoveFileExW(output.temporary.c_str(), output.target.c_str(), MOVEFILE_WRITE_THROUGH);
    }
    if (!moved) {
        const DWORD code = GetLastError();
        return error = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS
                           ? output.name + ": made by another program while the run went on"
                           : output.name + ": cannot be put in place: " + Reason(code),
               false;
    }
    output.placed = true;
    ForgetTemporary(output.slot);
    output.slot = -1;
    output.temporary.clear();
    return true;
}

// After a failed put-back, the old contents (the backup) renamed to
// "NAME.quorvane-kept-old" (or "-2" on) beside the output, which no later
// run takes for a leftover; returns where they are, as the output is named.
std::string KeepOldContents(Output &output) {
    const std::string folder = output.path.substr(0, WindowsEntryStart(output.path));
    const std::wstring beside = FolderOf(output.target);
    const std::wstring entry = output.target.substr(beside.size());
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::wstring name =
            entry + L".quorvane-kept-old" + (attempt > 1 ? L"-" + std::to_wstring(attempt) : std::wstring());
        if (MoveFileExW(output.backup.c_str(), (beside + name).c_str(), MOVEFILE_WRITE_THROUGH)) {
            output.backup.clear();
            return folder + NarrowToUtf8(name);
        }
        const DWORD code = GetLastError();
        if (code != ERROR_ALREADY_EXISTS && code != ERROR_FILE_EXISTS) break;
    }
    const std::string kept = NarrowToUtf8(output.backup);
    output.backup.clear();
    return kept + " (move it elsewhere: a later run onto a file of this folder removes it)";
}

// Undoes PutInPlace; false with the reason when the name keeps the new contents.
bool PutBack(Output &output, std::string &reason) {
    Release(output.heldBackup);
    const bool undone = output.kind == Kind::Replace ? MoveFileExW(output.backup.c_str(), output.target.c_str(),
                                                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                                                     : DeleteFileW(output.target.c_str());
    if (!undone) return reason = Reason(GetLastError()), false;
    output.backup.clear();
    output.placed = false;
    return true;
}

}  // namespace

OutputFiles::OutputFiles() = default;

OutputFiles::~OutputFiles() {
    for (auto &output : outputs_) Discard(*output);
}

bool OutputFiles::Add(const std::string &path, const std::string &option, std::string &error) {
    auto output = std::make_unique<Output>();
    output->path = path;
    output->name = path == "-" ? "standard output" : path;
    output->option = option;
    if (!Plan(*output, error)) return false;
    for (const auto &earlier : outputs_)
        if (SameFile(*earlier, *output))
            return error =
                       option + " " + path + " and " + earlier->option + " " + earlier->path + " name the same file",
                   false;
    if (output->kind == Kind::Replace || output->kind == Kind::Create) {
        const std::string in = path.substr(0, WindowsEntryStart(path));
        for (const Leftover &leftover : RemoveLeftovers(FolderOf(output->target)))
            leftovers_.push_back("removed " + in + leftover.name + ", a temporary of " + in + leftover.madeFor +
                                 " left by a run that was killed");
    }
    outputs_.push_back(std::move(output));
    return true;
}

const std::string &OutputFiles::Name(size_t index) const { return outputs_[index]->name; }
const std::string &OutputFiles::Option(size_t index) const { return outputs_[index]->option; }

bool OutputFiles::IsFile(size_t index) const {
    const Kind kind = outputs_[index]->kind;
    return kind == Kind::Replace || kind == Kind::Create;
}

int OutputFiles::SameFileAs(const std::string &path) const {
    FileIdentity input;
    if (path == "-") {
        input = IdentityOf(GetStdHandle(STD_INPUT_HANDLE));
    } else {
        std::wstring full;
        DWORD code = 0;
        if (!FullPath(path, full, code)) return -1;
        const HANDLE handle = OpenForQuery(full);
        input = IdentityOf(handle);
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    for (size_t i = 0; i < outputs_.size(); ++i)
        if (outputs_[i]->kind != Kind::Create && outputs_[i]->identity == input) return int(i);
    return -1;
}

bool OutputFiles::Prepare(size_t index, const ContentWriter &write, std::string &error) {
    Output &output = *outputs_[index];
    Discard(output);
    if (!OpenContents(output, error)) return false;
    DWORD failure = 0;
    const ContentSink sink = [&](std::string_view piece) { return WriteAll(output.contents, piece, failure); };
    bool written = write(sink);
    // A file moved into place must hold its contents on disk first (it
    // stays open, and so held, until the commit).
    if (written && !output.temporary.empty()) {
        NoticeOutputStage(OutputStage::Syncing, output.name);
        if (!FlushFileBuffers(output.contents)) failure = GetLastError(), written = false;
    }
    if (written) return true;
    Discard(output);
    error = failure != 0 ? CannotWrite(output.name, failure) : std::string();
    return false;
}

bool OutputFiles::Commit(std::string &error) {
    for (const auto &output : outputs_)
        if (output->contents == INVALID_HANDLE_VALUE && output->temporary.empty())
            return error = output->name + ": cannot be written: it was not prepared", false;
    for (auto &output : outputs_)
        if ((output->kind == Kind::StandardOutput || output->kind == Kind::Stream) && !WriteStream(*output, error))
            return false;
    const HeldSignals held;
    std::string failure;
    for (auto &output : outputs_)
        if ((output->kind == Kind::Replace || output->kind == Kind::Create) && !PutInPlace(*output, failure))
            return error = Outcome(failure), false;
    for (auto &output : outputs_) {
        Release(output->heldBackup);
        if (!output->backup.empty()) DeleteFileW(output->backup.c_str()), output->backup.clear();
    }
    SetCancelNote("quorvane: cancelled; every output had been written");
    return true;
}

// What became of each output when putting the files in place failed; every
// file put in place is put back.
std::string OutputFiles::Outcome(const std::string &failure) {
    std::string outcome = failure;
    bool allAsTheyWere = true;
    for (auto &output : outputs_) {
        if (output->kind == Kind::StandardOutput || output->kind == Kind::Stream) {
            outcome += "; " + output->name + " had already got the whole output";
        } else if (output->placed) {
            std::string reason;
            if (PutBack(*output, reason)) {
                outcome += "; " + output->name + " was put back as it was";
            } else {
                outcome += "; " + output->name + " could not be put back (" + reason + ") and holds the new result";
                if (!output->backup.empty()) outcome += ", its old contents kept as " + KeepOldContents(*output);
                allAsTheyWere = false;
            }
        }
    }
    for (auto &output : outputs_) Discard(*output);
    return outcome + (allAsTheyWere ? "; no file was changed" : "");
}

}  // namespace tool
