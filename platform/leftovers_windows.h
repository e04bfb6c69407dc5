// Windows: the temporaries that runs could not remove (a run ended by
// TerminateProcess, or the power gone, while it wrote them or put them in
// place), found in an output's folder. A live run holds each of its
// temporaries open for reading or writing; a later run onto any output in
// the same folder removes every one that nobody holds so.
#pragma once

#include <string>
#include <vector>

#include "platform/temporary_names.h"

namespace tool {

// Removes from `folder` (a whole path ending in a separator) every
// temporary that no live run holds open, whatever file it was made for, and
// returns them (their names UTF-8).
std::vector<Leftover> RemoveLeftovers(const std::wstring &folder);

}  // namespace tool
