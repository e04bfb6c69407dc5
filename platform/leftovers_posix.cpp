/*
 * Clears a folder of abandoned temporaries in two passes: the names MadeFor recognises are
 * gathered first, then RemoveUnheld opens, locks and unlinks them one by one. What cannot be
 * opened, locked or removed is skipped without an error.
 */
#include "platform/leftovers_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace tool {

namespace {

// Removes `name` when it is an ordinary file that no run holds locked.
bool RemoveUnheld(int folder, const std::string &name) {
    // O_NONBLOCK keeps a FIFO of such a name from stalling the open.
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = openat(folder, name.c_str(), O_RDONLY | kFlags);
    if (fd < 0) fd = openat(folder, name.c_str(), O_WRONLY | kFlags);  // a file of mode 0200, say
    if (fd < 0) return false;
    struct stat file, still;
    bool removed = false;
    // The name is looked up again once the lock is held: the file may have been renamed since the
    // open, and unlinkat goes by name. Device and inode must both match.
    if (fstat(fd, &file) == 0 && S_ISREG(file.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(folder, name.c_str(), &still, AT_SYMLINK_NOFOLLOW) == 0 && still.st_dev == file.st_dev &&
        still.st_ino == file.st_ino)
        removed = unlinkat(folder, name.c_str(), 0) == 0;
    close(fd);
    return removed;
}

}  // namespace

std::vector<Leftover> RemoveLeftovers(int folder) {
    std::vector<Leftover> removed;
    // A descriptor of its own, since closedir closes it while `folder` is still needed.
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
