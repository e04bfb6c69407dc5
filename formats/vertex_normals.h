// Vertex normals as the formats read and write them: the NORM map (of
// dimension 3) that OBJ's `vn` and glTF's NORMAL become, and the unit
// length a normal is written at where a format wants one.
#pragma once

#include <cmath>

#include "sim/document/document.h"

namespace tool {

inline constexpr const char *kNormalMapName = "Normal";
inline constexpr LWID kNormalMapType = LWVMAP_NORM;

// Scales (x, y, z) to unit length in place where it is not of unit length to
// float precision (a unit value keeps its bits, so a file read and written
// back keeps its normals); false, leaving it as it was, when it has no
// direction (zero, or not finite).
inline bool MakeUnit(float *xyz) {
    const double x = xyz[0], y = xyz[1], z = xyz[2];
    const double square = x * x + y * y + z * z;
    if (!(square > 0) || !std::isfinite(square)) return false;
    if (std::fabs(square - 1) <= 4e-7) return true;
    const double length = std::sqrt(square);
    xyz[0] = float(x / length), xyz[1] = float(y / length), xyz[2] = float(z / length);
    return true;
}

}  // namespace tool
