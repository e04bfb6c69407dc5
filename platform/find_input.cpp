// FindInputBeneath and IsFolder for the builds that open files (POSIX, Windows).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/open_input.h"

namespace tool {

int FindInputBeneath(const std::string &folder, const std::string &name, bool &regular) {
    regular = false;
    const int fd = OpenInputBeneath(folder, name);
    if (fd < 0) return errno;
    struct stat status;
    regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    close(fd);
    return 0;
}

bool IsFolder(const std::filesystem::path &path) {
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored);
}

}  // namespace tool
