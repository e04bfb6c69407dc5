/*
 * Takes the first positive width on offer: the console's, then COLUMNS, then 80.
 */
#include "cli/terminal_width.h"

#include <cstdlib>

#include "platform/console_width.h"

namespace tool {

int TerminalWidth() {
    if (const int columns = ConsoleColumns(); columns > 0) return columns;
    if (const char *columns = std::getenv("COLUMNS")) {
        // Text without a leading number gives 0 and so falls through to 80.
        const int width = std::atoi(columns);
        if (width > 0) return width;
    }
    return 80;
}

}  // namespace tool
