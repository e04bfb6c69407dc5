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
#include "tests/cli/command_scenes.h"
#include "sim/document/scene.h"
#include "sim/host/host.h"

namespace fs = std::filesystem;

namespace {

using command_scenes::Scene;
using command_scenes::Scenes;

// Runs the clone command on a freshly built scene, once over the whole selection and once for each
// planned slice, and compares what was added. RunCommandOn fills a CommandRun, which keeps its
// host alive so that the document can be read after the run, and AdditionsDiffer uses the counts
// taken before the command to tell new elements from old ones. The first test runs this over each
// scene and several slice counts. The second checks the planner alone against numbers worked out
// by hand.
struct CommandRun {
    std::unique_ptr<sim::Host> host;
    sim::TwoLayers layers{0, 0};
    uint32_t pointsBefore = 0, polygonsBefore = 0;
    // True only if there was at least one edit, each closed without error, and no message was
    // shown.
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
    // Counted after the selection is changed and before the command runs, so that elements from
    // these indexes on are the command's own.
    run.pointsBefore = document.layer(run.layers.fg).pointCount();
    run.polygonsBefore = document.layer(run.layers.fg).polygonCount();
    // A refusal is expected to return AFUNC_OK as well; it shows in the message and in committed
    // instead.
    EXPECT_EQ(run.host->Activate(CloneActivate), AFUNC_OK) << scene.name;
    EXPECT_FALSE(run.host->firstBreach()) << scene.name << ": " << run.host->BreachReport();
    const auto &edits = run.host->edits();
    // all_of holds for an empty list, so a run that opened no edit has to be ruled out separately.
    run.committed = !edits.empty() && std::all_of(edits.begin(), edits.end(), [](const sim::EditRecord &edit) {
        return edit.closed && edit.result == EDERR_NONE;
    });
    if (!run.host->messages().empty()) run.message = run.host->messages().back().text;
    run.committed = run.committed && run.message.empty();  // a refusal closes its edits with no error
    return run;
}

// Stricter than comparing floats with ==: 0 and -0 differ here, while a NaN equals another with
// the same bits.
bool SameBits(const void *a, const void *b, size_t bytes) { return std::memcmp(a, b, bytes) == 0; }

// Whether both have the map's value (dim floats from `get`) and it is the same to the bit.
template <typename Get>
std::string ValueDiffers(int dim, Get get) {
    // The extra float keeps the buffer non-empty for a map of dimension 0 or less, where only the
    // presence of a value is compared.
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
    // Each copy adds every background point and polygon once, so 3 copies of a background with 9
    // points and 6 polygons must add 27 and 18.
    if (points != slice.copies * w.layer(whole.layers.bg).pointCount()) return "another number of points";
    if (polygons != slice.copies * w.layer(whole.layers.bg).polygonCount()) return "another number of polygons";
    // Must come before the loops, which index the whole run's layer from the slice's place without
    // checking again.
    if (slice.firstPoint + points > wf.pointCount() || slice.firstNewPolygon + polygons > wf.polygonCount())
        return "more than the whole run added from the slice's place";
    const sim::VMapList &maps = w.vmaps();
    for (uint32_t j = 0; j < points; ++j) {
        // The same new point has two indexes. With 22 points before the run and 3 copies of 9
        // points made by earlier slices, firstPoint is 49, so new point 4 is 53 in the whole run
        // and 26 in the slice's.
        const uint32_t a = uint32_t(slice.firstPoint + j), b = part.pointsBefore + j;
        const std::string at = "new point " + std::to_string(j) + ": ";
        if (!SameBits(&wf.position(a), &pf.position(b), sizeof(sim::Vec3))) return at + "another position";
        for (uint32_t m = 0; m < maps.size(); ++m) {
            // Map number m is used in both documents, so this relies on both runs, built from the
            // same scene, holding their maps in the same order.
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
            // Corners name points by index in their own layer, so each is taken relative to its
            // run's first new point: 53 - 49 and 26 - 22 both give 4.
            if (wf.corner(a, k) - slice.firstPoint != pf.corner(b, k) - part.pointsBefore)
                return at + "another point at corner " + std::to_string(k);
            for (uint32_t m = 0; m < maps.size(); ++m) {
                const std::string differs = ValueDiffers(maps[m].dim, [&](int which, float *out) {
                    const float *value =
                        which == 0 ? w.CornerValue(m, whole.layers.fg, a, k) : p.CornerValue(m, part.layers.fg, b, k);
                    // A null pointer means the corner has no value in this map; the buffer is then
                    // left alone and the absence itself is compared.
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
            // The whole run's document already holds the copies, so the plan is made on another
            // build of the scene that no command has touched.
            sim::Host planned({scene.handles, false});
            const sim::TwoLayers layers = scene.build(planned.document);
            const std::vector<tool::Slice> slices = tool::PlanSlices(planned.document, layers.fg, layers.bg, count);
            uint64_t copies = 0;
            bool failed = false;  // a slice before has failed: the whole run's failure is its
            for (const tool::Slice &slice : slices) {
                ASSERT_GT(slice.selected, 0u) << where;
                const CommandRun part = RunCommandOn(
                    scene, [&](sim::Document &d, const sim::TwoLayers &l) { tool::SelectSlice(d, l.fg, slice); });
                // Slices after a failed one still run, which applies the checks inside
                // RunCommandOn to them, but their results are not held against the whole run.
                if (failed) continue;
                if (!part.committed) {
                    EXPECT_FALSE(whole.committed) << where << ": only a slice failed (" << part.message << ")";
                    EXPECT_EQ(part.message, whole.message) << where;
                    failed = true;
                    continue;
                }
                // Slices ahead of the failing target can commit although the whole run did not,
                // and then there are no additions to compare them with.
                if (whole.committed) {
                    EXPECT_EQ(AdditionsDiffer(whole, part, slice), "")
                        << where << ", slice from polygon " << slice.firstPolygon;
                }
                copies += slice.copies;
            }
            if (whole.committed) {
                EXPECT_FALSE(failed) << where << ": a slice failed where the whole run did not";
                const uint64_t bgPoints = document.layer(whole.layers.bg).pointCount();
                // Comparing slice by slice would not notice targets that no slice covers; the sum
                // of the copies does.
                EXPECT_EQ(whole.pointsBefore + copies * bgPoints, document.layer(whole.layers.fg).pointCount())
                    << where << ": the slices' copies are not all the whole run's";
            } else {
                // With nothing to slice the plan is empty, and no slice can show the failure.
                EXPECT_TRUE(failed || slices.empty()) << where << ": the whole run failed and no slice did";
            }
        }
    }
}

TEST(SlicePlan, EvenSharesInLayerOrderAndNoEmptySlice) {
    sim::Document document;
    const sim::TwoLayers layers = sim::MakeTwoLayers(document);
    const sim::Shape grid = sim::AddGrid(document, layers.fg, 10, 1);  // 10 polygons
    // Polygons 0, 3 and 6 stay unselected, so a slice's polygon range and its number of selected
    // polygons differ.
    for (uint32_t polygon : {1, 2, 4, 5, 7, 8, 9}) document.SetSelected(layers.fg, polygon, true);
    sim::AddCube(document, layers.bg);
    // This point belongs to no polygon but still counts in each copy, so places planned from
    // polygon corners alone would come out wrong.
    document.AddPoint(layers.bg, {5, 5, 5});  // 9 points, 6 polygons a copy

    struct Case {
        size_t count;
        std::vector<uint32_t> firsts, selected;
    };
    // The cuts fall at i * 7 / count, rounded down, among the selected polygons. For 3 slices that
    // is 0, 2 and 4, giving shares of 2, 2 and 3; selected polygons number 2 and 4 are polygons 4
    // and 7. The first slice starts at polygon 0 even though that one is not selected, and 50
    // slices shrink to 7.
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
            // The ranges join without gaps and the last ends at the layer's 10 polygons; 3 slices
            // cover 0 to 4, 4 to 7 and 7 to 10, ends excluded.
            EXPECT_EQ(slices[i].endPolygon, i + 1 < slices.size() ? c.firsts[i + 1] : 10u) << c.count;
            EXPECT_EQ(slices[i].selected, c.selected[i]) << c.count;
            // copies holds only the earlier slices' copies at this point. The third of 3 slices
            // has 4 before it, so its points start 36 past the grid's and its polygons at 10 + 24
            // = 34.
            EXPECT_EQ(slices[i].firstPoint, grid.points.size() + copies * 9) << c.count;
            EXPECT_EQ(slices[i].firstNewPolygon, 10 + copies * 6) << c.count;
            copies += slices[i].copies;
        }
        EXPECT_EQ(copies, 7u) << c.count;
    }
    sim::Document none;
    const sim::TwoLayers empty = sim::MakeTwoLayers(none);
    // The grid is never selected and the background is empty, so asking for 4 slices must give
    // none.
    sim::AddGrid(none, empty.fg, 2, 2);
    EXPECT_TRUE(tool::PlanSlices(none, empty.fg, empty.bg, 4).empty());
}

}  // namespace
