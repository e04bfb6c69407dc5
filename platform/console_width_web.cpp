// The web build draws no progress line: its progress goes to the page (web/).
#include "platform/console_width.h"

namespace tool {

int ConsoleColumns() { return 0; }

}  // namespace tool
