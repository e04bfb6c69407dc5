// The activation: version and globals, the survey's refusals with their
// words and closing codes, and the order of events.
#include <functional>

#include "clone/clone_job.h"
#include "clone/host_tables.h"
#include "clone/vmap_list.h"
#include "clone/survey.h"
#include "tests/clone/command_fixture.h"

using sim::Op;

namespace {

// Marks rows in which no edit is closed before the run returns. The test then asks only that no
// edit is left open, instead of comparing a closing code.
constexpr int kNoEdit = -1;

struct RefusalCase {
    const char *name;
    // Runs before the command, on the test's own fixture, so it can build the scene and plan the
    // faults of one row.
    std::function<void(CommandTest &)> arrange;
    std::vector<std::string> errors;
    int closedWith;  // code passed to the last done, or kNoEdit
    int result;
    // It stands last with a default so that rows can leave it out; only the version2 row gives
    // another.
    int version = LWMODCOMMAND_VERSION;  // the interface version the host activates with
};
// GoogleTest finds this by argument type and prints the row's name in place of the bytes of the
// struct.
void PrintTo(const RefusalCase &c, std::ostream *out) { *out << c.name; }

// GoogleTest makes a new fixture object for each row, so the scene and the planned faults of one
// row never reach the next.
class Refusals : public CommandTest, public ::testing::WithParamInterface<RefusalCase> {};

// The scene is built first, so the change can refer to what is in it and acts on the calls of the
// command.
void StandardWith(CommandTest &t, std::function<void(sim::Host &)> change) {
    t.StandardScene();
    change(t.host);
}

// clang-format off: one case a row
const RefusalCase kRefusals[] = {
    {"version2", [](CommandTest &t) { t.StandardScene(); }, {}, kNoEdit, AFUNC_BADVERSION, 2},
    {"noObjectFuncs",
     [](CommandTest &t) { StandardWith(t, [](sim::Host &h) { h.faults.missingGlobals = {"Scene Objects 6"}; }); },
     {},
     kNoEdit,
     AFUNC_BADGLOBAL},
    {"noMessageFuncs",
     [](CommandTest &t) { StandardWith(t, [](sim::Host &h) { h.faults.missingGlobals = {"Info Messages 2"}; }); },
     {},
     kNoEdit,
     AFUNC_BADGLOBAL},
    {"noMonitorFuncs",
     [](CommandTest &t) { StandardWith(t, [](sim::Host &h) { h.faults.missingGlobals = {"LWM: Dynamic Monitor"}; }); },
     {},
     kNoEdit,
     AFUNC_BADGLOBAL},
    {"foregroundEditNull",
     [](CommandTest &t) { StandardWith(t, [](sim::Host &h) {
                              // The last number picks the call: the first editBegin opens the
                              // foreground survey. Its failure leaves nothing to close, hence
                              // kNoEdit.
                              h.faults.nullAnswers = {{sim::Op::EditBegin, 0, 1}};
                          }); },
     {},
     kNoEdit,
     AFUNC_BADLOCAL},
    {"backgroundEditNull",
     [](CommandTest &t) { StandardWith(t, [](sim::Host &h) {
                              // By the second editBegin the foreground edit is already closed with
                              // EDERR_NONE, so here a last done exists although the command
                              // returns AFUNC_BADLOCAL.
                              h.faults.nullAnswers = {{sim::Op::EditBegin, 0, 2}};
                          }); },
     {},
     EDERR_NONE,
     AFUNC_BADLOCAL},
    {"foregroundScanError",
     [](CommandTest &t) {
         // Edit 1, its first polygon scan, failing at the second polygon. The host's own code goes
         // to done as it is, no message is shown and the command still returns AFUNC_OK.
         StandardWith(t, [](sim::Host &h) { h.faults.scanErrors = {{{sim::Op::PolyScan, 1, 1}, 2, EDERR_NOMEMORY}}; });
     },
     {},
     EDERR_NOMEMORY,
     AFUNC_OK},
    {"bgPolygonScanError",
     [](CommandTest &t) {
         // The first polygon scan of edit 2, the background survey, which counts polygons.
         StandardWith(t, [](sim::Host &h) { h.faults.scanErrors = {{{sim::Op::PolyScan, 2, 1}, 1, EDERR_BADLAYER}}; });
     },
     {},
     EDERR_BADLAYER,
     AFUNC_OK},
    {"maxPolyScanError",
     [](CommandTest &t) {
         // The second polygon scan of the same edit, which looks for the largest polygon. Its
         // error must be kept apart from that of the count before it.
         StandardWith(t, [](sim::Host &h) { h.faults.scanErrors = {{{sim::Op::PolyScan, 2, 2}, 6, EDERR_NOMEMORY}}; });
     },
     {},
     EDERR_NOMEMORY,
     AFUNC_OK},
    {"bgPointScanError",
     [](CommandTest &t) {
         // Point scans are numbered apart from polygon scans, so this is point scan 1 although it
         // is the third scan of the edit.
         StandardWith(t, [](sim::Host &h) { h.faults.scanErrors = {{{sim::Op::PointScan, 2, 1}, 8, EDERR_BADSURF}}; });
     },
     {},
     EDERR_BADSURF,
     AFUNC_OK},
    {"nothingSelected",
     [](CommandTest &t) {
         // The grid stays unselected while the background is complete, so only the foreground test
         // can refuse.
         sim::AddGrid(t.host.document, t.layers.fg, 2, 1);
         sim::AddPlanarUVs(t.host.document, sim::AddCube(t.host.document, t.layers.bg));
     },
     {"No polygons are selected on foreground layer."},
     EDERR_NONE,
     AFUNC_OK},
    {"nothingSelectedAndEmptyBackground",
     [](CommandTest &t) {  // the foreground test comes first
         sim::AddGrid(t.host.document, t.layers.fg, 2, 1);
     },
     {"No polygons are selected on foreground layer."},
     EDERR_NONE,
     AFUNC_OK},
    {"emptyBackground",
     [](CommandTest &t) {
         // The foreground is selected and the background has nothing in it, which gets past the
         // first test and fails the second.
         sim::Shape grid = sim::AddGrid(t.host.document, t.layers.fg, 2, 1);
         sim::SelectAll(t.host.document, grid);
     },
     {"There is no object on background layer."},
     EDERR_NONE,
     AFUNC_OK},
    {"vmapCountNegative",
     [](CommandTest &t) {
         // A negative count is refused with the same words as one that is too large; the next row
         // tries the other end of the range.
         StandardWith(t, [](sim::Host &h) { h.faults.numVMapsAnswer = [](uint64_t, int) { return -1; }; });
     },
     {"So many vmaps cannot be treated."},
     EDERR_NONE,
     AFUNC_OK},
    {"vmapCount2147483647",
     [](CommandTest &t) {
         // The top of a signed 32-bit int. One less is still usable, as the edge test further down
         // checks.
         StandardWith(t, [](sim::Host &h) { h.faults.numVMapsAnswer = [](uint64_t, int) { return 2147483647; }; });
     },
     {"So many vmaps cannot be treated."},
     EDERR_NONE,
     AFUNC_OK},
    {"noVMapAtAll",
     [](CommandTest &t) {
         // The cube gets no UVs, so the document has no map. No dimension of zero or more is then
         // found, and the run ends with the same words as the next row, where each dimension is
         // negative.
         sim::Shape grid = sim::AddGrid(t.host.document, t.layers.fg, 1, 1);
         sim::SelectAll(t.host.document, grid);
         sim::AddCube(t.host.document, t.layers.bg);
     },
     {"The dimension of a vmap cannot treat less than zero."},
     EDERR_NONE,
     AFUNC_OK},
    {"onlyNegativeDimensions",
     [](CommandTest &t) {
         StandardWith(t, [](sim::Host &h) { h.faults.vmapDimAnswer = [](uint64_t, int, int) { return -1; }; });
     },
     {"The dimension of a vmap cannot treat less than zero."},
     EDERR_NONE,
     AFUNC_OK},
    {"jobAllocationFails",
     [](CommandTest &t) {
         // The scene itself is fine; the first array the job asks for fails, which gives the out
         // of memory status. The free function may be null here because no allocation ever
         // succeeds.
         t.StandardScene();
         SetCloneJobAllocator([](size_t, size_t) -> void * { return nullptr; }, nullptr);
     },
     {"The memory isn't enough for so many objects."},
     EDERR_NONE,
     AFUNC_OK},
    {"pointsWithoutPolygons",
     [](CommandTest &t) {
         // The weight map gives a largest dimension of 1, so the vmap tests pass and the run gets
         // as far as the job. With a point but no polygon the largest polygon size is 0, which the
         // job reports as an unusable size.
         sim::Shape grid = sim::AddGrid(t.host.document, t.layers.fg, 1, 1);
         sim::SelectAll(t.host.document, grid);
         uint32_t p = t.host.document.AddPoint(t.layers.bg, {1, 2, 3});
         t.host.document.SetPointValue(t.host.document.AddVMap(LWVMAP_WGHT, "W", 1), t.layers.bg, p, {1});
     },
     {"Unknown.(Debug Code->012)"},
     EDERR_NONE,
     AFUNC_OK},
};
// clang-format on

TEST_P(Refusals, RefuseWithTheirWordsAndCloseTheOpenEdit) {
    const RefusalCase &c = GetParam();
    c.arrange(*this);
    int result = RunCommand(c.version);
    // The allocator is shared by the whole process. It is put back before the first check, because
    // a failing ASSERT leaves the function at once and later tests would then run with the failing
    // allocator.
    SetCloneJobAllocator(nullptr, nullptr);
    // Without this, a row whose fault was planned for a call that never came could pass for
    // another reason.
    EXPECT_EQ(host.UnfiredFaults(), std::vector<std::string>{}) << "a planned fault never acted";

    EXPECT_EQ(result, c.result);
    EXPECT_EQ(Errors(), c.errors);
    EXPECT_TRUE(DocumentUnchanged());
    auto dones = host.journal.Of(Op::Done);
    if (c.closedWith == kNoEdit) {
        EXPECT_TRUE(dones.empty() || host.edits().back().closed);
    } else {
        ASSERT_FALSE(dones.empty());
        // The journal keeps the code handed to done in the field b of its entry.
        EXPECT_EQ(dones.back().b, c.closedWith);
    }
    // Nothing is built after a refusal: neither the collection nor the build edit opens.
    EXPECT_LE(host.edits().size(), 2u);
    // The message has to appear while the edit is still open. Rows with errors all expect a
    // closing code, so the assertion above has made sure that a last done exists to compare with.
    if (!c.errors.empty()) {
        EXPECT_LT(host.journal.IndexOf(Op::Error), host.journal.IndexOf(Op::Done, dones.size() - 1));
    }
}

// The row names become part of the test names, so they must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Activation, Refusals, ::testing::ValuesIn(kRefusals),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CommandTest, VersionIsTestedBeforeAnyGlobalOrEdit) {
    StandardScene();
    // Versions on both sides of the accepted one are refused, and the journal stays empty after
    // both runs: not one host function is called for them.
    for (int version : {2, 4}) EXPECT_EQ(RunCommand(version), AFUNC_BADVERSION);
    EXPECT_TRUE(host.journal.calls().empty());
}

