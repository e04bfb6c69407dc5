// One slice's additions to the foreground joined onto the run's document:
// the points and polygons a slice's host added to its copy of the document,
// appended in order, with every value its maps hold for them.
#pragma once

#include <cstdint>

#include "sim/document/document.h"

namespace tool {

// Appends to layer `fg` of `into` what `slice` (a copy of `into` as it was
// before the slices ran, with `pointsBefore` points and `polygonsBefore`
// polygons, some of `into`'s, in `fg`) gained in its layer `fg`: its new points, its new
// polygons with their surfaces, types, tags, flags and selection (corners at
// new points moved to where those points land), and the maps' values at
// them; maps and surfaces `into` lacks are added in the order `slice` made
// them. Throws std::length_error when the layer can hold no more corners
// (the caller keeps the counts below that).
void JoinSlice(sim::Document &into, uint32_t fg, const sim::Document &slice, uint32_t pointsBefore,
               uint32_t polygonsBefore);

}  // namespace tool
