// Names that stand for a descriptor the process already has open:
// /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N (or
// /proc/PID/fd/N with this process's PID), reached directly or through
// symbolic links. Opening such a name would open anew whatever the
// descriptor leads to (truncating a file a shell opened for appending, say);
// the tool uses the descriptor itself instead, as it does for "-".
#pragma once

#include <string>

namespace tool {

// The descriptor `path` stands for, or -1 when it names no descriptor.
int NamedDescriptor(const std::string &path);

}  // namespace tool
