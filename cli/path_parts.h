// How the tool takes a name apart on the system it runs on, the same for a
// plain path and for its other forms (platform/windows_paths.h): the
// std::filesystem path of a name, and the extension of the file's own name.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "formats/mesh_format.h"
#include "platform/utf8_path.h"
#include "platform/windows_paths.h"

namespace tool {

// `text` as UTF-8 on every platform (a narrow string would be read in
// Windows' code page), in the plain form the system reads (\\?\C:\x is
// C:\x), so that its folder and relative names come out as for a plain path.
// On Windows, bytes that are not UTF-8 are read in the ANSI code page
// (WidenName), never an exception; elsewhere a name is its bytes.
inline std::filesystem::path FileSystemPath(std::string_view text) {
    const std::string plain = PlainPath(std::string(text));
#ifdef _WIN32
    return std::filesystem::path(WidenName(plain));
#else
    return std::filesystem::path(std::u8string(plain.begin(), plain.end()));
#endif
}

// The extension of the file's own name (Extension), a folder's left out as
// the system splits the path: on Windows a dot in C:\my.dir\out starts none.
inline std::string NameExtension(const std::string &path) { return Extension(path.substr(EntryStart(path))); }

}  // namespace tool
