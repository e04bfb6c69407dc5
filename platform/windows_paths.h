// How Windows reads the text of a path, as string work that every build can
// test: where its last entry starts (after \ or /, or a drive's colon), the
// namespace prefixes (\\?\C:\..., \\?\UNC\server\share\..., \\.\C:\...)
// over the drive or UNC path they stand for, and the reserved names (CON,
// NUL, COM1, ...) that stand for a device in any folder. The Windows build
// uses them; EntryStart and PlainPath are the ones that follow the system.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace tool {

namespace windows_paths {

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The length of a leading \\?\ or \\.\ (either slash), or 0.
inline size_t NamespacePrefixLength(std::string_view path) {
    const bool prefixed = path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
                          (path[2] == '?' || path[2] == '.') && IsSeparator(path[3]);
    return prefixed ? 4 : 0;
}

inline bool IsDriveRoot(std::string_view rest) {
    return rest.size() >= 3 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':' &&
           IsSeparator(rest[2]);
}

inline bool StartsWithUncWord(std::string_view rest) {
    return rest.size() >= 4 && std::toupper(static_cast<unsigned char>(rest[0])) == 'U' &&
           std::toupper(static_cast<unsigned char>(rest[1])) == 'N' &&
           std::toupper(static_cast<unsigned char>(rest[2])) == 'C' && IsSeparator(rest[3]);
}

inline std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char &c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, in upper case; else empty.
inline std::string ReservedName(std::string_view name) {
    const std::string upper = Upper(name);
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return upper;
    const bool numbered = upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
                          upper[3] >= '1' && upper[3] <= '9';
    return numbered ? upper : std::string();
}

}  // namespace windows_paths

// Where the last entry of `path` starts, as Windows splits it: after the
// last \ or /, else after a drive's colon (C:out.obj), else 0.
inline size_t WindowsEntryStart(const std::string &path) {
    const size_t separator = path.find_last_of("\\/");
    if (separator != std::string::npos) return separator + 1;
    return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

// `path` without a namespace prefix that only changes how it is read:
// \\?\C:\x and \\.\C:\x are C:\x, \\?\UNC\server\share\x is
// \\server\share\x. Any other path (\\?\Volume{...}\, \\.\NUL) is kept.
inline std::string WithoutNamespacePrefix(const std::string &path) {
    using namespace windows_paths;
    const size_t prefix = NamespacePrefixLength(path);
    if (prefix == 0) return path;
    const std::string_view rest = std::string_view(path).substr(prefix);
    if (IsDriveRoot(rest)) return std::string(rest);
    if (StartsWithUncWord(rest)) return "\\\\" + std::string(rest.substr(4));
    return path;
}

// The device `path` names as an output ("CON", "NUL", "COM3", upper case),
// or empty for a file: a reserved name as the last entry of a path, with or
// without an extension, in any case (nul, Con.obj, out\lpt1.txt), or alone
// after \\.\ or \\?\ (\\.\COM3). Behind \\?\ a folder's entry named so is
// a file (\\?\C:\dir\nul).
inline std::string DeviceName(const std::string &path) {
    using namespace windows_paths;
    const size_t prefix = NamespacePrefixLength(path);
    if (prefix > 0) return ReservedName(std::string_view(path).substr(prefix));
    const std::string_view entry = std::string_view(path).substr(WindowsEntryStart(path));
    return ReservedName(entry.substr(0, entry.find_first_of(".:")));
}

// Where the last entry of `path` starts on the system the tool runs on: on
// Windows WindowsEntryStart, elsewhere after the last '/'.
inline size_t EntryStart(const std::string &path) {
#ifdef _WIN32
    return WindowsEntryStart(path);
#else
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? 0 : slash + 1;
#endif
}

// The path as the system the tool runs on reads it: on Windows without its
// namespace prefix; elsewhere `path` itself (a backslash is part of a
// POSIX name).
inline std::string PlainPath(const std::string &path) {
#ifdef _WIN32
    return WithoutNamespacePrefix(path);
#else
    return path;
#endif
}

}  // namespace tool
