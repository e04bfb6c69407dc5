// How wide the console behind standard error is, for lines drawn over
// themselves (the progress bar): TIOCGWINSZ on POSIX, the console screen
// buffer's window on Windows.
#pragma once

namespace tool {

// Columns, or 0 when standard error is no console or does not say.
int ConsoleColumns();

}  // namespace tool