TEST_F(CommandTest, GlobalsAreAskedInOrderAndNotAfterAMissingOne) {
    StandardScene();
    host.faults.missingGlobals = {"Info Messages 2"};
    EXPECT_EQ(RunCommand(), AFUNC_BADGLOBAL);
    auto globals = host.journal.Of(Op::Global);
    // The missing second table ends the asking, so the monitor's table is not requested at all.
    ASSERT_EQ(globals.size(), 2u);
    EXPECT_EQ(globals[0].text, "Scene Objects 6");
    EXPECT_EQ(globals[1].text, "Info Messages 2");
    EXPECT_EQ(globals[0].a, GFUSE_TRANSIENT);
    EXPECT_EQ(host.journal.Count(Op::EditBegin), 0u);

    host.faults.missingGlobals.clear();
    // The second run's entries must start from index 0, or the order checks below would look at
    // the first run.
    host.journal.Clear();
    RunCommand();
    globals = host.journal.Of(Op::Global);
    ASSERT_EQ(globals.size(), 3u);
    EXPECT_EQ(globals[2].text, "LWM: Dynamic Monitor");
    // All three tables are in hand before an edit opens, so a missing one can never leave an edit
    // to be closed.
    EXPECT_LT(host.journal.IndexOf(Op::Global, 2), host.journal.IndexOf(Op::EditBegin));
}

