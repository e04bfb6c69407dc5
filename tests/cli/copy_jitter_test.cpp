// --jitter-rotate, --jitter-scale and --seed: every copy keeps its +Y on its
// target's normal and its origin on the centroid, is turned within ±DEG and
// scaled within 1 ± F, its normals turned with it; the same seed gives the
// same bytes on 1, 2 and 8 threads, another seed other copies.
#include <gtest/gtest.h>

#include <cmath>

#include "cli/copy_jitter.h"
#include "formats/lwo/lwo_object.h"
#include "sim/document/document.h"
#include "testkit/mesh_files.h"
#include "tests/cli/in_process_tool.h"
#include "tests/cli/tool_fixture.h"

namespace {

using V = sim::Vec3;

V Sub(const V &a, const V &b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double Dot(const V &a, const V &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Length(const V &a) { return std::sqrt(Dot(a, a)); }
V Cross(const V &a, const V &b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
V Unit(const V &a) {
    const double l = Length(a);
    return {a[0] / l, a[1] / l, a[2] / l};
}

// Targets facing every way: a 4 x 4 grid facing up, a tilted quad, one facing down, one facing +X.
std::string Foreground() {
    // QuadGrid(4, 1.0) gives 25 points and 16 quads, so the first added face starts at OBJ index
    // 26. A change of the grid size moves the indices in the f lines below and both constants
    // after this function.
    std::string text = tooltest::QuadGrid(4, 1.0);
    // The order of the corners sets which way a face looks. Here the first edge (0, 1, 2) crossed
    // with (2, 1, 0) gives (-2, 4, -2), a normal along no axis.
    text += "v 0 5 0\nv 0 6 2\nv 2 7 2\nv 2 6 0\nf 26 27 28 29\n";
    text += "v 0 -3 0\nv 1 -3 0\nv 1 -3 1\nv 0 -3 1\nf 30 31 32 33\n";
    text += "v 9 0 0\nv 9 1 0\nv 9 1 1\nv 9 0 1\nf 34 35 36 37\n";
    return text;
}
// 16 grid quads and 3 single ones make 19 targets; 25 grid points and 3 times 4 make 37. In a
// result the foreground's points come first, then 4 for each copy, so copy t starts at point 37 +
// 4 * t.
constexpr uint32_t kTargets = 19, kTargetPoints = 37;

// The origin, +X, +Y and +Z of the background, which each copy carries.
const char kBackgroundObj[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nvt 0 0\nf 1/1 2/1 3/1\nf 1/1 3/1 4/1\n";

// Both inputs are written anew for each test. The base SetUp is called by hand because this one
// overrides it, and it comes before the first Write.
struct CopyJitterTest : tooltest::ToolFolders {
    void SetUp() override {
        ToolFolders::SetUp();
        Write("fg.obj", Foreground());
        Write("bg.obj", kBackgroundObj);
    }
    // The result's points after an in-process run.
    std::vector<V> Points(const std::vector<std::string> &more) {
        // Full paths are given because the tool runs inside the test's own process. The caller's
        // options are appended, so Points({}) is the run without jitter that the others are
        // measured against.
        std::vector<std::string> args = {"apply",
                                         "--fg",
                                         (work / "fg.obj").string(),
                                         "--bg",
                                         (work / "bg.obj").string(),
                                         "-o",
                                         (work / "out.obj").string(),
                                         "-q"};
        args.insert(args.end(), more.begin(), more.end());
        const tooltest::ToolRun run = tooltest::RunInProcess(args);
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which does not
        // compile in a function that returns one.
        EXPECT_EQ(run.status, 0) << run.err;
        sim::Document document;
        // The result is read into a fresh document, so the layer holds the file's points alone and
        // an index p is the point's place in the file.
        const uint32_t layer = document.AddLayer(sim::LayerRole::Foreground);
        tool::ObjInfo info;
        std::string error;
        EXPECT_TRUE(tool::ReadObj((work / "out.obj").string(), document, layer, info, error)) << error;
        std::vector<V> points;
        for (uint32_t p = 0; p < document.layer(layer).pointCount(); ++p)
            points.push_back(document.layer(layer).position(p));
        return points;
    }
};

// Two runs on the same inputs are compared point by point. The plain run supplies each copy's
// anchor and axes, and the jittered one must differ from it only by a turn about the normal and a
// uniform scale.
TEST_F(CopyJitterTest, EachCopyKeepsItsUpOnTheNormalAndIsTurnedAndScaledWithinTheBounds) {
    const double degrees = 40, fraction = 0.3;
    const std::vector<V> plain = Points({});
    const std::vector<V> jittered = Points({"--jitter-rotate", "40", "--jitter-scale", "0.3", "--seed", "12345"});
    // 37 + 4 * 19 = 113 points. These are fatal checks since the loop indexes both vectors up to
    // the last copy.
    ASSERT_EQ(plain.size(), kTargetPoints + 4 * kTargets);
    ASSERT_EQ(jittered.size(), plain.size());
    // The starting values lie outside the allowed 0.7 to 1.3, so the first copy replaces both
    // scales.
    double widestTurn = 0, leastScale = 2, greatestScale = 0;
    for (uint32_t t = 0; t < kTargets; ++t) {
        SCOPED_TRACE("copy " + std::to_string(t));
        const size_t first = kTargetPoints + 4 * t;
        // The background's first point is its origin, so the copy's first point is where it was
        // anchored.
        const V anchor = plain[first];
        // The unjittered copy's axes: its +Y is the target's normal.
        const V x = Sub(plain[first + 1], anchor), normal = Sub(plain[first + 2], anchor);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(jittered[first][k], anchor[k], 1e-12) << "the anchor stays";
        const V up = Sub(jittered[first + 2], anchor), turnedX = Sub(jittered[first + 1], anchor);
        // The cross product of parallel vectors is zero whatever their lengths, so the scale does
        // not disturb this check. It is zero for opposite vectors too, which is why the sign of
        // the dot product is tested next.
        EXPECT_LT(Length(Cross(up, normal)), 1e-12) << "+Y stays on the normal";
        EXPECT_GT(Dot(up, normal), 0);
        // The background's +Y point is one unit from the origin, so the length of the copy's arm
        // is the scale itself.
        const double scale = Length(up);
        EXPECT_NEAR(Length(turnedX), scale, 1e-12) << "a uniform scale";
        EXPECT_NEAR(Dot(turnedX, normal), 0, 1e-12) << "+X turns about the normal";
        // Only directions are compared. At scale 1.3 the +Z arm is 1.3 long while the product of
        // the other two is 1.69, so a plain difference would not be zero.
        EXPECT_NEAR(Length(Cross(Sub(jittered[first + 3], anchor), Cross(turnedX, up))), 0, 1e-12)
            << "+Z follows +X and +Y";
        leastScale = std::min(leastScale, scale), greatestScale = std::max(greatestScale, scale);
        // Rounding can lift the dot product of two unit vectors just above 1, where acos gives
        // NaN, hence the min. acos(-1) is pi. The angle comes out unsigned, so turns of -30 and
        // +30 both count as 30.
        const double turn = std::acos(std::min(1.0, Dot(Unit(turnedX), Unit(x)))) * 180 / std::acos(-1.0);
        EXPECT_LE(turn, degrees + 1e-9);
        widestTurn = std::max(widestTurn, turn);
    }
    // The scale has to stay in 0.7 to 1.3 for every copy, which the extremes gathered above show
    // at once.
    EXPECT_GE(leastScale, 1 - fraction);
    EXPECT_LE(greatestScale, 1 + fraction);
    // The draws spread over the bounds rather than sitting at one value.
    EXPECT_GT(widestTurn, degrees / 2);
    // With a fraction of 0.3 some copy must be smaller than 0.9 and, below, some copy larger than
    // 1.1. The fixed seed makes the outcome the same on each run.
    EXPECT_LT(leastScale, 1 - fraction / 3);
    EXPECT_GT(greatestScale, 1 + fraction / 3);
}

TEST_F(CopyJitterTest, TheSameSeedGivesTheSameBytesOnAnyThreadCountAndAnotherSeedOthers) {
    // An LWO2 background with a normal per point, written as LWO2 (whose writer runs on the threads) and OBJ.
    sim::Document document;
    const uint32_t layer = document.AddLayer(sim::LayerRole::None);
    tool::ObjInfo info;
    std::string error, bytes;
    ASSERT_TRUE(tool::ReadObj((work / "bg.obj").string(), document, layer, info, error)) << error;
    const uint32_t normals = document.AddVMap(LWVMAP_NORM, "Normals", 3);
    // The normal (0.6, 0, -0.8) has unit length and lies along no axis, so turning it changes its
    // components and the written bytes depend on the draws.
    for (uint32_t p = 0; p < 4; ++p) document.SetPointValue(normals, layer, p, {0.6f, 0.0f, -0.8f});
    ASSERT_TRUE(tool::FormatLwo(document, tool::SingleLayerObject(layer), bytes, error)) << error;
    Write("bg.lwo", bytes);
    // Each call starts the tool as a process of its own, with the thread count in its environment,
    // and returns the bytes of the file it wrote.
    auto run = [&](const std::string &out, const std::string &threads, const std::string &seed) {
        tooltest::ToolProcess::Setup setup;
        setup.environment = {"QUORVANE_THREADS=" + threads};
        const tooltest::Finished finished =
            Run({"apply", "--fg", "fg.obj", "--bg", "bg.lwo", "-o", out, "--jitter-rotate", "35", "--jitter-scale",
                 "0.2", "--seed", seed, "-q"},
                setup);
        // Both parts are needed: a process ended by a signal has not exited, whatever its status
        // field holds.
        EXPECT_TRUE(finished.exited && finished.status == 0) << finished.Describe();
        return Read(out);
    };
    for (const char *format : {".lwo", ".obj"}) {
        SCOPED_TRACE(format);
        const std::string one = run(std::string("one") + format, "1", "7");
        // Two empty files would compare equal, so the reference must have content before the
        // others are held against it.
        ASSERT_FALSE(one.empty());
        EXPECT_EQ(run(std::string("two") + format, "2", "7"), one);
        EXPECT_EQ(run(std::string("eight") + format, "8", "7"), one);
        // This run uses 8 threads like the one before it, which matched the reference, so a
        // difference here comes from the seed.
        EXPECT_NE(run(std::string("other") + format, "8", "8"), one);
    }
}

TEST_F(CopyJitterTest, NormalsTurnWithTheCopy) {
    sim::Document document;
    const uint32_t layer = document.AddLayer(sim::LayerRole::None);
    tool::ObjInfo info;
    std::string error, bytes;
    ASSERT_TRUE(tool::ReadObj((work / "bg.obj").string(), document, layer, info, error)) << error;
    const uint32_t normals = document.AddVMap(LWVMAP_NORM, "Normals", 3);
    for (uint32_t p = 0; p < 4; ++p) document.SetPointValue(normals, layer, p, {1.0f, 0.0f, 0.0f});
    // Polygon 1 is the second triangle, on points 0, 2 and 3 counted from zero, so point 3 is one
    // of its corners. That corner gets +Z while the point's own value stays +X, and the two must
    // be turned separately.
    document.SetPolygonValue(normals, layer, 1, 3, {0.0f, 0.0f, 1.0f});
    ASSERT_TRUE(tool::FormatLwo(document, tool::SingleLayerObject(layer), bytes, error)) << error;
    Write("bg.lwo", bytes);
    // The positions come from a run on bg.obj and the normals from one on bg.lwo. Both take the
    // same options and seed, so their copies are turned alike; change one list and the other must
    // follow.
    const std::vector<V> points = Points({"--jitter-rotate", "90", "--jitter-scale", "0.5", "--seed", "3"});
    const tooltest::ToolRun run = tooltest::RunInProcess(
        {"apply", "--fg", (work / "fg.obj").string(), "--bg", (work / "bg.lwo").string(), "-o",
         (work / "out.lwo").string(), "-q", "--jitter-rotate", "90", "--jitter-scale", "0.5", "--seed", "3"});
    ASSERT_EQ(run.status, 0) << run.err;
    sim::Document result;
    tool::LwoObject object;
    ASSERT_TRUE(tool::ReadLwo((work / "out.lwo").string(), result, object, error)) << error;
    const uint32_t copies = object.layers.at(0).documentLayer;
    const int map = result.FindVMap(LWVMAP_NORM, "Normals");
    // Checked before the casts to uint32_t below, which would turn a negative result into a huge
    // index.
    ASSERT_GE(map, 0);
    for (uint32_t t = 0; t < kTargets; ++t) {
        SCOPED_TRACE("copy " + std::to_string(t));
        const uint32_t first = kTargetPoints + 4 * t;
        // +X and +Z of the jittered copy, as unit vectors: where its normals of (1, 0, 0) and (0, 0, 1) point.
        const V x = Unit(Sub(points[first + 1], points[first])), z = Unit(Sub(points[first + 3], points[first]));
        // Map values are floats, hence the 1e-6 here against 1e-12 for positions. The axes were
        // brought to unit length because a copy may be scaled by 0.5 to 1.5 while its normals must
        // stay at length 1.
        float value[3];
        for (uint32_t p = 0; p < 4; ++p) {
            ASSERT_TRUE(result.GetPointValue(uint32_t(map), copies, first + p, value));
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(value[k], x[k], 1e-6) << "point " << p;
        }
        // The 16 + 3 foreground polygons come first, then two triangles for each copy, and + 1
        // picks the second. Copy 0 gives polygon 20 and copy 18 gives 56, the last one.
        ASSERT_TRUE(result.GetPolygonValue(uint32_t(map), copies, 16 + 3 + 2 * t + 1, first + 3, value));
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(value[k], z[k], 1e-6) << "per polygon";
    }
}

TEST_F(CopyJitterTest, CopiesThatCannotBeToldApartAreRefusedNotJitteredByAnotherPolygonsDraws) {
    // The host answers no normal for polygon 3, which has one: copy 3 belongs to polygon 4, but the document cannot say so.
    tool::RunHooks hooks;
    // Set before the command runs, the fault leaves one target without a copy. Every later copy
    // then sits one place earlier than its polygon, so counting along would hand it the wrong
    // draws.
    hooks.prepare = [](sim::Host &host) { host.faults.polyNormalMissing.insert({0, 3}); };
    const std::string out = (work / "out.obj").string();
    const tooltest::ToolRun run =
        tooltest::RunInProcess({"apply", "--fg", (work / "fg.obj").string(), "--bg", (work / "bg.obj").string(), "-o",
                                out, "--jitter-rotate", "10"},
                               hooks);
    EXPECT_EQ(run.status, 2);
    // The message must hold both counts, 19 targets and 18 copies, since their difference is what
    // the refusal rests on.
    EXPECT_NE(run.err.find("quorvane: --jitter-rotate, --jitter-scale: 19 selected polygons can take a copy, but the "
                           "command made 18; nothing written\n"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(JitterDraw, DrawsSpreadEvenlyOverTheirRangeAndDependOnEveryKey) {
    size_t bins[10] = {};
    // 5000 polygons with 2 draws each give 10,000 values, about 1000 for each of the ten bins.
    for (uint32_t polygon = 0; polygon < 5000; ++polygon)
        for (uint32_t draw = 0; draw < 2; ++draw) {
            const double u = tool::JitterDraw(42, polygon, draw);
            // The range is half open and the check is fatal because the value picks an array index
            // next: -1 goes to bin 0 and 0.5 to bin 7.
            ASSERT_TRUE(u >= -1 && u < 1) << u;
            ++bins[size_t((u + 1) * 5)];
        }
    for (size_t bin : bins) EXPECT_TRUE(bin > 900 && bin < 1100) << bin;
    // One draw is the reference; the same keys must repeat it exactly, and then seed, polygon and
    // draw number are changed one at a time.
    const double draw = tool::JitterDraw(42, 7, 0);
    EXPECT_EQ(tool::JitterDraw(42, 7, 0), draw);
    EXPECT_NE(tool::JitterDraw(43, 7, 0), draw);
    EXPECT_NE(tool::JitterDraw(42, 8, 0), draw);
    EXPECT_NE(tool::JitterDraw(42, 7, 1), draw);
}

}  // namespace
