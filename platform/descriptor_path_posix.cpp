/*
 * Finds the descriptor a path stands for by following symbolic links one hop at a time. Each hop's
 * folder and entry name are compared with the known descriptor folders before the link itself is
 * read. That order matters: entries of /proc/PID/fd are links too, and following one would lose
 * the number.
 */
#include "platform/descriptor_path.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <string_view>

#include "platform/path_parts_posix.h"

namespace tool {

namespace {

bool ReadNumber(std::string_view text, long &number) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size() && number >= 0;
}

// The descriptor named by `entry` in the real folder `folder`: this
// process's (or one of its threads') descriptor folder, or /dev/std*.
int DescriptorEntry(const std::string &folder, const std::string &entry) {
    if (folder == "/dev") return entry == "stdin" ? 0 : entry == "stdout" ? 1 : entry == "stderr" ? 2 : -1;
    const std::string self = "/proc/" + std::to_string(getpid());
    std::string_view rest(folder);
    if (rest.substr(0, self.size()) != self) return -1;
    rest.remove_prefix(self.size());
    if (rest.substr(0, 6) == "/task/") {  // /proc/PID/task/TID/fd
        const size_t slash = rest.find('/', 6);
        if (slash == std::string_view::npos) return -1;
        rest.remove_prefix(slash);
    }
    long number = -1;
    // With PID 12, /proc/123/fd passes the prefix test but leaves "3/fd", so it is refused here.
    if (rest != "/fd" || !ReadNumber(entry, number) || number > INT_MAX) return -1;
    return int(number);
}

// The descriptor that `path` itself (not what it leads to) stands for.
int DescriptorOf(const std::string &path) {
    // Only the folder is resolved, so /proc/self/fd becomes /proc/PID/fd while the entry keeps its
    // number.
    char *real = realpath(FolderOf(path).c_str(), nullptr);
    if (!real) return -1;
    const int fd = DescriptorEntry(real, EntryOf(path));
    free(real);
    return fd;
}

}  // namespace

int NamedDescriptor(const std::string &path) {
    if (path.empty() || path == "-") return -1;
    std::string hop = path;
    // The bound ends a loop of links, which then names no descriptor.
    for (int i = 0; i < kMaxLinkHops; ++i) {
        if (const int fd = DescriptorOf(hop); fd >= 0) return fd;
        struct stat link;
        if (lstat(hop.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return -1;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = readlink(hop.c_str(), target.data(), target.size());
        // readlink cuts a long target short without an error, so a full buffer counts as failure.
        if (length <= 0 || size_t(length) == target.size()) return -1;
        target.resize(size_t(length));
        hop = target[0] == '/' ? target : FolderOf(hop) + "/" + target;
    }
    return -1;
}

}  // namespace tool
