/*
 * Asks the terminal driver for its window size; a failed call gives 0.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/console_width.h"

namespace tool {

int ConsoleColumns() {
    struct winsize size = {};
    return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? int(size.ws_col) : 0;
}

}  // namespace tool
