// The benchmark scenes: backgrounds "cube" and "rock", and a foreground of
// N selected quads.
#pragma once

#include <string>

#include "sim/document.h"

namespace bench {

// "cube": 8 points, 6 quads, a UV map. "rock": a lumpy sphere of 994 points
// and 1,024 polygons with a UV map whose wrap column has per-polygon seams,
// and a weight map.
void AddBackground(sim::Document &document, uint32_t layer, const std::string &name);
// A strip of `count` selected quads facing +Y.
void AddTargets(sim::Document &document, uint32_t layer, uint32_t count);

}  // namespace bench
