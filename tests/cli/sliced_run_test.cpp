// The command run in slices against one run over the whole selection: the
// same outcome (activation result, messages, whether its edits stood), the
// same document to the bit and one monitor with one run's total and steps,
// for every number of slices; a cancel stops every slice; and the tool's
// written files are byte for byte the same whatever QUORVANE_THREADS says.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "clone/activate.h"
#include "cli/sliced_run.h"
#include "testkit/mesh_files.h"
#include "tests/cli/command_scenes.h"
#include "tests/cli/in_process_tool.h"
#include "tests/support/temp_folder.h"
#include "tests/support/threads_setting.h"

namespace {

using command_scenes::Scene;

struct Outcome {
    int result = -1;
    std::vector<std::string> messages;  // title and text of each
    bool stood = false;                 // every edit closed with done and no error
    bool cancelled = false;
    uint32_t monitorTotal = 0;
    uint64_t monitorSteps = 0;
    std::string document;  // DescribeDocument after the run
};

Outcome OutcomeOf(const sim::Host &outcome, int result, const sim::Document &document) {
    Outcome seen;
    seen.result = result;
    for (const sim::Message &message : outcome.messages()) seen.messages.push_back(message.title + ": " + message.text);
    seen.stood = std::all_of(outcome.edits().begin(), outcome.edits().end(),
                             [](const sim::EditRecord &edit) { return edit.closed && edit.result == EDERR_NONE; });
    for (const sim::MonitorRecord &monitor : outcome.monitors()) seen.cancelled = seen.cancelled || monitor.cancelled;
    seen.document = sim::DescribeDocument(document);
    return seen;
}

Outcome OneRun(const Scene &scene, const sim::HandleLimits &limits = sim::kHandleLimits) {
    sim::Host host({scene.handles, /*journal=*/false, limits});
    scene.build(host.document);
    const int result = host.Activate(CloneActivate);
    EXPECT_FALSE(host.firstBreach()) << scene.name << ": " << host.BreachReport();
    Outcome seen = OutcomeOf(host, result, host.document);
    if (!host.monitors().empty()) {
        seen.monitorTotal = host.monitors().back().total;
        seen.monitorSteps = host.monitors().back().steps;
    }
    return seen;
}

Outcome SlicedRun(const Scene &scene, size_t count, std::function<bool()> cancelRequested = nullptr,
                  const sim::HandleLimits &limits = sim::kHandleLimits) {
    sim::Host host({scene.handles, /*journal=*/false, limits});
    const sim::TwoLayers layers = scene.build(host.document);
    const uint32_t polygonsBefore = host.document.layer(layers.fg).polygonCount();
    sim::MonitorRecord shown;  // the last the watch was shown
    size_t shownDone = 0;
    const tool::SliceWatch watch{[&](const sim::MonitorRecord &monitor) {
                                     shown = monitor;
                                     shownDone += monitor.done;
                                 },
                                 std::move(cancelRequested)};
    const tool::SlicedOutcome sliced = tool::RunSliced(host, layers, count, watch);
    EXPECT_FALSE(sliced.outOfMemory) << scene.name;
    EXPECT_FALSE(sliced.outcome->firstBreach()) << scene.name << ": " << sliced.outcome->BreachReport();
    Outcome seen = OutcomeOf(*sliced.outcome, sliced.result, host.document);
    if (shownDone > 0) {  // the slices ran: the watch saw the whole run's monitor, its end last
        EXPECT_EQ(shownDone, 1u) << scene.name;
        EXPECT_TRUE(shown.done) << scene.name;
        seen.monitorTotal = shown.total;
        seen.monitorSteps = shown.steps;
        // Slices that succeeded made the copies their room foresaw, which the
        // layer keeps as repeats of the background's polygons, not stored.
        const sim::Layer &fg = host.document.layer(layers.fg);
        if (seen.stood && seen.messages.empty() && fg.polygonCount() > polygonsBefore)
            EXPECT_TRUE(fg.IsRepeated(fg.polygonCount() - 1)) << scene.name << ": the copies were made once more";
    } else if (!host.monitors().empty()) {  // it ran once, on the host itself
        seen.monitorTotal = host.monitors().back().total;
        seen.monitorSteps = host.monitors().back().steps;
    }
    return seen;
}

// The first line where two descriptions differ, with its number.
std::string FirstDifference(const std::string &a, const std::string &b) {
    size_t line = 1, start = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] != b[i]) {
            const auto lineOf = [&](const std::string &text) {
                return text.substr(start, text.find('\n', start) - start);
            };
            return "line " + std::to_string(line) + ": \"" + lineOf(a) + "\" against \"" + lineOf(b) + "\"";
        }
        if (a[i] == '\n') ++line, start = i + 1;
    }
    return a.size() == b.size() ? "" : "one ends at line " + std::to_string(line);
}

