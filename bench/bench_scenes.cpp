#include "bench/bench_scenes.h"

#include <cmath>

#include "sim/scene.h"

namespace bench {

namespace {

void AddRock(sim::Document &document, uint32_t layer) {
    constexpr int kRings = 32, kSegments = 32;
    constexpr double kPi = 3.14159265358979323846;
    uint32_t uv = document.AddVMap(LWVMAP_TXUV, "UV", 2);
    uint32_t weight = document.AddVMap(LWVMAP_WGHT, "Weight", 1);
    auto add = [&](double theta, double phi, float u, float v) {
        double r = 0.5 + 0.05 * std::sin(5 * theta) * std::cos(3 * phi);  // lumps
        uint32_t p = document.AddPoint(layer, {r * std::sin(theta) * std::cos(phi), r * std::cos(theta),
                                               r * std::sin(theta) * std::sin(phi)});
        document.SetPointValue(uv, layer, p, {u, v});
        document.SetPointValue(weight, layer, p, {float(std::cos(theta) * 0.5 + 0.5)});
        return p;
    };
    uint32_t north = add(0, 0, 0.5f, 1);
    std::vector<uint32_t> ring;
    for (int r = 1; r < kRings; ++r)
        for (int s = 0; s < kSegments; ++s)
            ring.push_back(add(kPi * r / kRings, 2 * kPi * s / kSegments, float(s) / kSegments, 1 - float(r) / kRings));
    uint32_t south = add(kPi, 0, 0.5f, 0);
    auto at = [&](int r, int s) { return ring[size_t((r - 1) * kSegments + s % kSegments)]; };
    // The last column closes the cylinder: its s = 0 corners hold u = 1 there.
    auto seam = [&](uint32_t polygon, int r) {
        float v = 1 - float(r) / kRings;
        document.SetPolygonValue(uv, layer, polygon, at(r, 0), {1.0f, v});
    };
    for (int s = 0; s < kSegments; ++s) {
        uint32_t f = document.AddPolygon(layer, {north, at(1, s + 1), at(1, s)}, "Rock");
        if (s == kSegments - 1) seam(f, 1);
    }
    for (int r = 1; r + 1 < kRings; ++r)
        for (int s = 0; s < kSegments; ++s) {
            uint32_t f = document.AddPolygon(layer, {at(r, s), at(r, s + 1), at(r + 1, s + 1), at(r + 1, s)}, "Rock");
            if (s == kSegments - 1) seam(f, r), seam(f, r + 1);
        }
    for (int s = 0; s < kSegments; ++s) {
        uint32_t f = document.AddPolygon(layer, {at(kRings - 1, s), at(kRings - 1, s + 1), south}, "Rock");
        if (s == kSegments - 1) seam(f, kRings - 1);
    }
}

}  // namespace

void AddBackground(sim::Document &document, uint32_t layer, const std::string &name) {
    if (name == "rock") return AddRock(document, layer);
    sim::AddPlanarUVs(document, sim::AddCube(document, layer, 0.5));
}

void AddTargets(sim::Document &document, uint32_t layer, uint32_t count) {
    uint32_t previousA = document.AddPoint(layer, {0, 0, 0}), previousB = document.AddPoint(layer, {0, 0, 1});
    for (uint32_t i = 1; i <= count; ++i) {
        uint32_t a = document.AddPoint(layer, {double(i), 0, 0}), b = document.AddPoint(layer, {double(i), 0, 1});
        document.AddPolygon(layer, {previousA, previousB, b, a}, "Ground", LWPOLTYPE_FACE, true);
        previousA = a;
        previousB = b;
    }
}

}  // namespace bench
