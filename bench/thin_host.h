// The thinnest host the command can run against: fixed arrays, every call
// O(1), one vertex map of dimension 0 without values (the command refuses a
// scene without any map). It keeps nothing the command adds beyond counts,
// so that the command's own cost shows apart from the simulator's.
#pragma once

#include <cstdint>
#include <vector>

#include "host/lwhost.h"

namespace bench {

struct ThinScene {
    std::vector<double> bgPositions;                // 3 per point
    std::vector<std::vector<uint32_t>> bgPolygons;  // corners as point indexes
    uint32_t targets = 0;                           // quads facing +Y
};

ThinScene MakeThinCube();
// Runs the activation once; returns the number of points the command added.
uint64_t RunOnThinHost(const ThinScene &scene, ActivateFunc *activate);

}  // namespace bench
