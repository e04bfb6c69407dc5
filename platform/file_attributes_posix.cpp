/*
 * Makes an open file carry the owner, group, mode and extended attributes of another one, given by
 * its path. The two lists of attribute names are read first; then surplus names are removed, the
 * mode is set, and the values are written one at a time. A last fstat compares owner, group and
 * mode with what was wanted, so that a step the system refused or altered is reported in `lost`.
 */
#include "platform/file_attributes_posix.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <vector>

namespace tool {

namespace {

// The attribute names of a file (path or descriptor), or false.
template <typename List>
bool Names(List list, std::set<std::string> &names) {
    names.clear();
    for (int attempt = 0; attempt < 8; ++attempt) {
        // A null buffer asks for the size alone. The list may grow before the second call, which
        // then gives ERANGE, and both calls are made again, eight times at most.
        const ssize_t size = list(nullptr, 0);
        if (size < 0) return errno == ENOTSUP;  // a file system without them: none
        // The extra byte keeps the size above zero: with a size of 0 the second call would ask for
        // the length again instead of fetching names.
        std::vector<char> buffer(size_t(size) + 1);
        const ssize_t got = list(buffer.data(), buffer.size());
        if (got < 0 && errno == ERANGE) continue;  // grown meanwhile
        if (got < 0) return false;
        // The names lie end to end, a NUL after each: "user.a" and "user.bc" give `got` = 15, and
        // `at` goes 0, 7, 15.
        for (size_t at = 0; at < size_t(got);) {
            const std::string name(buffer.data() + at);
            if (!name.empty()) names.insert(name);
            at += name.size() + 1;
        }
        return true;
    }
    return false;
}

bool Value(const std::string &path, const std::string &name, std::string &value) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
        if (size < 0) return false;
        value.assign(size_t(size), '\0');
        const ssize_t got = lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
        if (got < 0 && errno == ERANGE) continue;
        if (got < 0) return false;
        // The value may have shrunk between the two calls; `got` is the length that was read.
        value.resize(size_t(got));
        return true;
    }
    return false;
}

// The buffer has one byte more than `value`, so a longer held value cannot pass for an equal one.
// For 4 bytes it has room for 5: a held value of 5 gives `got` = 5, one of 6 fails with ERANGE,
// and both are false.
bool SameValue(int fd, const std::string &name, const std::string &value) {
    std::string held(value.size() + 1, '\0');
    const ssize_t got = fgetxattr(fd, name.c_str(), held.data(), held.size());
    return got >= 0 && size_t(got) == value.size() && held.compare(0, value.size(), value) == 0;
}

}  // namespace

bool CopyFileAttributes(const std::string &from, const struct stat &found, int to, std::string &lost) {
    // The owner where the system allows it, then the mode, which a change
    // of owner may have cut.
    if (fchown(to, found.st_uid, found.st_gid) != 0) (void)!fchown(to, uid_t(-1), found.st_gid);
    std::set<std::string> theirs, ours;
    if (!Names([&](char *list, size_t size) { return llistxattr(from.c_str(), list, size); }, theirs))
        return lost = "its extended attributes cannot be read", false;
    if (!Names([&](char *list, size_t size) { return flistxattr(to, list, size); }, ours))
        return lost = "its extended attributes cannot be set", false;
    for (const std::string &name : ours)
        if (!theirs.count(name) && fremovexattr(to, name.c_str()) != 0)
            return lost = "the attribute " + name + " it lacks cannot be kept off", false;
    // Before the ACL, whose mask then stays as the old file's.
    if (fchmod(to, found.st_mode & 07777) != 0) return lost = "its mode", false;
    for (const std::string &name : theirs) {
        std::string value;
        if (!Value(from, name, value)) return lost = "its attribute " + name + " cannot be read", false;
        // A refused write is no loss when the file already holds the same bytes, as it may for an
        // attribute the system set when the file was made.
        if (fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0 && !SameValue(to, name, value))
            return lost = (name == "system.posix_acl_access" ? std::string("its access control list")
                                                             : "its attribute " + name),
                   false;
    }
    struct stat made;
    // A failed fchown did not return above; whether the owner and group were kept is decided here,
    // from what the file now has. When both differ, the owner is named.
    if (fstat(to, &made) != 0) return lost = "its owner", false;
    if (made.st_uid != found.st_uid || made.st_gid != found.st_gid)
        return lost = made.st_uid != found.st_uid ? "its owner" : "its group", false;
    if ((made.st_mode & 07777) != (found.st_mode & 07777)) return lost = "its mode", false;
    return true;
}

}  // namespace tool
