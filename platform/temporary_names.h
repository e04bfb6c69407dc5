// The names of the temporaries a run makes beside its outputs,
// ".NAME.quorvane-XXXXXX", on every platform: a new one, and which file an
// existing one says it was made for, so that a later run can find the ones
// a killed run left (platform/leftovers_*.h).
#pragma once

#include <string>

namespace tool {

// A temporary removed: its name, and the name of the file it was made for
// (as its own name gives it: shortened if that was too long).
struct Leftover {
    std::string name, madeFor;
};

// ".NAME.quorvane-XXXXXX" with random letters, NAME (bytes of a name)
// shortened so that the whole fits `nameMax` bytes.
std::string TemporaryName(const std::string &entry, long nameMax);

// The file the temporary `name` was made for, or "" when `name` is not a
// temporary's.
std::string MadeFor(const std::string &name);

}  // namespace tool
