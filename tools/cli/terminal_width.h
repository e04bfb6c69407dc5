// How many columns the terminal behind a stream has: the one platform call
// of the progress line.
#pragma once

#include <cstdio>

namespace tool {

// The terminal's width; where the system cannot say, $COLUMNS, else 80.
int TerminalWidth(std::FILE *stream);

}  // namespace tool
