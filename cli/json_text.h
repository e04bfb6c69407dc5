// A string as a JSON string literal.
#pragma once

#include <string>
#include <string_view>

namespace tool {

// Quotes and escapes `text`: '"', '\\' and control characters escaped, valid
// UTF-8 kept as it is, each byte of an invalid sequence as U+FFFD.
std::string JsonString(std::string_view text);

}  // namespace tool
