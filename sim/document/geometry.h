// Newell's normal of a polygon, shared by the simulated host's polyNormal
// and the renderer's shading.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "sim/document/document.h"
#include "sim/document/element_ref.h"

namespace sim {

// The sum of Newell's terms over the polygon through `count` points, where
// position(k) gives the k-th; its length is twice the polygon's area.
template <typename PositionOf>
Vec3 NewellSum(uint32_t count, PositionOf position) {
    double nx = 0.0, ny = 0.0, nz = 0.0;
    for (uint32_t i = 0; i < count; ++i) {
        const Vec3 &a = position(i);
        const Vec3 &b = position(i + 1 == count ? 0 : i + 1);
        nx += (a[1] - b[1]) * (a[2] + b[2]);
        ny += (a[2] - b[2]) * (a[0] + b[0]);
        nz += (a[0] - b[0]) * (a[1] + b[1]);
    }
    return {nx, ny, nz};
}

// The unit normal of a polygon of the document; false for fewer than three
// points, no area, or a sum too large to measure.
bool NewellNormal(const Document &document, ElementRef polygon, Vec3 &normal);

}  // namespace sim
