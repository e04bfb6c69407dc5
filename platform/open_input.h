// Opening an input by its UTF-8 name for reading bytes, as a C descriptor:
// open(2) on POSIX, _wopen in binary mode on Windows.
#pragma once

#include <string>

namespace tool {

// The descriptor of `path` opened for reading ("-": standard input, not to
// be closed), or -1 with errno set.
int OpenInputFile(const std::string &path);

}  // namespace tool
