// "1 polygon", "2 polygons": a count with its noun in the right number.
#pragma once

#include <cstdint>
#include <string>

namespace tool {

// `noun` is the singular; the plural adds "s", or is `plural` where given
// ("copy", "copies").
inline std::string Counted(uint64_t count, const std::string &noun, const std::string &plural = "") {
    return std::to_string(count) + " " + (count == 1 ? noun : plural.empty() ? noun + "s" : plural);
}

}  // namespace tool
