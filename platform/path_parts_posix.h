// A POSIX path's folder and last entry, and how many symbolic links in a row
// a name may pass through (as many as the kernel follows).
#pragma once

#include <string>

namespace tool {

constexpr int kMaxLinkHops = 40;

// The folder that holds `path`'s last entry: "." for a bare name, "/" for one in the root.
inline std::string FolderOf(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

inline std::string EntryOf(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace tool
