// The man page quorvane.1, in roff, written from the same texts and option
// table as the help, so that the two never differ.
#pragma once

#include <string>

namespace tool {

std::string ManPage(const std::string &version);

}  // namespace tool
