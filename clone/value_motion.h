// How a copy's vertex-map values follow its placement: normals (NORM) and
// morph offsets (MORF) are directions and turn with the copy, spot positions
// (SPOT) are positions and are placed as the points are; every other value is
// kept as the source holds it.
#pragma once

#include <cstdint>

#include "clone/placement.h"
#include "host/lwhost.h"

enum class ValueMotion {
    Kept,    // written as read, to the bit
    Turned,  // the placement's rotation alone
    Placed,  // rotation and translation, as a point
};

// The motion of the values of a map of this type and dimension: only maps of
// dimension 3 are directions or positions.
ValueMotion MotionOf(LWID type, int32_t dim);

// Moves one value in place: three floats for Turned and Placed, worked in
// double by the placement's own functions and rounded to float once; nothing
// is read or written for Kept. Allocates nothing, never throws.
void MoveValue(const PlacementMatrix &matrix, ValueMotion motion, float *value);
