// The outline of a layer's own polygons as seen from a direction: the edges
// at its border (one polygon's only) and at its silhouette (between a
// polygon facing the viewer and one facing away). Drawn over a crowd of
// copies, it keeps the shape they sit on readable.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/document/document.h"

namespace tool {

using Edge = std::array<sim::Vec3, 2>;

// The outline edges of the layer's first `ownPolygons` polygons seen from
// `towardViewer`. Edges meet where their ends are at the same place, whether
// or not the polygons share the points. Cost: the polygons' corners, sorted.
std::vector<Edge> OutlineEdges(const sim::Layer &layer, uint32_t ownPolygons, const sim::Vec3 &towardViewer);

}  // namespace tool
