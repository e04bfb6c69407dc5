// The PNTS chunk of a LightWave object, read the same way by the LWO2 and
// the LWOB readers: three 32-bit floats a point, every one finite.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/lwo_cursor.h"
#include "sim/document/document.h"

namespace tool {

// Appends the chunk's points to `layer` of `document` and their numbers in
// the layer to `points` (cleared first: polygons and maps refer to the
// latest PNTS). False with `fault`, the reason for the chunk's error, when
// its size is no whole number of points or a position is not finite.
inline bool ReadPoints(ChunkCursor &in, sim::Document &document, uint32_t layer, std::vector<uint32_t> &points,
                       std::string &fault) {
    points.clear();
    while (in.More()) {
        float x, y, z;
        if (!in.F4(x) || !in.F4(y) || !in.F4(z)) return fault = "its size is not a whole number of points", false;
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
            return fault = "point " + std::to_string(points.size()) + " is at (" + FloatText(x) + ", " + FloatText(y) +
                           ", " + FloatText(z) + "): not a finite position",
                   false;
        points.push_back(document.AddPoint(layer, {double(x), double(y), double(z)}));
    }
    return true;
}

}  // namespace tool