void ExpectSame(const Outcome &one, const Outcome &sliced, const std::string &where) {
    EXPECT_EQ(sliced.result, one.result) << where;
    EXPECT_EQ(sliced.messages, one.messages) << where;
    EXPECT_EQ(sliced.stood, one.stood) << where;
    EXPECT_EQ(sliced.cancelled, one.cancelled) << where;
    if (one.stood && one.messages.empty()) {  // a run that failed shows no whole bar to compare
        EXPECT_EQ(sliced.monitorTotal, one.monitorTotal) << where;
        EXPECT_EQ(sliced.monitorSteps, one.monitorSteps) << where;
    }
    EXPECT_EQ(FirstDifference(sliced.document, one.document), "") << where << ": sliced against one run";
}

TEST(SlicedRun, EveryCountGivesTheOutcomeAndDocumentOfOneRun) {
    for (const Scene &scene : command_scenes::Scenes()) {
        const Outcome one = OneRun(scene);
        for (size_t count : {2, 3, 8, 64})
            ExpectSame(one, SlicedRun(scene, count), scene.name + ", " + std::to_string(count) + " slices");
    }
}

// Copies enough that the slices' rooms straddle the maps' chunks of values
// and blocks of per-polygon runs, and neighbouring slices write into one
// chunk; a foreground that holds values of its own in the maps the copies
// write (which the slices' room must leave as they are, and give back as
// they were when the run fails).
sim::TwoLayers ValuedScene(sim::Document &document, bool failLate) {
    const sim::TwoLayers layers = sim::MakeTwoLayers(document);
    const sim::Shape grid = sim::AddGrid(document, layers.fg, 70, 50);  // 3,500 quads
    sim::SelectAll(document, grid);
    const uint32_t uv = sim::AddPlanarUVs(document, grid);
    for (uint32_t polygon = 0; polygon < grid.polygons.size(); polygon += 7)
        document.SetPolygonValue(uv, layers.fg, polygon, document.layer(layers.fg).corner(polygon, 1), {0.5f, 2});
    if (failLate) {  // its centroid overflows: the command refuses to place a copy there, near the end
        const double y = 8e307;
        sim::SelectAll(document, sim::AddFace(document, layers.fg, {{0, y, 0}, {0, y, 1}, {1, y, 1}, {1, y, 0}}));
        sim::SelectAll(document, sim::AddGrid(document, layers.fg, 3, 1, 2.0));
    }
    const sim::Shape rock = sim::AddCube(document, layers.bg, 1.0, {0, 0.5, 0}, "Rock");
    const uint32_t bgUv = sim::AddPlanarUVs(document, rock);
    for (uint32_t polygon : rock.polygons) {
        const uint32_t corner = document.layer(layers.bg).corner(polygon, polygon % 4);
        document.SetPolygonValue(bgUv, layers.bg, polygon, corner, {float(polygon), 0.25f});
    }
    const uint32_t bulge = document.AddVMap(LWVMAP_MORF, "Bulge", 3);
    for (uint32_t point = 0; point < document.layer(layers.bg).pointCount(); point += 2)
        document.SetPointValue(bulge, layers.bg, point, {float(point), 1, -1});
    document.SetPointValue(bulge, layers.fg, 3, {7, 7, 7});
    return layers;
}

TEST(SlicedRun, LargeRoomsOverTheForegroundsOwnValues) {
    for (const bool failLate : {false, true}) {
        const Scene scene{failLate ? "valued, failing late" : "valued",
                          [failLate](sim::Document &document) { return ValuedScene(document, failLate); }};
        const Outcome one = OneRun(scene);
        ASSERT_EQ(one.messages.empty(), !failLate) << scene.name;  // the late target fails one run too
        for (size_t count : {2, 3, 8})
            ExpectSame(one, SlicedRun(scene, count), scene.name + ", " + std::to_string(count) + " slices");
    }
}

