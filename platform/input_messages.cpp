/*
 * Builds the messages for inputs that cannot be read or parsed, each naming the input through
 * InputName.
 */
#include "platform/input_messages.h"

#include <cstring>

#include "platform/byte_size.h"
#include "platform/input_file.h"

namespace tool {

// The system build's ReadInputBeneath compares an error with this text to set `overLimit`, so
// equal arguments must give equal text.
std::string InputTooLarge(const std::string &path, uint64_t maxBytes) {
    return InputName(path) + ": larger than the input size limit of " + DescribeByteSize(maxBytes) +
           " (--max-input-size raises it)";
}

std::string InputSystemError(const std::string &path, const char *what, int code) {
    return InputName(path) + ": " + what + ": " + std::strerror(code);
}

std::string InputName(const std::string &path) { return path == "-" ? "standard input" : path; }

std::string OutOfMemoryReading(const std::string &path) { return "out of memory while reading " + InputName(path); }
std::string OutOfMemoryParsing(const std::string &path) { return "out of memory while parsing " + InputName(path); }

}  // namespace tool
