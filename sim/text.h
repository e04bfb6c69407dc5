// Builds text by appending in place (also sidesteps a false -Wrestrict of
// GCC 12 on chains of std::string operator+).
#pragma once

#include <string>

namespace sim {

template <typename... Parts>
void Append(std::string &out, const Parts &...parts) {
    (out.append(parts), ...);
}

}  // namespace sim
