/*
 * Finds the edges that outline a set of polygons by sorting their sides instead of looking up
 * neighbours. SidesOf lists the usable sides, each with its ends in a fixed order and its
 * polygon's facing. OutlineEdges sorts that list so that sides in the same place stand together,
 * then judges each run of equal sides as one edge.
 */
#include "picture/outline.h"

#include <algorithm>
#include <cmath>

#include "sim/document/geometry.h"

namespace tool {

namespace {

// One polygon's side: its ends in a fixed order, and which way the polygon faces.
struct Side {
    Edge ends;
    int facing;  // 1 towards the viewer, -1 away, 0 edge on
};

bool Before(const sim::Vec3 &a, const sim::Vec3 &b) { return a < b; }

bool SameEdge(const Side &a, const Side &b) { return a.ends == b.ends; }

int Facing(const sim::Vec3 &normal, const sim::Vec3 &toward) {
    const double along = normal[0] * toward[0] + normal[1] * toward[1] + normal[2] * toward[2];
    return along > 0 ? 1 : along < 0 ? -1 : 0;
}

std::vector<Side> SidesOf(const sim::Layer &layer, uint32_t ownPolygons, const sim::Vec3 &toward) {
    std::vector<Side> sides;
    for (uint32_t polygon = 0; polygon < ownPolygons; ++polygon) {
        const uint32_t count = layer.cornerCount(polygon);
        if (count < 2) continue;
        const auto position = [&](uint32_t k) -> const sim::Vec3 & { return layer.position(layer.corner(polygon, k)); };
        const int facing = Facing(sim::NewellSum(count, position), toward);
        for (uint32_t k = 0; k < count; ++k) {
            const sim::Vec3 &a = position(k), &b = position(k + 1 == count ? 0 : k + 1);
            // A NaN has no place in the order the sort relies on, and a side of no length is no
            // edge, so both are dropped.
            if (!std::isfinite(a[0] + a[1] + a[2] + b[0] + b[1] + b[2]) || a == b) continue;
            // Neighbouring polygons wound the same way run along their shared side in opposite
            // directions; putting the lesser end first makes the two compare equal.
            sides.push_back({Before(a, b) ? Edge{a, b} : Edge{b, a}, facing});
        }
    }
    return sides;
}

}  // namespace

std::vector<Edge> OutlineEdges(const sim::Layer &layer, uint32_t ownPolygons, const sim::Vec3 &towardViewer) {
    std::vector<Side> sides = SidesOf(layer, ownPolygons, towardViewer);
    std::sort(sides.begin(), sides.end(), [](const Side &a, const Side &b) { return a.ends < b.ends; });
    std::vector<Edge> outline;
    for (size_t first = 0; first < sides.size();) {
        size_t end = first + 1;
        bool front = sides[first].facing > 0, away = sides[first].facing < 0;
        // An edge-on side sets neither flag, so facings 1 and 0 make no silhouette, while 1 and -1
        // do.
        for (; end < sides.size() && SameEdge(sides[end], sides[first]); ++end)
            front = front || sides[end].facing > 0, away = away || sides[end].facing < 0;
        // The border (one polygon's side), or where the surface turns away from the viewer.
        if (end - first == 1 || (front && away)) outline.push_back(sides[first].ends);
        first = end;
    }
    return outline;
}

}  // namespace tool
