// A few lines per test scene: shapes added to a layer of a document, and the
// vertex maps tests use most.
#pragma once

#include <string>
#include <vector>

#include "sim/document/document.h"

namespace sim {

// What a shape added: its layer, and the numbers of its points and polygons there.
struct Shape {
    uint32_t layer = 0;
    std::vector<uint32_t> points, polygons;
};

// Axis-aligned cube of edge `size` centred at `centre`, six outward quads.
Shape AddCube(Document &document, uint32_t layer, double size = 1.0, const Vec3 &centre = {0, 0, 0},
              const std::string &surface = "Default");
// A grid of nx × nz quads in the XZ plane at height y, facing +Y, spanning [0, nx] × [0, nz].
Shape AddGrid(Document &document, uint32_t layer, int nx, int nz, double y = 0.0,
              const std::string &surface = "Default");
// One polygon through the given points (new points, in order).
Shape AddFace(Document &document, uint32_t layer, const std::vector<Vec3> &points,
              const std::string &surface = "Default", LWID type = LWPOLTYPE_FACE);
// Gives every point of the shape a TXUV value (x, z) in the map `name`.
uint32_t AddPlanarUVs(Document &document, const Shape &shape, const std::string &name = "UV");
void SelectAll(Document &document, const Shape &shape, bool selected = true);

// The usual two-layer scene: layer 0 foreground, layer 1 background.
struct TwoLayers {
    uint32_t fg, bg;
};
TwoLayers MakeTwoLayers(Document &document);

}  // namespace sim
