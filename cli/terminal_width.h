// How many columns the terminal behind standard error has, where the
// progress line is drawn.
#pragma once

namespace tool {

// The terminal's width; where the system cannot say, $COLUMNS, else 80.
int TerminalWidth();

}  // namespace tool
