// What a text handed to the OBJ reader is, when it is no OBJ: another
// encoding than UTF-8, JSON, XML, a material library, or text of some other
// kind. The reader asks before it parses (the encoding, the first byte) and
// after (how many lines began with an OBJ keyword).
#pragma once

#include <cstddef>
#include <string_view>

namespace tool {

// Empty when `text` may be OBJ as far as its first bytes tell; otherwise
// what it is and what to do ("UTF-16 text: save it as UTF-8").
std::string_view ObjEncodingFault(std::string_view text);

// Whether `keyword` begins a statement of the OBJ format (geometry, grouping,
// display and free-form statements alike).
bool IsObjKeyword(std::string_view keyword);

// What a file seems to be whose lines mostly begin with no OBJ keyword; a
// `newmtl` among them says it is a material library.
const char *WhatTextSeems(bool hasNewmtl);

}  // namespace tool
