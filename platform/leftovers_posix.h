// The temporaries an output's run makes beside it, ".NAME.quorvane-XXXXXX",
// and the ones a run could not remove (it was killed by SIGKILL, or the
// power went). A live run holds a lock on each of its temporaries; a later
// run onto the same output removes those whose lock nobody holds.
#pragma once

#include <string>
#include <vector>

namespace tool {

// ".NAME.quorvane-XXXXXX" with random letters, NAME shortened so that the
// whole fits `nameMax`.
std::string TemporaryName(const std::string &entry, long nameMax);

// Removes from the folder open as `folder` the temporaries of `entry` that
// no run holds, and returns their names.
std::vector<std::string> RemoveLeftovers(int folder, const std::string &entry, long nameMax);

}  // namespace tool
