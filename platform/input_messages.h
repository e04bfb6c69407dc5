// The messages of reading an input, the same whichever variant of
// platform/ reads it (input_file.cpp from the system, input_file_web.cpp
// from memory).
#pragma once

#include <cstdint>
#include <string>

namespace tool {

// "FILE: larger than the input size limit of SIZE (--max-input-size raises it)".
std::string InputTooLarge(const std::string &path, uint64_t maxBytes);
// "FILE: WHAT: REASON", the reason the system's text for `code`.
std::string InputSystemError(const std::string &path, const char *what, int code);

}  // namespace tool
