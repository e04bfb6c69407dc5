/*
 * Asks the terminal first; a failed call or zero columns falls through to COLUMNS, where atoi
 * turns text that is no number into 0 and so into 80.
 */
#include "tools/cli/terminal_width.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

namespace tool {

int TerminalWidth(std::FILE *stream) {
    winsize size{};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    if (const char *columns = std::getenv("COLUMNS")) {
        const int width = std::atoi(columns);
        if (width > 0) return width;
    }
    return 80;
}

}  // namespace tool