TEST_F(CommandTest, SurveyRunsInTwoEditsOneAfterTheOther) {
    sim::AddGrid(host.document, layers.fg, 2, 1);  // nothing selected
    StandardScene();
    EXPECT_EQ(RunCommand(), AFUNC_OK);
    const auto &calls = host.journal.calls();
    // Foreground edit (DIRECT), one scan, closed; then the background edit
    // (GLOBAL) with its three scans in full although nothing is selected.
    ASSERT_GE(calls.size(), 8u);
    // Entries 0 to 2 are the three requests for globals, which puts the first edit at 3.
    EXPECT_EQ(calls[3].op, Op::EditBegin);
    EXPECT_EQ(calls[3].a, OPSEL_DIRECT);
    EXPECT_EQ(calls[4].op, Op::PolyScan);
    EXPECT_EQ(calls[4].b, OPLYR_FG);
    EXPECT_EQ(calls[5].op, Op::Done);
    EXPECT_EQ(calls[6].op, Op::EditBegin);
    EXPECT_EQ(calls[6].a, OPSEL_GLOBAL);
    std::vector<Op> scans;
    // The loop stops at the first question about vmaps or at the closing of the edit, so it
    // collects only the scans of the survey: polygon count, largest polygon, point count.
    for (size_t i = 7; i < calls.size() && calls[i].op != Op::NumVMaps && calls[i].op != Op::Done; ++i)
        scans.push_back(calls[i].op);
    EXPECT_EQ(scans, (std::vector<Op>{Op::PolyScan, Op::PolyScan, Op::PointScan}));
}

