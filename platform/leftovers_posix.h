// The temporaries an output's run makes beside it, ".NAME.quorvane-XXXXXX",
// and the ones a run could not remove (it was killed by SIGKILL, or the
// power went, while it wrote them or put them in place). A live run holds a
// lock on each of its temporaries; a later run onto any output in the same
// folder removes those whose lock nobody holds.
#pragma once

#include <string>
#include <vector>

namespace tool {

// ".NAME.quorvane-XXXXXX" with random letters, NAME shortened so that the
// whole fits `nameMax`.
std::string TemporaryName(const std::string &entry, long nameMax);

// A temporary removed: its name, and the name of the file it was made for
// (as its own name gives it: shortened if that was too long).
struct Leftover {
    std::string name, madeFor;
};

// Removes from the folder open as `folder` every temporary that no run
// holds, whatever file it was made for, and returns them.
std::vector<Leftover> RemoveLeftovers(int folder);

}  // namespace tool
