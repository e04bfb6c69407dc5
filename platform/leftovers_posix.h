// The temporaries that runs could not remove (a run killed by SIGKILL, or
// the power gone, while it wrote them or put them in place), found in an
// output's folder. A live run holds a lock (flock) on each of its
// temporaries; a later run onto any output in the same folder removes
// those whose lock nobody holds.
#pragma once

#include <vector>

#include "platform/temporary_names.h"

namespace tool {

// Removes from the folder open as `folder` every temporary that no run
// holds, whatever file it was made for, and returns them.
std::vector<Leftover> RemoveLeftovers(int folder);

}  // namespace tool
