#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/descriptor_path.h"
#include "platform/open_input.h"

namespace tool {

int OpenInputFile(const std::string &path) {
    if (path == "-") return STDIN_FILENO;
    // /dev/stdin and the like: the open descriptor itself, read from where it stands.
    if (const int fd = NamedDescriptor(path); fd >= 0) return fcntl(fd, F_DUPFD_CLOEXEC, 0);
    int fd;
    do fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);  // a FIFO waits here for its writer
    while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace tool
