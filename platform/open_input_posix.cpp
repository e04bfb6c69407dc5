#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/open_input.h"

namespace tool {

int OpenInputFile(const std::string &path) {
    if (path == "-") return STDIN_FILENO;
    int fd;
    do fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);  // a FIFO waits here for its writer
    while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace tool
