// Scenes for running the command several ways and comparing the results:
// the command fuzzer's seeds, the benchmarks' shapes in small, scenes drawn
// from a fixed generator and the fuzzer's own scenes from its bytes.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fuzz/command_checks.h"
#include "sim/document/scene.h"
#include "sim/host/host.h"

namespace command_scenes {

// Builds the same scene into every document it is given; the handle scheme its hosts use.
struct Scene {
    std::string name;
    std::function<sim::TwoLayers(sim::Document &)> build;
    sim::HandleScheme handles = sim::HandleScheme::Ascending;
};

// Bytes as the command's fuzzer reads them: a handle scheme, then the scene (no faults).
inline Scene FuzzedScene(std::string name, std::vector<uint8_t> input) {
    auto bytes = std::make_shared<std::vector<uint8_t>>(std::move(input));
    static const sim::HandleScheme kSchemes[] = {sim::HandleScheme::Ascending, sim::HandleScheme::Descending,
                                                 sim::HandleScheme::TopBit, sim::HandleScheme::Mixed,
                                                 sim::HandleScheme::Shuffled};
    FuzzedDataProvider scheme(bytes->data(), bytes->size());
    Scene scene{std::move(name), nullptr, kSchemes[scheme.ConsumeIntegralInRange(0, 4)]};
    scene.build = [bytes](sim::Document &document) {
        FuzzedDataProvider in(bytes->data(), bytes->size());
        in.ConsumeIntegralInRange(0, 4);
        const sim::TwoLayers layers = sim::MakeTwoLayers(document);
        command_checks::AddMesh(in, document, layers.fg, 8, 6, true);
        command_checks::AddMesh(in, document, layers.bg, 10, 8, false);
        command_checks::AddMaps(in, document, layers);
        return layers;
    };
    return scene;
}

// The benchmarks' shapes in small: targets facing every way (some without a
// normal), a background cube with seams (UVs per polygon), several maps that
// are kept, turned or placed, two surfaces, and points no polygon uses.
inline sim::TwoLayers ShapesScene(sim::Document &document) {
    const sim::TwoLayers layers = sim::MakeTwoLayers(document);
    const sim::Shape grid = sim::AddGrid(document, layers.fg, 5, 3, 0.0, "Ground");
    sim::SelectAll(document, grid);
    const sim::Shape box = sim::AddCube(document, layers.fg, 2.0, {9, 1, 9}, "Box");
    sim::SelectAll(document, box);
    const sim::Shape flat = sim::AddFace(document, layers.fg, {{0, 5, 0}, {1, 5, 0}, {2, 5, 0}});  // no normal
    sim::SelectAll(document, flat);
    document.SetSelected(layers.fg, grid.polygons[4], false);

    const sim::Shape rock = sim::AddCube(document, layers.bg, 1.0, {0, 0.5, 0}, "Rock");
    sim::AddCube(document, layers.bg, 0.5, {0, 2, 0}, "Moss");
    document.AddPoint(layers.bg, {3, 3, 3});  // used by no polygon
    const uint32_t uv = sim::AddPlanarUVs(document, rock);
    for (uint32_t polygon : rock.polygons) {  // a seam: each face's own UVs at its first corner
        const uint32_t corner = document.layer(layers.bg).corner(polygon, 0);
        document.SetPolygonValue(uv, layers.bg, polygon, corner, {float(polygon) * 0.25f, -0.0f});
    }
    const uint32_t weight = document.AddVMap(LWVMAP_WGHT, "Weight", 1);
    const uint32_t normal = document.AddVMap(LWVMAP_NORM, "Normals", 3);
    const uint32_t morph = document.AddVMap(LWVMAP_MORF, "Bulge", 3);
    const uint32_t spot = document.AddVMap(LWVMAP_SPOT, "Spot", 3);
    const sim::Layer &bg = document.layer(layers.bg);
    for (uint32_t point = 0; point < bg.pointCount(); ++point) {
        const float f = float(point);
        document.SetPointValue(weight, layers.bg, point, {f / 7});
        if (point % 2) document.SetPointValue(normal, layers.bg, point, {0.6f, 0.8f, 0});
        document.SetPointValue(morph, layers.bg, point, {f * 0.1f, 0, -f});
        if (point % 3 == 0) document.SetPointValue(spot, layers.bg, point, {f, 1, 2});
    }
    return layers;
}

// The seeds select little that has a normal: scenes drawn from a fixed
// generator (the same on every machine) give many targets facing every way,
// a few without a normal, backgrounds of any shape with unused points, and
// the fuzzer's maps (which also bring the command's refusals).
inline Scene GeneratedScene(uint32_t seed) {
    Scene scene{"generated " + std::to_string(seed), nullptr, sim::HandleScheme(seed % 5)};
    scene.build = [seed](sim::Document &document) {
        std::mt19937 random(seed);
        const auto below = [&](uint32_t n) { return uint32_t(random() % n); };
        const auto coordinate = [&] { return double(int(below(161)) - 80) / 16; };
        const sim::TwoLayers layers = sim::MakeTwoLayers(document);
        for (uint32_t i = 0, targets = 1 + below(40); i < targets; ++i) {
            std::vector<sim::Vec3> corners(3 + below(2));
            for (sim::Vec3 &corner : corners) corner = {coordinate(), coordinate(), coordinate()};
            if (below(10) == 0) corners[1] = corners[0], corners[2] = corners[0];  // no area
            const sim::Shape face = sim::AddFace(document, layers.fg, corners, below(2) ? "A" : "B");
            sim::SelectAll(document, face, below(4) != 0);
        }
        static const LWID kTypes[] = {LWPOLTYPE_FACE, LWPOLTYPE_SUBD, LWPOLTYPE_CURV, LWPOLTYPE_PTCH};
        const uint32_t points = 1 + below(12);
        for (uint32_t i = 0; i < points; ++i) document.AddPoint(layers.bg, {coordinate(), coordinate(), coordinate()});
        for (uint32_t i = 0, polygons = 1 + below(8); i < polygons; ++i) {
            std::vector<uint32_t> corners(1 + below(6));
            for (uint32_t &corner : corners) corner = below(points);  // corners may repeat; some points stay unused
            document.AddPolygon(layers.bg, corners, below(2) ? "Rock" : "Moss", kTypes[below(4)]);
        }
        std::vector<uint8_t> bytes(512);
        for (uint8_t &byte : bytes) byte = uint8_t(random() >> 24);
        FuzzedDataProvider maps(bytes.data(), bytes.size());
        command_checks::AddMaps(maps, document, layers);
        return layers;
    };
    return scene;
}

inline std::vector<Scene> Scenes() {
    std::vector<Scene> scenes = {{"shapes", ShapesScene}};
    std::vector<std::filesystem::path> seeds;
    for (const auto &entry :
         std::filesystem::directory_iterator(std::filesystem::path(QUORVANE_SOURCE_DIR) / "fuzz/corpus/command"))
        seeds.push_back(entry.path());
    std::sort(seeds.begin(), seeds.end());
    for (const std::filesystem::path &seed : seeds) {
        std::ifstream in(seed, std::ios::binary);
        scenes.push_back(FuzzedScene(seed.filename().string(), {std::istreambuf_iterator<char>(in), {}}));
    }
    for (uint32_t seed = 1; seed <= 200; ++seed) scenes.push_back(GeneratedScene(seed));
    // The fuzzer's own scenes from the same generator's bytes: fewer copies,
    // more refusals, and failures in the middle of the build.
    std::mt19937 random(36);
    for (int i = 0; i < 200; ++i) {
        std::vector<uint8_t> bytes(256);
        for (uint8_t &byte : bytes) byte = uint8_t(random() >> 24);
        scenes.push_back(FuzzedScene("fuzzed " + std::to_string(i), std::move(bytes)));
    }
    return scenes;
}

}  // namespace command_scenes