// A counter at 0xFFFFFFFF stays there. If it wrapped to 0, a huge layer would look like an empty
// one and the arrays would be sized from the wrong number. The callbacks also return EDERR_NONE at
// the top, so the scan is not cut short.
TEST(SurveyCallbacks, CountersSaturateAtTheTopAndNeverWrap) {
    EDPolygonInfo selected{}, unselected{};
    selected.flags = EDDF_SELECT;
    EDPointInfo point{};
    struct Case {
        uint32_t start, after;
    } cases[] = {
        {0, 1}, {0xFFFFFFFB, 0xFFFFFFFC}, {0xFFFFFFFC, 0xFFFFFFFD}, {0xFFFFFFFE, 0xFFFFFFFF}, {0xFFFFFFFF, 0xFFFFFFFF}};
    for (const Case &c : cases) {
        uint32_t a = c.start, b = c.start, d = c.start, e = c.start;
        EXPECT_EQ(CountSelected(&a, &selected), EDERR_NONE);
        EXPECT_EQ(CountSelected(&b, &unselected), EDERR_NONE);
        EXPECT_EQ(CountAll(&d, &point), EDERR_NONE);
        // The same callback serves points and polygons and takes no notice of the selection,
        // unlike CountSelected.
        EXPECT_EQ(CountAll(&e, &unselected), EDERR_NONE);
        EXPECT_EQ(a, c.after);
        EXPECT_EQ(b, c.start);
        EXPECT_EQ(d, c.after);
        EXPECT_EQ(e, c.after);
    }
    // A count goes on to the build up to 0xFFFFFFFC.
    for (auto [count, usable] :
         {std::pair{0xFFFFFFFCu, true}, {0xFFFFFFFDu, false}, {0xFFFFFFFEu, false}, {0xFFFFFFFFu, false}, {1u, true}})
        EXPECT_EQ(SurveyCountUsable(count), usable) << count;

    int32_t maximum = 0;
    // The maximum is signed: -5 must not lower it, nor count as a huge unsigned size. The repeated
    // 7 and the smaller 2 after it leave 7 in place.
    for (int size : {3, 0, 7, 7, 2, -5}) {
        EDPolygonInfo polygon{};
        polygon.numPnts = size;
        EXPECT_EQ(TrackMaxPolySize(&maximum, &polygon), EDERR_NONE);
    }
    EXPECT_EQ(maximum, 7);
}

TEST_F(CommandTest, VMapCountAndDimensionsAtTheirEdges) {
    // All maps of dimension 0: the largest dimension is 0 and the run goes on.
    sim::Shape grid = sim::AddGrid(host.document, layers.fg, 1, 1);
    sim::SelectAll(host.document, grid);
    sim::Shape cube = sim::AddCube(host.document, layers.bg);
    // A selection set has dimension 0: a point belongs to it or not, without any number. It is the
    // smallest dimension the survey accepts.
    uint32_t set = host.document.AddVMap(LWVMAP_PICK, "Set", 0);
    host.document.SetPointValue(set, layers.bg, cube.points[0], {});
    EXPECT_EQ(RunCommand(), AFUNC_OK);
    EXPECT_TRUE(Errors().empty());
    // The selected target and the six faces of one cube copy.
    EXPECT_EQ(host.document.layer(layers.fg).polygonCount(), 1u + 6u);
    // The edges of the count test itself: 0 and 2147483646 are the smallest and largest usable
    // counts.
    EXPECT_TRUE(VMapCountUsable(2147483646));
    EXPECT_FALSE(VMapCountUsable(2147483647));
    EXPECT_FALSE(VMapCountUsable(-1));
    EXPECT_TRUE(VMapCountUsable(0));
}

}  // namespace
