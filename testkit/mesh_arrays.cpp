/*
 * Builds the benchmark scenes as flat arrays, with positions, corners and map values computed by
 * formula, so the same call gives the same mesh each time. The makers add points first and then
 * the polygons that name them by index, and put finished maps into the mesh last. A map is filled
 * alongside: point values in step with the points, and per-polygon values as key and value pairs
 * where a shared point needs a second value. Indexes and value counts are not checked, so callers
 * must keep them consistent.
 */
#include "testkit/mesh_arrays.h"

#include <cmath>

namespace bench {

uint32_t MeshArrays::AddPoint(double x, double y, double z) {
    positions.insert(positions.end(), {x, y, z});
    return pointCount() - 1;
}

// The end pushed here is also the start of the next polygon: after a first triangle cornerStarts
// is {0, 3}, and a quad then makes it {0, 3, 7}. The corners must go in before their end is taken.
uint32_t MeshArrays::AddPolygon(std::initializer_list<uint32_t> points, const std::string &surface, bool select) {
    corners.insert(corners.end(), points);
    cornerStarts.push_back(uint32_t(corners.size()));
    surfaces.push_back(surface);
    selected.push_back(select);
    return polygonCount() - 1;
}

namespace {

// The number of values must equal the map's dim, because readers find the values of key k at k *
// dim.
void SetCornerValue(MapArrays &map, uint32_t polygon, uint32_t point, std::initializer_list<float> values) {
    map.corners.push_back({polygon, point});
    map.cornerValues.insert(map.cornerValues.end(), values);
}

}  // namespace

MeshArrays MakeSeamCube() {
    MeshArrays mesh;
    MapArrays uv{LWVMAP_TXUV, "UV", 2, {}, {}, {}}, weight{LWVMAP_WGHT, "Weight", 1, {}, {}, {}};
    // The bits of i choose the corner: bit 0 is x, bit 1 is y, bit 2 is z. Point 5 (binary 101)
    // lies at (0.25, -0.25, 0.25).
    for (uint32_t i = 0; i < 8; ++i) {
        const double x = (i & 1) ? 0.25 : -0.25, y = (i & 2) ? 0.25 : -0.25, z = (i & 4) ? 0.25 : -0.25;
        mesh.AddPoint(x, y, z);
        uv.pointValues.insert(uv.pointValues.end(), {float(x), float(z)});
        weight.pointValues.push_back(float(i) / 7);
    }
    // Corner order gives outward normals by the right-hand rule.
    for (auto face : {std::initializer_list<uint32_t>{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}})
        mesh.AddPolygon(face, "Default");
    for (auto face : {std::initializer_list<uint32_t>{0, 4, 6, 2}, {1, 3, 7, 5}}) {
        const uint32_t polygon = mesh.AddPolygon(face, "Default");
        for (uint32_t point : face) {
            const double *p = &mesh.positions[size_t(point) * 3];
            SetCornerValue(uv, polygon, point, {float(p[2]), float(p[1])});
        }
    }
    mesh.maps = {uv, weight};
    return mesh;
}

MeshArrays MakeRock() {
    constexpr int kRings = 32, kSegments = 32;
    constexpr double kPi = 3.14159265358979323846;
    MeshArrays mesh;
    MapArrays uv{LWVMAP_TXUV, "UV", 2, {}, {}, {}}, weight{LWVMAP_WGHT, "Weight", 1, {}, {}, {}};
    auto add = [&](double theta, double phi, float u, float v) {
        const double r = 0.5 + 0.05 * std::sin(5 * theta) * std::cos(3 * phi);  // lumps
        uv.pointValues.insert(uv.pointValues.end(), {u, v});
        weight.pointValues.push_back(float(std::cos(theta) * 0.5 + 0.5));
        return mesh.AddPoint(r * std::sin(theta) * std::cos(phi), r * std::cos(theta),
                             r * std::sin(theta) * std::sin(phi));
    };
    const uint32_t north = add(0, 0, 0.5f, 1);
    std::vector<uint32_t> ring;
    for (int r = 1; r < kRings; ++r)
        for (int s = 0; s < kSegments; ++s)
            ring.push_back(add(kPi * r / kRings, 2 * kPi * s / kSegments, float(s) / kSegments, 1 - float(r) / kRings));
    const uint32_t south = add(kPi, 0, 0.5f, 0);
    // The modulo joins the last column to the first: at(1, 32) is ring[0], the same point as at(1,
    // 0). r runs from 1 to 31, as the poles are not in ring.
    auto at = [&](int r, int s) { return ring[size_t((r - 1) * kSegments + s % kSegments)]; };
    // The last column closes the cylinder: its s = 0 corners hold u = 1 there.
    auto seam = [&](uint32_t polygon, int r) { SetCornerValue(uv, polygon, at(r, 0), {1.0f, 1 - float(r) / kRings}); };
    for (int s = 0; s < kSegments; ++s) {
        const uint32_t f = mesh.AddPolygon({north, at(1, s + 1), at(1, s)}, "Rock");
        // Only the last column needs this. Without it, u would fall from 31/32 back to 0 inside
        // one polygon instead of going on to 1.
        if (s == kSegments - 1) seam(f, 1);
    }
    for (int r = 1; r + 1 < kRings; ++r)
        for (int s = 0; s < kSegments; ++s) {
            const uint32_t f = mesh.AddPolygon({at(r, s), at(r, s + 1), at(r + 1, s + 1), at(r + 1, s)}, "Rock");
            if (s == kSegments - 1) seam(f, r), seam(f, r + 1);
        }
    for (int s = 0; s < kSegments; ++s) {
        const uint32_t f = mesh.AddPolygon({at(kRings - 1, s), at(kRings - 1, s + 1), south}, "Rock");
        if (s == kSegments - 1) seam(f, kRings - 1);
    }
    mesh.maps = {uv, weight};
    return mesh;
}

MeshArrays MakeTargetStrip(uint32_t count) {
    MeshArrays mesh;
    uint32_t previousA = mesh.AddPoint(0, 0, 0), previousB = mesh.AddPoint(0, 0, 1);
    // Neighbouring quads share the edge between them, so n quads take 2n + 2 points; a count of 0
    // leaves two points and no polygon.
    for (uint32_t i = 1; i <= count; ++i) {
        const uint32_t a = mesh.AddPoint(double(i), 0, 0), b = mesh.AddPoint(double(i), 0, 1);
        mesh.AddPolygon({previousA, previousB, b, a}, "Ground", true);
        previousA = a;
        previousB = b;
    }
    return mesh;
}

MeshArrays MakeBackground(const std::string &name) { return name == "rock" ? MakeRock() : MakeSeamCube(); }

}  // namespace bench
