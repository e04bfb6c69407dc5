#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/openat2.h>
#endif

#include <cerrno>

#include "platform/descriptor_path.h"
#include "platform/open_input.h"

namespace tool {

namespace {

constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY;

// openat2(2) with RESOLVE_BENEATH: links are followed while they stay
// beneath `folder` (EXDEV when one leads out); -1 with ENOSYS where the
// kernel (or a sandbox) does not offer it.
int OpenBeneathInKernel(int folder, const std::string &name) {
#if defined(__linux__) && defined(SYS_openat2) && defined(RESOLVE_BENEATH)
    struct open_how how = {};
    how.flags = kReadFlags;
    how.resolve = RESOLVE_BENEATH;
    long fd;
    do fd = syscall(SYS_openat2, folder, name.c_str(), &how, sizeof how);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EPERM) errno = ENOSYS;  // a seccomp filter that refuses the call
    return int(fd);
#else
    (void)folder, (void)name;
    errno = ENOSYS;
    return -1;
#endif
}

// Opens `entry` in the folder `folder` without following a link; ELOOP when
// it is one, whatever the flags made the system say.
int OpenEntry(int folder, const std::string &entry, int flags) {
    int fd;
    do fd = openat(folder, entry.c_str(), flags | O_NOFOLLOW);
    while (fd < 0 && errno == EINTR);
    struct stat status;
    if (fd < 0 && fstatat(folder, entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode))
        errno = ELOOP;
    return fd;
}

// Each folder of `name` opened from the one before it, none through a link:
// without the kernel's help a link cannot be told to stay inside, so every
// link is refused.
int OpenBeneathStepByStep(int folder, const std::string &name) {
    int current = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    size_t start = 0;
    for (size_t slash; current >= 0 && (slash = name.find('/', start)) != std::string::npos; start = slash + 1) {
        if (slash == start) continue;  // "a//b"
        const int next = OpenEntry(current, name.substr(start, slash - start), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int code = errno;
        close(current);
        current = next;
        errno = code;
    }
    if (current < 0) return -1;
    const int fd = OpenEntry(current, name.substr(start), kReadFlags);
    const int code = errno;
    close(current);
    errno = code;
    return fd;
}

}  // namespace

int OpenInputFile(const std::string &path) {
    if (path == "-") return STDIN_FILENO;
    // /dev/stdin and the like: the open descriptor itself, read from where it stands.
    if (const int fd = NamedDescriptor(path); fd >= 0) return fcntl(fd, F_DUPFD_CLOEXEC, 0);
    int fd;
    do fd = open(path.c_str(), kReadFlags);  // a FIFO waits here for its writer
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool ReadsAnOpenDescriptor(const std::string &path) { return path == "-" || NamedDescriptor(path) >= 0; }

int OpenInputBeneath(const std::string &folder, const std::string &name) {
    const int base = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (base < 0) return -1;
    int fd = OpenBeneathInKernel(base, name);
    if (fd < 0 && errno == ENOSYS) fd = OpenBeneathStepByStep(base, name);
    const int code = errno;
    close(base);
    errno = code;
    return fd;
}

}  // namespace tool
