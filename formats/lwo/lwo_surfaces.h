// The background's surfaces in an LWO2 result made from two objects: the
// SURF chunks of the surfaces its copies use, with the CLIP chunks (images)
// and ENVL chunks (envelopes) those name. A background surface whose name the foreground gives to
// other settings is carried under a new name, which the copies then take.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "formats/lwo/lwo_format.h"

namespace tool {

struct CarriedSurfaces {
    std::vector<std::string> chunks;                           // whole SURF, CLIP and ENVL chunks, to add
    std::vector<std::pair<std::string, std::string>> renamed;  // (background name, name in the result)
};

// `used`: the surface names of the copies, each once. `taken`: every
// surface name of the result already (a new name is none of them).
CarriedSurfaces CarrySurfaces(const LwoObject &foreground, const LwoObject &background,
                              const std::vector<std::string> &used, const std::vector<std::string> &taken);

}  // namespace tool
