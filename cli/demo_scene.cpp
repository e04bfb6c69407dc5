#include "cli/demo_scene.h"

#include <cmath>

#include "formats/obj/obj_format.h"

namespace tool {

namespace {

constexpr int kRings = 8, kSegments = 12;

// cos(k·π/n) for n = 6 or 8, from square roots, which every system rounds
// alike, not from the C library's cos, whose last bits differ between
// systems: the demo writes the same bytes on Linux and on Windows.
double CosOfStep(int k, int n) {
    static const double kSixths[] = {1.0, std::sqrt(3.0) / 2, 0.5, 0.0};
    static const double kEighths[] = {1.0, std::sqrt(2.0 + std::sqrt(2.0)) / 2, std::sqrt(2.0) / 2,
                                      std::sqrt(2.0 - std::sqrt(2.0)) / 2, 0.0};
    const int period = 2 * n;
    k = (k % period + period) % period;
    if (k > n) k = period - k;  // cos(2π − x) = cos x
    const bool negated = k > n / 2;
    if (negated) k = n - k;  // cos(π − x) = −cos x
    const double value = n == 6 ? kSixths[k] : kEighths[k];
    return negated ? -value : value;
}
double SinOfStep(int k, int n) { return CosOfStep(n / 2 - k, n); }

// A latitude-longitude sphere of radius 2; faces wind outward.
void AddSphere(sim::Document &document, uint32_t layer) {
    static_assert(kRings == 8 && kSegments == 12, "the rings step by π/8 and the segments by π/6");
    auto at = [](int ring, int segment) {
        const double sinTheta = SinOfStep(ring, 8), cosTheta = CosOfStep(ring, 8);
        const double sinPhi = SinOfStep(segment, 6), cosPhi = CosOfStep(segment, 6);
        return sim::Vec3{2 * sinTheta * cosPhi, 2 * cosTheta, 2 * sinTheta * sinPhi};
    };
    uint32_t north = document.AddPoint(layer, {0, 2, 0});
    std::vector<uint32_t> ring(size_t((kRings - 1) * kSegments));
    for (int r = 1; r < kRings; ++r)
        for (int s = 0; s < kSegments; ++s) ring[size_t((r - 1) * kSegments + s)] = document.AddPoint(layer, at(r, s));
    uint32_t south = document.AddPoint(layer, {0, -2, 0});
    auto point = [&](int r, int s) { return ring[size_t((r - 1) * kSegments + (s % kSegments))]; };
    int face = 0;
    auto add = [&](const std::vector<uint32_t> &corners) {
        uint32_t polygon = document.AddPolygon(layer, corners, "Sphere");
        document.SetSelected(layer, polygon, face++ % 5 == 0);
    };
    for (int s = 0; s < kSegments; ++s) add({north, point(1, s + 1), point(1, s)});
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
    for (int i = 0; i < 4; ++i) document.SetPointValue(uv, layer, base[i], {0.25f * float(i), 0.0f});
    document.SetPointValue(uv, layer, apex, {0.5f, 1.0f});
    std::vector<uint32_t> sides;
    for (int i = 0; i < 4; ++i)
        sides.push_back(document.AddPolygon(layer, {base[i], base[(i + 1) % 4], apex}, "Spike"));
    document.SetPolygonValue(uv, layer, sides[3], base[0], {1.0f, 0.0f});
    document.AddPolygon(layer, {base[3], base[2], base[1], base[0]}, "Spike base");  // faces down
}

}  // namespace

void BuildDemoScene(sim::Document &document, uint32_t foreground, uint32_t background) {
    AddSphere(document, foreground);
    AddSpike(document, background);
}

}  // namespace tool
