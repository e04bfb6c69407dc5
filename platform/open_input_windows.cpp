#include <fcntl.h>
#include <io.h>

#include "platform/open_input.h"
#include "platform/utf8_path.h"

namespace tool {

int OpenInputFile(const std::string &path) {
    if (path == "-") return 0;  // standard input, made binary at the start (process_start_windows.cpp)
    std::wstring wide;
    if (!WidenUtf8(path, wide)) return -1;
    return _wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

bool ReadsAnOpenDescriptor(const std::string &path) { return path == "-"; }

// On Windows the name is opened as it stands, beneath the folder by its text
// alone (the reader has refused absolute names and ".."): a symbolic link or
// junction inside the folder is followed wherever it leads.
int OpenInputBeneath(const std::string &folder, const std::string &name) { return OpenInputFile(folder + name); }

}  // namespace tool
