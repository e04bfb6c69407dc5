// A run of the tool with what escapes it caught: the one place the
// program's entries (main.cpp, the web build's web/) turn an exception into
// the tool's last message.
#pragma once

#include <cstdio>
#include <functional>

namespace tool {

// `run`'s status; when an exception escapes it (its outputs' temporaries
// removed as it unwound), "quorvane: REASON; nothing written" on `err` (out
// of memory with the run's phase, else the exception's text) and kExitFailed.
int RunGuarded(std::FILE *err, const std::function<int()> &run);

}  // namespace tool