// Handles that can name fewer elements than the copies make: the run fails
// at the element past the limit, in slices as in one run; at exactly the
// result's counts it stands.
TEST(SlicedRun, AtTheHandlesLimitsAsOneRun) {
    const Scene shapes{"shapes", command_scenes::ShapesScene};
    const Outcome unlimited = OneRun(shapes);
    ASSERT_TRUE(unlimited.stood);
    sim::Document before;
    const sim::TwoLayers layers = shapes.build(before);
    const uint64_t fgBefore = std::max(before.layer(layers.fg).pointCount(), before.layer(layers.fg).polygonCount());
    uint64_t fgAfter = 0;  // the larger count of the foreground once every copy is made
    {
        sim::Host host({shapes.handles, /*journal=*/false});
        shapes.build(host.document);
        ASSERT_EQ(host.Activate(CloneActivate), AFUNC_OK);
        const sim::Layer &fg = host.document.layer(layers.fg);
        fgAfter = std::max(fg.pointCount(), fg.polygonCount());
    }
    for (const uint64_t elements : {fgBefore + 1, (fgBefore + fgAfter) / 2, fgAfter - 1, fgAfter}) {
        const sim::HandleLimits limits{sim::kHandleLimits.layers, elements};
        const Outcome one = OneRun(shapes, limits);
        EXPECT_EQ(one.stood, elements == fgAfter) << elements;
        for (size_t count : {2, 3, 8})
            ExpectSame(one, SlicedRun(shapes, count, nullptr, limits),
                       "limit " + std::to_string(elements) + ", " + std::to_string(count) + " slices");
    }
}

TEST(SlicedRun, ACancelStopsEverySliceAndKeepsNothing) {
    const Scene shapes{"shapes", command_scenes::ShapesScene};
    sim::Document before;
    shapes.build(before);
    for (size_t count : {2, 5}) {
        const Outcome cancelled = SlicedRun(shapes, count, [] { return true; });
        EXPECT_TRUE(cancelled.cancelled) << count;
        EXPECT_FALSE(cancelled.stood) << count;
        EXPECT_EQ(cancelled.document, sim::DescribeDocument(before)) << count;
    }
}

TEST(SlicedRun, TheToolWritesTheSameBytesOnAnyThreadCount) {
    tooltest::TempFolder folder("sliced");
    ASSERT_FALSE(folder.path.empty());
    // The benchmarks' shapes in small, as OBJ files; the examples as they are.
    sim::Document shapes;
    const sim::TwoLayers layers = command_scenes::ShapesScene(shapes);
    const std::string fg = folder.Write("fg.obj", tool::FormatObj(shapes, layers.fg, {}));
    const std::string bg = folder.Write("bg.obj", tool::FormatObj(shapes, layers.bg, {}));
    const std::string examples = std::string(QUORVANE_SOURCE_DIR) + "/examples/";
    const std::vector<std::vector<std::string>> jobs = {
        {"--fg", fg, "--bg", bg},
        {"--fg", examples + "fg.obj", "--bg", examples + "bg.obj"},
        {examples + "object.lwo"},
    };
    for (const std::vector<std::string> &job : jobs)
        for (const std::string extension : {"obj", "lwo", "glb"}) {
            std::vector<std::string> outputs;
            for (const std::string threads : {"1", "2", "3", "8"}) {
                const tooltest::ThreadsSetting setting(threads);
                std::vector<std::string> args = {"apply"};
                args.insert(args.end(), job.begin(), job.end());
                const std::string out = folder.Path("out-" + threads + "." + extension);
                args.insert(args.end(), {"-o", out, "--quiet"});
                const tooltest::ToolRun run = tooltest::RunInProcess(args);
                ASSERT_EQ(run.status, 0) << job.back() << " to ." << extension << " on " << threads << ": " << run.err;
                outputs.push_back(folder.Read("out-" + threads + "." + extension));
            }
            for (size_t i = 1; i < outputs.size(); ++i)
                EXPECT_TRUE(outputs[i] == outputs[0])
                    << job.back() << " to ." << extension << ": run " << i << " differs from the one thread's";
        }
}

}  // namespace
