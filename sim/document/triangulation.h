// Triangles for a polygon of any shape: ear clipping in the polygon's own
// plane, so that a concave polygon is covered exactly and not by a fan that
// spills outside it. Shared by the glTF writer and the picture, so both
// show the same triangles.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/document/layer.h"

namespace sim {

// Reuses its buffers from polygon to polygon.
class Triangulator {
public:
    // Triangles over `count` corners whose positions position(k) gives:
    // count - 2 of them (none below three corners), each a triple of corner
    // numbers in the polygon's own winding. A polygon that crosses itself
    // or has no area still gets count - 2 triangles, clipped where no ear is.
    template <typename PositionOf>
    const std::vector<std::array<uint32_t, 3>> &Triangulate(uint32_t count, PositionOf position) {
        points_.resize(count);
        for (uint32_t k = 0; k < count; ++k) points_[k] = position(k);
        Clip();
        return triangles_;
    }

private:
    void Clip();
    bool IsEar(uint32_t corner) const;

    std::vector<Vec3> points_;
    std::vector<std::array<double, 2>> plane_;  // the corners in the polygon's plane, counter-clockwise
    std::vector<uint32_t> next_, previous_;
    std::vector<std::array<uint32_t, 3>> triangles_;
};

}  // namespace sim
