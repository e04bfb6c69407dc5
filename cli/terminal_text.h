// Text from files and arguments made safe to show on a terminal: a name
// holding an escape sequence could recolour the screen, move the cursor or
// retitle the window, and one holding a line break could forge a line of
// the tool's own. Control characters are shown in a visible form instead
// (ESC as \e, a line break as \n, others as \xNN or \uNNNN); valid UTF-8
// text, backslashes included, is left as it is. JSON output escapes by its
// own rules and does not use this.
#pragma once

#include <string>
#include <string_view>

namespace tool {

// `text` with every control character (C0, DEL, C1) and every byte that is
// not part of valid UTF-8 in a visible form.
std::string Visible(std::string_view text);

}  // namespace tool
