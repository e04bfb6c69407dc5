/*
 * Takes the width from the visible window's inclusive edges: 0 to 79 gives 80.
 */
#include <windows.h>

#include "platform/console_width.h"

namespace tool {

int ConsoleColumns() {
    CONSOLE_SCREEN_BUFFER_INFO console;
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &console)) return 0;
    return console.srWindow.Right - console.srWindow.Left + 1;
}

}  // namespace tool
