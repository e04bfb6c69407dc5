#include "platform/leftovers_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <random>

namespace tool {

namespace {

constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr char kMark[] = ".quorvane-";
constexpr size_t kRandomLetters = 6;

// "." + NAME (shortened) + ".quorvane-": what every temporary of `entry` starts with.
std::string Prefix(const std::string &entry, long nameMax) {
    const size_t room = size_t(nameMax) - 1 - (sizeof kMark - 1) - kRandomLetters;
    return "." + entry.substr(0, room) + kMark;
}

// The file a temporary's name says it was made for, or "" when `name` is
// not a temporary's.
std::string MadeFor(const std::string &name) {
    constexpr size_t kMarkLength = sizeof kMark - 1;
    if (name.size() < 2 + kMarkLength + kRandomLetters || name[0] != '.') return "";
    const size_t mark = name.size() - kRandomLetters - kMarkLength;
    if (name.compare(mark, kMarkLength, kMark) != 0) return "";
    if (name.find_first_not_of(kLetters, mark + kMarkLength) != std::string::npos) return "";
    return name.substr(1, mark - 1);
}

// Removes `name` when it is an ordinary file that no run holds locked.
bool RemoveUnheld(int folder, const std::string &name) {
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = openat(folder, name.c_str(), O_RDONLY | kFlags);
    if (fd < 0) fd = openat(folder, name.c_str(), O_WRONLY | kFlags);  // a file of mode 0200, say
    if (fd < 0) return false;
    struct stat file, still;
    bool removed = false;
    if (fstat(fd, &file) == 0 && S_ISREG(file.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(folder, name.c_str(), &still, AT_SYMLINK_NOFOLLOW) == 0 && still.st_dev == file.st_dev &&
        still.st_ino == file.st_ino)
        removed = unlinkat(folder, name.c_str(), 0) == 0;
    close(fd);
    return removed;
}

}  // namespace

std::string TemporaryName(const std::string &entry, long nameMax) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    std::string name = Prefix(entry, nameMax);
    for (size_t i = 0; i < kRandomLetters; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

std::vector<Leftover> RemoveLeftovers(int folder) {
    std::vector<Leftover> removed;
    const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return removed;
    DIR *dir = fdopendir(listing);
    if (!dir) {
        close(listing);
        return removed;
    }
    std::vector<Leftover> found;
    while (const dirent *item = readdir(dir))
        if (std::string madeFor = MadeFor(item->d_name); !madeFor.empty())
            found.push_back({item->d_name, std::move(madeFor)});
    closedir(dir);
    for (Leftover &leftover : found)
        if (RemoveUnheld(folder, leftover.name)) removed.push_back(std::move(leftover));
    return removed;
}

}  // namespace tool
