// Writing a file so that a failed run never leaves a half-written one: the
// text goes to a temporary file beside the target, renamed into place last.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tool {

// Writes what `write` produces to `path` atomically: `write` gets a sink for
// pieces of text and returns false when the sink did. False with `error`
// naming the file.
bool WriteFileAtomically(const std::string &path,
                         const std::function<bool(const std::function<bool(std::string_view)> &)> &write,
                         std::string &error);
// True when both paths name the same existing file (or the same path).
bool SameFile(const std::string &a, const std::string &b);

}  // namespace tool
