// A mesh large enough to span many of the writers' blocks, with everything
// that crosses a block boundary: UVs on most points (some have none), seams
// (per-corner UVs) scattered over the whole mesh, surfaces in long runs, and
// now and then a 40-corner polygon that stands twice on one point and holds
// a seam there. It is built so that an OBJ round trip gives it back exactly:
// a seam is never a point's first use.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "sim/document/document.h"

namespace test {

struct SeamedMesh {
    sim::Document document;
    uint32_t layer = document.AddLayer(sim::LayerRole::Foreground);
    uint32_t uv = document.AddVMap(LWVMAP_TXUV, "UV", 2);
    size_t seams = 0;
};

inline void BuildSeamedMesh(SeamedMesh &mesh, uint32_t side) {
    sim::Document &document = mesh.document;
    auto point = [side](uint32_t x, uint32_t y) { return y * side + x; };
    auto hasUV = [](uint32_t p) { return p % 11 != 5; };
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const uint32_t p = document.AddPoint(mesh.layer, {x / 3.0, std::sin(x * 0.1 + y * 0.2), y / 7.0});
            if (hasUV(p)) document.SetPointValue(mesh.uv, mesh.layer, p, {float(x) / float(side), float(y) / 3.0f});
        }
    uint32_t polygons = 0;
    for (uint32_t y = 0; y + 1 < side; ++y)
        for (uint32_t x = 0; x + 1 < side; ++x) {
            const std::string surface = "Surface " + std::to_string(polygons / 7000 % 3);
            const uint32_t corner = point(x, y);
            const uint32_t polygon = document.AddPolygon(
                mesh.layer, {corner, point(x + 1, y), point(x + 1, y + 1), point(x, y + 1)}, surface);
            ++polygons;
            // The corner point was first used by the quad below and to the left.
            if (x > 0 && y > 0 && polygon % 97 == 3 && hasUV(corner)) {
                document.SetPolygonValue(mesh.uv, mesh.layer, polygon, corner, {0.5f + float(polygon), -0.25f});
                ++mesh.seams;
            }
            if (y > 1 && polygon % 5003 == 11) {
                // Points of rows 0 and 1, all used already; row 0's first point twice.
                std::vector<uint32_t> ring;
                for (uint32_t k = 0; k < 20; ++k) ring.push_back(point(k, 0));
                for (uint32_t k = 20; k > 0; --k) ring.push_back(point(k - 1, 1));
                ring[25] = point(0, 0);
                const uint32_t big = document.AddPolygon(mesh.layer, ring, surface);
                ++polygons;
                document.SetPolygonValue(mesh.uv, mesh.layer, big, point(0, 0), {-1.0f - float(big), 2.0f});
                ++mesh.seams;
            }
        }
}

}  // namespace test
