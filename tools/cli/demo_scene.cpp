/*
 * Builds the demo's input in memory: a sphere as the foreground, with every fifth face selected,
 * and a small spike with a UV seam as the background to be copied. Points are added before the
 * polygons that refer to them by index.
 */
#include "tools/cli/demo_scene.h"

#include <cmath>

#include "tools/obj_format.h"

namespace tool {

namespace {

// These give 2 + 7 * 12 = 86 points and 12 + 6 * 12 + 12 = 96 faces.
constexpr int kRings = 8, kSegments = 12;
constexpr double kPi = 3.14159265358979323846;

// A latitude-longitude sphere of radius 2; faces wind outward.
void AddSphere(sim::Document &document, uint32_t layer) {
    // Ring 0 would be the north pole and ring 8 the south; ring 4 is the equator, where y is 0.
    auto at = [](int ring, int segment) {
        double theta = kPi * ring / kRings, phi = 2 * kPi * segment / kSegments;
        return sim::Vec3{2 * std::sin(theta) * std::cos(phi), 2 * std::cos(theta), 2 * std::sin(theta) * std::sin(phi)};
    };
    uint32_t north = document.AddPoint(layer, {0, 2, 0});
    // Holds the rings between the poles, which are single points of their own.
    std::vector<uint32_t> ring(size_t((kRings - 1) * kSegments));
    for (int r = 1; r < kRings; ++r)
        for (int s = 0; s < kSegments; ++s) ring[size_t((r - 1) * kSegments + s)] = document.AddPoint(layer, at(r, s));
    uint32_t south = document.AddPoint(layer, {0, -2, 0});
    // Segments wrap, so s = 12 gives the point of s = 0 and closes the ring. Ring 2, segment 3 is
    // at index 15.
    auto point = [&](int r, int s) { return ring[size_t((r - 1) * kSegments + (s % kSegments))]; };
    int face = 0;
    auto add = [&](const std::vector<uint32_t> &corners) {
        uint32_t polygon = document.AddPolygon(layer, corners, "Sphere");
        // Selects faces 0, 5, 10 up to 95: 20 of the 96.
        document.SetSelected(layer, polygon, face++ % 5 == 0);
    };
    for (int s = 0; s < kSegments; ++s) add({north, point(1, s + 1), point(1, s)});
    // Quads join ring r to r + 1, so r stops at 6; the caps on either side are triangles.
    for (int r = 1; r + 1 < kRings; ++r)
        for (int s = 0; s < kSegments; ++s) add({point(r, s), point(r, s + 1), point(r + 1, s + 1), point(r + 1, s)});
    for (int s = 0; s < kSegments; ++s) add({point(kRings - 1, s), point(kRings - 1, s + 1), south});
}

// A four-sided spike standing on +Y, with cylindrical UVs; the side that
// closes the cylinder holds u = 1 at its first base corner: a seam.
void AddSpike(sim::Document &document, uint32_t layer) {
    const double h = 0.15;
    uint32_t base[4] = {document.AddPoint(layer, {h, 0, h}), document.AddPoint(layer, {h, 0, -h}),
                        document.AddPoint(layer, {-h, 0, -h}), document.AddPoint(layer, {-h, 0, h})};
    uint32_t apex = document.AddPoint(layer, {0, 0.6, 0});
    uint32_t uv = document.AddVMap(LWVMAP_TXUV, kUVMapName, 2);
    // The corners get u = 0, 0.25, 0.5 and 0.75.
    for (int i = 0; i < 4; ++i) document.SetPointValue(uv, layer, base[i], {0.25f * float(i), 0.0f});
    document.SetPointValue(uv, layer, apex, {0.5f, 1.0f});
    std::vector<uint32_t> sides;
    for (int i = 0; i < 4; ++i) sides.push_back(document.AddPolygon(layer, {base[i], base[(i + 1) % 4], apex}, "Spike"));
    // The last side runs from base[3] at u = 0.75 to base[0], whose point value is 0. This value
    // for that one polygon makes it 1, so the texture does not run backwards across the side.
    document.SetPolygonValue(uv, layer, sides[3], base[0], {1.0f, 0.0f});
    document.AddPolygon(layer, {base[3], base[2], base[1], base[0]}, "Spike base");  // faces down
}

}  // namespace

void BuildDemoScene(sim::Document &document, uint32_t foreground, uint32_t background) {
    AddSphere(document, foreground);
    AddSpike(document, background);
}

}  // namespace tool
