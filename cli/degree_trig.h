// Sines and cosines of angles in degrees, computed by the tool itself rather
// than by the C library, so that every system gives the same bits: the angle
// is brought exactly into [-45°, 45°] about a multiple of 90° (so that those
// multiples give exactly 0 and ±1), then a fixed polynomial in IEEE double.
#pragma once

namespace tool {

struct SineCosine {
    double sine, cosine;
};

// The sine and cosine of `degrees` (finite). Within a few units in the last
// place of the true values; exact at every multiple of 90°, never -0.
SineCosine SineCosineOfDegrees(double degrees);

}  // namespace tool
