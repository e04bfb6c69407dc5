// The man page quorvane.1, in roff, written from the same texts and option
// table as the help, so that the two never differ.
#pragma once

#include <string>

namespace tool {

// The page of `version`. Its examples run in a copy of `examples`, the
// folder the sample meshes were installed into; without one, the page names
// the folders they come in (the package's and the sources' examples/, and
// where cmake --install puts them).
std::string ManPage(const std::string &version, const std::string &examples = "");

}  // namespace tool
