// Writing a file so that a failed run never leaves a half-written one: the
// text goes to a temporary file beside the target, renamed into place last.
#pragma once

#include <string>

namespace tool {

// Writes `text` to `path` atomically. False with `error` naming the file.
bool WriteFileAtomically(const std::string &path, const std::string &text, std::string &error);
// True when both paths name the same existing file (or the same path).
bool SameFile(const std::string &a, const std::string &b);

}  // namespace tool
