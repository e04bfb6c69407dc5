// The slices of a selection against one run of the command over all of it:
// each slice run alone on its own copy of the scene adds what the whole run
// adds at the slice's planned place, to the bit, and a run that fails fails
// first in the slice that holds the failing target, with the same message.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "clone/activate.h"
#include "cli/slice_plan.h"
#include "fuzz/command_checks.h"
#include "sim/document/scene.h"
#include "sim/host/host.h"

namespace fs = std::filesystem;

namespace {

// Builds the same scene into every document it is given; the handle scheme its hosts use.
struct Scene {
    std::string name;
    std::function<sim::TwoLayers(sim::Document &)> build;
    sim::HandleScheme handles = sim::HandleScheme::Ascending;
};

// Bytes as the command's fuzzer reads them: a handle scheme, then the scene (no faults).
Scene FuzzedScene(std::string name, std::vector<uint8_t> input) {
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
sim::TwoLayers ShapesScene(sim::Document &document) {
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
Scene GeneratedScene(uint32_t seed) {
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

std::vector<Scene> Scenes() {
    std::vector<Scene> scenes = {{"shapes", ShapesScene}};
    std::vector<fs::path> seeds;
    for (const auto &entry : fs::directory_iterator(fs::path(QUORVANE_SOURCE_DIR) / "fuzz/corpus/command"))
        seeds.push_back(entry.path());
    std::sort(seeds.begin(), seeds.end());
    for (const fs::path &seed : seeds) {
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

struct CommandRun {
    std::unique_ptr<sim::Host> host;
    sim::TwoLayers layers{0, 0};
    uint32_t pointsBefore = 0, polygonsBefore = 0;
    bool committed = false;
    std::string message;  // the last the command showed, or empty
};

// The scene in a host of its own, with `select` given its chance to change
// the selection, and the command run on it.
CommandRun RunCommandOn(const Scene &scene,
                        const std::function<void(sim::Document &, const sim::TwoLayers &)> &select) {
    CommandRun run;
    run.host = std::make_unique<sim::Host>(sim::HostOptions{scene.handles, /*journal=*/false});
    sim::Document &document = run.host->document;
    run.layers = scene.build(document);
    if (select) select(document, run.layers);
    run.pointsBefore = document.layer(run.layers.fg).pointCount();
    run.polygonsBefore = document.layer(run.layers.fg).polygonCount();
    EXPECT_EQ(run.host->Activate(CloneActivate), AFUNC_OK) << scene.name;
    EXPECT_FALSE(run.host->firstBreach()) << scene.name << ": " << run.host->BreachReport();
    const auto &edits = run.host->edits();
    run.committed = !edits.empty() && std::all_of(edits.begin(), edits.end(), [](const sim::EditRecord &edit) {
        return edit.closed && edit.result == EDERR_NONE;
    });
    if (!run.host->messages().empty()) run.message = run.host->messages().back().text;
    run.committed = run.committed && run.message.empty();  // a refusal closes its edits with no error
    return run;
}

bool SameBits(const void *a, const void *b, size_t bytes) { return std::memcmp(a, b, bytes) == 0; }

// Whether both have the map's value (dim floats from `get`) and it is the same to the bit.
template <typename Get>
std::string ValueDiffers(int dim, Get get) {
    std::vector<float> a(size_t(std::max(dim, 0)) + 1), b(a.size());
    const bool hasA = get(0, a.data()), hasB = get(1, b.data());
    if (hasA != hasB) return hasA ? "a value the slice lacks" : "a value the whole run lacks";
    return hasA && !SameBits(a.data(), b.data(), size_t(std::max(dim, 0)) * sizeof(float)) ? "another value" : "";
}

// The first difference between what the slice's run added and what the
// whole run added at the slice's place, or empty.
std::string AdditionsDiffer(const CommandRun &whole, const CommandRun &part, const tool::Slice &slice) {
    const sim::Document &w = whole.host->document, &p = part.host->document;
    const sim::Layer &wf = w.layer(whole.layers.fg), &pf = p.layer(part.layers.fg);
    const uint64_t points = pf.pointCount() - part.pointsBefore, polygons = pf.polygonCount() - part.polygonsBefore;
    if (points != slice.copies * w.layer(whole.layers.bg).pointCount()) return "another number of points";
    if (polygons != slice.copies * w.layer(whole.layers.bg).polygonCount()) return "another number of polygons";
    if (slice.firstPoint + points > wf.pointCount() || slice.firstNewPolygon + polygons > wf.polygonCount())
        return "more than the whole run added from the slice's place";
    const sim::VMapList &maps = w.vmaps();
    for (uint32_t j = 0; j < points; ++j) {
        const uint32_t a = uint32_t(slice.firstPoint + j), b = part.pointsBefore + j;
        const std::string at = "new point " + std::to_string(j) + ": ";
        if (!SameBits(&wf.position(a), &pf.position(b), sizeof(sim::Vec3))) return at + "another position";
        for (uint32_t m = 0; m < maps.size(); ++m) {
            const std::string differs = ValueDiffers(maps[m].dim, [&](int which, float *out) {
                return which == 0 ? w.GetPointValue(m, whole.layers.fg, a, out)
                                  : p.GetPointValue(m, part.layers.fg, b, out);
            });
            if (!differs.empty()) return at + "map " + maps[m].name + ": " + differs;
        }
    }
    for (uint32_t j = 0; j < polygons; ++j) {
        const uint32_t a = uint32_t(slice.firstNewPolygon + j), b = part.polygonsBefore + j;
        const std::string at = "new polygon " + std::to_string(j) + ": ";
        const sim::PolygonRecord &ra = wf.polygon(a), &rb = pf.polygon(b);
        if (wf.type(a) != pf.type(b) || w.SurfaceOf(whole.layers.fg, a) != p.SurfaceOf(part.layers.fg, b) ||
            w.Tags(whole.layers.fg, a) != p.Tags(part.layers.fg, b) || ra.flags != rb.flags ||
            ra.selected != rb.selected)
            return at + "another type, surface, tag, flag or selection";
        if (wf.cornerCount(a) != pf.cornerCount(b)) return at + "another number of corners";
        for (uint32_t k = 0; k < wf.cornerCount(a); ++k) {
            if (wf.corner(a, k) - slice.firstPoint != pf.corner(b, k) - part.pointsBefore)
                return at + "another point at corner " + std::to_string(k);
            for (uint32_t m = 0; m < maps.size(); ++m) {
                const std::string differs = ValueDiffers(maps[m].dim, [&](int which, float *out) {
                    const float *value =
                        which == 0 ? w.CornerValue(m, whole.layers.fg, a, k) : p.CornerValue(m, part.layers.fg, b, k);
                    if (value) std::memcpy(out, value, size_t(std::max(maps[m].dim, 0)) * sizeof(float));
                    return value != nullptr;
                });
                if (!differs.empty())
                    return at + "corner " + std::to_string(k) + ", map " + maps[m].name + ": " + differs;
            }
        }
    }
    return "";
}

TEST(SlicePlan, SlicesRunAloneAddWhatTheWholeRunAddsAtTheirPlace) {
    for (const Scene &scene : Scenes()) {
        const CommandRun whole = RunCommandOn(scene, nullptr);
        for (size_t count : {1, 2, 3, 5, 64}) {
            const std::string where = scene.name + ", " + std::to_string(count) + " slices";
            const sim::Document &document = whole.host->document;
            sim::Host planned({scene.handles, false});
            const sim::TwoLayers layers = scene.build(planned.document);
            const std::vector<tool::Slice> slices = tool::PlanSlices(planned.document, layers.fg, layers.bg, count);
            uint64_t copies = 0;
            bool failed = false;  // a slice before has failed: the whole run's failure is its
            for (const tool::Slice &slice : slices) {
                ASSERT_GT(slice.selected, 0u) << where;
                const CommandRun part = RunCommandOn(
                    scene, [&](sim::Document &d, const sim::TwoLayers &l) { tool::SelectSlice(d, l.fg, slice); });
                if (failed) continue;
                if (!part.committed) {
                    EXPECT_FALSE(whole.committed) << where << ": only a slice failed (" << part.message << ")";
                    EXPECT_EQ(part.message, whole.message) << where;
                    failed = true;
                    continue;
                }
                if (whole.committed) {
                    EXPECT_EQ(AdditionsDiffer(whole, part, slice), "")
                        << where << ", slice from polygon " << slice.firstPolygon;
                }
                copies += slice.copies;
            }
            if (whole.committed) {
                EXPECT_FALSE(failed) << where << ": a slice failed where the whole run did not";
                const uint64_t bgPoints = document.layer(whole.layers.bg).pointCount();
                EXPECT_EQ(whole.pointsBefore + copies * bgPoints, document.layer(whole.layers.fg).pointCount())
                    << where << ": the slices' copies are not all the whole run's";
            } else {
                EXPECT_TRUE(failed || slices.empty()) << where << ": the whole run failed and no slice did";
            }
        }
    }
}

TEST(SlicePlan, EvenSharesInLayerOrderAndNoEmptySlice) {
    sim::Document document;
    const sim::TwoLayers layers = sim::MakeTwoLayers(document);
    const sim::Shape grid = sim::AddGrid(document, layers.fg, 10, 1);  // 10 polygons
    for (uint32_t polygon : {1, 2, 4, 5, 7, 8, 9}) document.SetSelected(layers.fg, polygon, true);
    sim::AddCube(document, layers.bg);
    document.AddPoint(layers.bg, {5, 5, 5});  // 9 points, 6 polygons a copy

    struct Case {
        size_t count;
        std::vector<uint32_t> firsts, selected;
    };
    const Case cases[] = {
        {1, {0}, {7}},
        {2, {0, 5}, {3, 4}},
        {3, {0, 4, 7}, {2, 2, 3}},
        {7, {0, 2, 4, 5, 7, 8, 9}, {1, 1, 1, 1, 1, 1, 1}},
        {50, {0, 2, 4, 5, 7, 8, 9}, {1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case &c : cases) {
        const std::vector<tool::Slice> slices = tool::PlanSlices(document, layers.fg, layers.bg, c.count);
        ASSERT_EQ(slices.size(), c.firsts.size()) << c.count;
        uint64_t copies = 0;
        for (size_t i = 0; i < slices.size(); ++i) {
            EXPECT_EQ(slices[i].firstPolygon, c.firsts[i]) << c.count << " slices, slice " << i;
            EXPECT_EQ(slices[i].endPolygon, i + 1 < slices.size() ? c.firsts[i + 1] : 10u) << c.count;
            EXPECT_EQ(slices[i].selected, c.selected[i]) << c.count;
            EXPECT_EQ(slices[i].firstPoint, grid.points.size() + copies * 9) << c.count;
            EXPECT_EQ(slices[i].firstNewPolygon, 10 + copies * 6) << c.count;
            copies += slices[i].copies;
        }
        EXPECT_EQ(copies, 7u) << c.count;
    }
    sim::Document none;
    const sim::TwoLayers empty = sim::MakeTwoLayers(none);
    sim::AddGrid(none, empty.fg, 2, 2);
    EXPECT_TRUE(tool::PlanSlices(none, empty.fg, empty.bg, 4).empty());
}

}  // namespace
