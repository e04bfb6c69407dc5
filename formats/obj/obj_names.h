// The names OBJ can hold. A `usemtl`, `mtllib` or group line ends at a line
// break, so a name holding one would end its line early and let the rest
// stand as lines of their own (`v …`, `f …`); a NUL or another control
// character would not read back as the same name.
#pragma once

#include <string>
#include <string_view>

namespace tool {

// Empty when OBJ can hold `name`; otherwise what it holds that OBJ cannot
// ("a line break", "a NUL byte", "the control character 0x1b").
std::string ObjNameFault(std::string_view name);

// Empty when a `usemtl`, `g`, `o` or `s` line naming `name` reads back as
// exactly that name; otherwise why it would not. OBJ has no quoting and no
// escape: a reader splits the line into words at blanks, joins them with
// single spaces and cuts the line at `#`. So a name that is empty, holds a
// `#`, begins or ends with a space or holds two in a row reads back as
// another name (and two such names may read back as one), besides what
// ObjNameFault refuses.
std::string ObjNameReadBackFault(std::string_view name);

// `text` for a message on one line: quoted, control characters written as
// \n, \r, \t, \0 or \xHH, and cut after 60 bytes.
std::string QuotedName(std::string_view text);

}  // namespace tool
