// The command end to end in the simulated host: where the copies land, what
// they carry, every failure and cancel path, and the monitor.
#include <cmath>
#include <deque>
#include <functional>
#include <limits>

#include "clone/point_map.h"
#include "clone/polygon_copy.h"
#include "sim/document/geometry.h"
#include "tests/clone/command_fixture.h"

using sim::Op;
using sim::Vec3;

namespace {

// These three helpers take nothing from the clone module, so a mistake in its placement cannot
// also be in the expected positions.
Vec3 Add(Vec3 a, Vec3 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 Scale(Vec3 a, double k) { return {a[0] * k, a[1] * k, a[2] * k}; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }

// Where the placement rule puts background point p on a polygon with unit
// normal n and centroid c, worked out from the rule itself: +Y onto n, +X
// onto the unit vector along (world +Y) × n, +Z completing the frame.
Vec3 PlaceByRule(Vec3 n, Vec3 c, Vec3 p) {
    // The unturned frame stands for a normal straight up, where the cross product with world +Y is
    // zero and gives no heading.
    Vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    // Straight down has no heading either, so the rule fixes a half turn about X: y and z change
    // sign and x stays.
    if (n[1] < -0.99999999999999) {
        y = {0, -1, 0};
        z = {0, 0, -1};
    } else if (n[1] <= 0.99999999999999) {
        // This gives (nz, 0, -nx), which is always level. For n = (1, 0, 0) x becomes (0, 0, -1),
        // y is n and z comes out as (0, -1, 0).
        Vec3 across = Cross({0, 1, 0}, n);
        // The length is taken from the two parts themselves. Taking it from 1 - ny² would lose its
        // digits near straight up or down, where that difference is almost 0.
        x = Scale(across, 1 / std::sqrt(across[0] * across[0] + across[2] * across[2]));
        y = n;
        // x × y in this order keeps the frame right-handed; the other order would mirror the copy.
        z = Cross(x, y);
    }
    // The point's coordinates are used as lengths along the three axes, and the result is moved to
    // the centroid.
    return Add(c, Add(Scale(x, p[0]), Add(Scale(y, p[1]), Scale(z, p[2]))));
}

// The plain mean of the listed corners, so a point listed twice weighs twice. The polygon must
// have at least one corner, since the sum is divided by their number.
Vec3 Centroid(const sim::Layer &layer, uint32_t polygon) {
    Vec3 sum{0, 0, 0};
    auto corners = layer.CornerList(polygon);
    for (uint32_t point : corners) sum = Add(sum, layer.position(point));
    return Scale(sum, 1.0 / double(corners.size()));
}

// The map's value for a point of the layer, or {-999} when it holds none.
std::vector<float> PointValue(const sim::Document &document, LWID type, const char *map, uint32_t layer,
                              uint32_t point) {
    // The map must exist: the result is used as an index without a test.
    const uint32_t index = uint32_t(document.FindVMap(type, map));
    // A map of dimension 0 gives an empty list, which lets a caller tell a member of a selection
    // set, {}, from a point outside it, {-999}.
    std::vector<float> value(size_t(std::max(document.vmaps()[index].dim, 0)));
    if (!document.GetPointValue(index, layer, point, value.data())) return {-999};
    return value;
}

// Gives only the value kept for this corner of this polygon. A corner without one gives {-999}
// even if its point has a value in the same map.
std::vector<float> CornerValue(const sim::Document &document, LWID type, const char *map, uint32_t layer,
                               uint32_t polygon, uint32_t point) {
    const uint32_t index = uint32_t(document.FindVMap(type, map));
    std::vector<float> value(size_t(std::max(document.vmaps()[index].dim, 0)));
    if (!document.GetPolygonValue(index, layer, polygon, point, value.data())) return {-999};
    return value;
}

TEST_F(CommandTest, CopiesLandWhereThePlacementRuleSays) {
    // Targets facing +Y, −Y, +X, −Z and a tilted one, each away from the origin.
    std::vector<std::vector<Vec3>> faces = {
        {{5, 0, 0}, {5, 0, 1}, {6, 0, 1}, {6, 0, 0}}, {{0, 2, 0}, {1, 2, 0}, {1, 2, 1}, {0, 2, 1}},
        {{2, 0, 0}, {2, 1, 0}, {2, 1, 1}, {2, 0, 1}}, {{0, 0, 3}, {0, 1, 3}, {1, 1, 3}, {1, 0, 3}},
        {{-3, 0, 0}, {-3, 1, 1}, {-2, 0.5, 0}},
    };
    for (const auto &face : faces) sim::SelectAll(host.document, sim::AddFace(host.document, layers.fg, face));
    sim::Shape cube = sim::AddCube(host.document, layers.bg, 1.0, {0.25, 0.5, -0.125});
    sim::AddPlanarUVs(host.document, cube);
    // Taken before the run, because the copies' points are added after the existing ones and are
    // found from this index on.
    const uint32_t firstNew = host.document.layer(layers.fg).pointCount();

    ASSERT_EQ(RunCommand(), AFUNC_OK);
    EXPECT_TRUE(Errors().empty());
    const sim::Layer &fg = host.document.layer(layers.fg), &bg = host.document.layer(layers.bg);
    // Five targets with eight cube points each make 40 new points.
    ASSERT_EQ(fg.pointCount(), firstNew + faces.size() * 8);
    for (uint32_t t = 0; t < faces.size(); ++t) {
        Vec3 normal;
        // The expected normal is worked out from the target's corners in the document, not taken
        // from what the command was told.
        ASSERT_TRUE(sim::NewellNormal(host.document, {layers.fg, t}, normal));
        for (uint32_t k = 0; k < 8; ++k) {
            // Copies follow one another in target order with eight points each, so point 3 of
            // target 2 is firstNew + 19.
            Vec3 expected = PlaceByRule(normal, Centroid(fg, t), bg.position(cube.points[k]));
            const Vec3 &got = fg.position(firstNew + t * 8 + k);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[size_t(i)], expected[size_t(i)], 1e-12) << "target " << t;
        }
        // The image of +X (cube points 0 and 1 differ in x alone) stays level.
        EXPECT_NEAR(fg.position(firstNew + t * 8 + 1)[1], fg.position(firstNew + t * 8)[1], 1e-15);
    }
    // Each target stays and gains the six faces of its cube: 5 × 7 = 35.
    EXPECT_EQ(fg.polygonCount(), faces.size() * 7);
    EXPECT_EQ(host.edits().back().result, EDERR_NONE);
}

TEST_F(CommandTest, CopiesCarryMapsSurfacesTypesAndPointOrder) {
    // There is one target only, so the indices of its copy follow directly after the grid's points
    // and polygons.
    sim::Shape target = sim::AddGrid(host.document, layers.fg, 1, 1, 4.0);
    sim::SelectAll(host.document, target);
    sim::Document &doc = host.document;
    std::vector<uint32_t> p;
    for (Vec3 v : std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}})
        p.push_back(doc.AddPoint(layers.bg, v));
    // The two polygons differ in surface and type and share p[1] and p[2], so a property or a
    // corner value given to the wrong copy shows.
    uint32_t quad = doc.AddPolygon(layers.bg, {p[0], p[1], p[2], p[3]}, "Moss", LWPOLTYPE_SUBD);
    doc.AddPolygon(layers.bg, {p[1], p[4], p[4], p[2]}, "Rock", LWPOLTYPE_CURV);  // uses p[4] twice
    uint32_t uv = doc.AddVMap(LWVMAP_TXUV, "UV", 2);
    for (uint32_t i = 0; i < 5; ++i) doc.SetPointValue(uv, layers.bg, p[i], {float(i), 0.5f});
    doc.SetPolygonValue(uv, layers.bg, quad, p[2], {0.9f, 0.1f});  // a seam at one corner
    doc.SetPointValue(doc.AddVMap(LWVMAP_WGHT, "Weight", 1), layers.bg, p[1], {0.25f});
    doc.SetPointValue(doc.AddVMap(LWVMAP_PICK, "Set", 0), layers.bg, p[4], {});
    // A reference, so after the run it shows the layer with the copies in it.
    const sim::Layer &fg = doc.layer(layers.fg);
    const uint32_t firstNew = fg.pointCount();
    const uint32_t firstNewPolygon = fg.polygonCount();

    ASSERT_EQ(RunCommand(), AFUNC_OK);
    EXPECT_TRUE(Errors().empty());
    ASSERT_EQ(fg.polygonCount(), firstNewPolygon + 2);
    // New polygons come in the order of the background scan, the quad first.
    const uint32_t newQuad = firstNewPolygon, newTwice = firstNewPolygon + 1;
    EXPECT_EQ(fg.type(newQuad), LWPOLTYPE_SUBD);
    EXPECT_EQ(doc.SurfaceOf(layers.fg, newQuad), "Moss");
    EXPECT_EQ(fg.type(newTwice), LWPOLTYPE_CURV);
    EXPECT_EQ(doc.SurfaceOf(layers.fg, newTwice), "Rock");
    auto newPoint = [&](uint32_t k) { return firstNew + k; };  // in background scan order
    EXPECT_EQ(fg.CornerList(newQuad), (std::vector<uint32_t>{newPoint(0), newPoint(1), newPoint(2), newPoint(3)}));
    EXPECT_EQ(fg.CornerList(newTwice), (std::vector<uint32_t>{newPoint(1), newPoint(4), newPoint(4), newPoint(2)}));
    const uint32_t into = layers.fg;
    for (uint32_t k = 0; k < 5; ++k)
        EXPECT_EQ(PointValue(doc, LWVMAP_TXUV, "UV", into, newPoint(k)), (std::vector<float>{float(k), 0.5f}));
    // The seam value moves with its own corner of the quad's copy, beside the point value that the
    // loop above has checked.
    EXPECT_EQ(CornerValue(doc, LWVMAP_TXUV, "UV", into, newQuad, newPoint(2)), (std::vector<float>{0.9f, 0.1f}));
    // A corner without a value of its own must not be given the point's value, or the copy would
    // have seams that its source lacks.
    EXPECT_EQ(CornerValue(doc, LWVMAP_TXUV, "UV", into, newQuad, newPoint(1)), (std::vector<float>{-999}));
    // The second polygon uses the same point, but the seam belongs to the quad alone.
    EXPECT_EQ(CornerValue(doc, LWVMAP_TXUV, "UV", into, newTwice, newPoint(2)), (std::vector<float>{-999}));
    EXPECT_EQ(PointValue(doc, LWVMAP_WGHT, "Weight", into, newPoint(1)), (std::vector<float>{0.25f}));
    // A point outside the map stays outside: a weight of 0 would be a different thing from no
    // weight.
    EXPECT_EQ(PointValue(doc, LWVMAP_WGHT, "Weight", into, newPoint(0)), (std::vector<float>{-999}));
    // Membership of a set has no numbers, so {} means in the set and {-999}, on the next point,
    // not in it.
    EXPECT_EQ(PointValue(doc, LWVMAP_PICK, "Set", into, newPoint(4)), (std::vector<float>{}));
    EXPECT_EQ(PointValue(doc, LWVMAP_PICK, "Set", into, newPoint(3)), (std::vector<float>{-999}));
}

TEST_F(CommandTest, ATargetListedTwiceGetsTwoIdenticalCopies) {
    sim::Shape target = sim::AddFace(host.document, layers.fg, {{0, 0, 0}, {0, 1, 1}, {1, 0, 0}});
    sim::SelectAll(host.document, target);
    sim::Shape cube = sim::AddCube(host.document, layers.bg);
    sim::AddPlanarUVs(host.document, cube);
    // One real polygon is delivered twice by both scans. Lengthening the collection alone would
    // give more targets than were counted, which the collectionOverflow row shows to be an error.
    host.faults.scanLengths = {{{sim::Op::PolyScan, 1, 1}, 2},
                               {{sim::Op::PolyScan, 3, 1}, 2}};  // survey and collection both see it twice
    const sim::Layer &fg = host.document.layer(layers.fg);
    const uint32_t firstNew = fg.pointCount();

    ASSERT_EQ(RunCommand(), AFUNC_OK);
    EXPECT_TRUE(Errors().empty());
    ASSERT_EQ(fg.pointCount(), firstNew + 16);
    // Compared exactly, not nearly: both copies come from the same target and the same arithmetic.
    for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(fg.position(firstNew + k), fg.position(firstNew + 8 + k));
    // The single target and two copies of six faces.
    EXPECT_EQ(fg.polygonCount(), 1u + 12u);
}

TEST(CloneOrder, CopiesFollowTheBuildScanWhateverTheHandleOrder) {
    // The schemes change the order of the handle values while the scan order stays. The point map
    // is sorted by handle, so sorting must not leak into the order of the copies.
    for (sim::HandleScheme scheme : {sim::HandleScheme::Ascending, sim::HandleScheme::Descending,
                                     sim::HandleScheme::Mixed, sim::HandleScheme::Shuffled}) {
        sim::Host host({scheme, true});
        sim::TwoLayers layers = sim::MakeTwoLayers(host.document);
        sim::Shape grid = sim::AddGrid(host.document, layers.fg, 5, 1);
        // Leaving out polygon 1 shows that targets are taken by selection and not by a run of
        // neighbouring indices.
        for (uint32_t i : {0u, 2u, 3u, 4u}) host.document.SetSelected(layers.fg, grid.polygons[i], true);  // 1 is not
        sim::Shape cube = sim::AddCube(host.document, layers.bg, 0.5);
        sim::AddPlanarUVs(host.document, cube);
        const sim::Layer &fg = host.document.layer(layers.fg);
        const uint32_t firstNew = fg.pointCount();

        ASSERT_EQ(host.Activate(CloneActivate), AFUNC_OK);
        ASSERT_EQ(fg.pointCount(), firstNew + 4 * 8);
        std::vector<double> centres;
        // Point 0 of a cube of side 0.5 lies 0.25 below its centre in x, so adding 0.25 gives the
        // middle of the target cell: 0.5 for cell 0, then 2.5 for cell 2.
        for (uint32_t t = 0; t < 4; ++t) centres.push_back(fg.position(firstNew + t * 8)[0] + 0.25);
        EXPECT_EQ(centres, (std::vector<double>{0.5, 2.5, 3.5, 4.5}));
        // This test makes its own host without the fixture, so it has to ask for breaches of the
        // host's rules itself.
        EXPECT_EQ(host.BreachReport(), "");
    }
}

TEST_F(CommandTest, ATriangleTiltedJustOffStraightDownIsPlacedRigidly) {
    // About 10 units wide, its unit normal 1.45e-7 rad from straight down:
    // where 1 − ny² keeps few digits. It once failed the run's heading test.
    sim::Shape target = sim::AddFace(host.document, layers.fg,
                                     {{-13.550977520922356, -19.003367917255495, -48.503841534159434},
                                      {-23.55097752092225, -19.003369971100668, -38.503841534159534},
                                      {-23.550977520922302, -19.003368948592268, -48.503841534159484}});
    sim::SelectAll(host.document, target);
    sim::Shape cube = sim::AddCube(host.document, layers.bg, 4.0, {1, 2, -3});
    sim::AddPlanarUVs(host.document, cube);
    const sim::Layer &fg = host.document.layer(layers.fg), &bg = host.document.layer(layers.bg);
    const uint32_t firstNew = fg.pointCount();

    ASSERT_EQ(RunCommand(), AFUNC_OK);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(host.edits().back().result, EDERR_NONE);
    ASSERT_EQ(fg.pointCount(), firstNew + 8);
    Vec3 normal;
    ASSERT_TRUE(sim::NewellNormal(host.document, {layers.fg, target.polygons[0]}, normal));
    // Makes sure that the corner coordinates still give the tilt meant here. At about 1.45e-7 rad
    // ny is some 1.05e-14 short of -1, just outside the 1e-14 within which PlaceByRule takes the
    // fixed half turn.
    ASSERT_LT(normal[1], -0.9999999999999);
    const Vec3 centroid = Centroid(fg, target.polygons[0]);
    auto distance = [](const Vec3 &a, const Vec3 &b) {
        return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
    };
    for (uint32_t i = 0; i < 8; ++i) {
        const Vec3 expected = PlaceByRule(normal, centroid, bg.position(cube.points[i]));
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(fg.position(firstNew + i)[size_t(k)], expected[size_t(k)], 1e-12);
        // The 28 pair distances test rigidity without relying on the placement rule: a frame whose
        // axes are not quite unit length or square would change them.
        for (uint32_t j = i + 1; j < 8; ++j)
            EXPECT_NEAR(distance(fg.position(firstNew + i), fg.position(firstNew + j)),
                        distance(bg.position(cube.points[i]), bg.position(cube.points[j])), 1e-12);
    }
}

TEST_F(CommandTest, DownwardNormalsUpToTheEndOfTheLengthBandPlaceTheHalfTurn) {
    // The host's normal is used as it comes, so a normal longer than 1 by up
    // to the length test's tolerance stretches the copy by as much, no more.
    for (double down : {-1.0, -1.00000000000005, -1.0000000000001}) {
        SCOPED_TRACE(down);
        // Each value gets a host and document of its own, so copies and faults do not add up over
        // the loop.
        CommandRig t;
        sim::Shape target = sim::AddFace(t.host.document, t.layers.fg, {{0, 2, 0}, {1, 2, 0}, {1, 2, 1}, {0, 2, 1}});
        sim::SelectAll(t.host.document, target);
        // The face itself looks straight down; the override changes only the length of the normal
        // the host reports.
        t.host.faults.polyNormalOverride = {{{target.layer, target.polygons[0]}, {0, down, 0}}};
        sim::Shape cube = sim::AddCube(t.host.document, t.layers.bg, 1.0, {0.25, 0.5, -0.125});
        sim::AddPlanarUVs(t.host.document, cube);
        const sim::Layer &fg = t.host.document.layer(t.layers.fg), &bg = t.host.document.layer(t.layers.bg);
        const uint32_t firstNew = fg.pointCount();

        ASSERT_EQ(t.RunCommand(), AFUNC_OK);
        EXPECT_TRUE(t.Errors().empty());
        EXPECT_EQ(t.host.edits().back().result, EDERR_NONE);
        ASSERT_EQ(fg.pointCount(), firstNew + 8);
        const Vec3 centroid = Centroid(fg, target.polygons[0]);
        for (uint32_t k = 0; k < 8; ++k) {
            const Vec3 &source = bg.position(cube.points[k]);
            // The expectation uses a length of exactly 1. The cube's coordinates are at most 1 in
            // size, so the longest normal moves a point by about 1e-13, well inside the tolerance.
            const Vec3 expected = PlaceByRule({0, -1, 0}, centroid, source);
            const Vec3 &got = fg.position(firstNew + k);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[size_t(i)], expected[size_t(i)], 1e-12) << "point " << k;
        }
        t.ExpectContractKept();
    }
}

// ---- Failures ----------------------------------------------------------------

// The simulated host with one broken promise: its pointInfo answers null for
// one chosen point. The command's edits are handed copies of the simulated
// ones with that one call replaced; everything else goes to the simulated host.
struct HostLosingAPoint {
    // These are static because the host's tables hold plain function pointers, which cannot carry
    // an object with them.
    static inline LWPntID lost = nullptr;
    static inline LWModCommand *real = nullptr;
    static inline EDPointInfo *(*realPointInfo)(EDStateRef, LWPntID) = nullptr;
    static inline std::deque<MeshEditOp> edits;  // stable addresses while the run lasts

    // Call it once the scene is built: it turns the element into the handle that the command will
    // ask about.
    static void Lose(sim::Host &host, sim::ElementRef point) { lost = host.PointHandle(point); }

    static EDPointInfo *PointInfo(EDStateRef state, LWPntID point) {
        return point == lost ? nullptr : realPointInfo(state, point);
    }
    static MeshEditOp *EditBegin(int pntBuf, int polBuf, EltOpSelect select) {
        MeshEditOp *edit = real->editBegin(pntBuf, polBuf, select);
        // A refused edit must still reach the command as null, so there is nothing to wrap.
        if (!edit) return nullptr;
        // Kept before the copy is changed, since PointInfo passes other points on to it.
        realPointInfo = edit->pointInfo;
        // The command gets the address of this copy. A deque keeps the addresses of its elements
        // when more are added at the end, where a vector could move them.
        edits.push_back(*edit);
        edits.back().pointInfo = PointInfo;
        return &edits.back();
    }
    static int Activate(int version, GlobalFunc *global, void *local, void *serverData) {
        real = static_cast<LWModCommand *>(local);
        // The table is copied, so the host's own keeps its editBegin. The copy is local and lasts
        // until CloneActivate returns.
        LWModCommand wrapped = *real;
        wrapped.editBegin = EditBegin;
        const int result = CloneActivate(version, global, &wrapped, serverData);
        // The run is over, so no one holds the addresses any more. Clearing both members keeps
        // this run's lost point from a later run.
        edits.clear();
        lost = nullptr;
        return result;
    }
};

struct FailureCase {
    const char *name;
    std::function<void(sim::Host &)> fault;
    std::vector<std::string> errors;
    int closingEdit;  // which edit the last done closed: 3 collection, 4 build
    EDError closedWith;
    int result;
    // Rows leave this out unless the host itself must be wrapped, as for the lost corner.
    ActivateFunc *activate = CloneActivate;
};
void PrintTo(const FailureCase &c, std::ostream *out) { *out << c.name; }

// Two selected targets; a cube with UVs and one seam value in the background.
// Counting calls: the survey asks numVMaps and vmapDim once and each point
// once more; the first point pass is scan 7 and its polygon pass scan 8.
void FailureScene(CommandRig &t) {
    // Two targets of one cell each; the cube adds 8 points and 6 polygons to every copy.
    sim::Shape grid = sim::AddGrid(t.host.document, t.layers.fg, 2, 1);
    sim::SelectAll(t.host.document, grid);
    sim::Shape cube = sim::AddCube(t.host.document, t.layers.bg);
    uint32_t uv = sim::AddPlanarUVs(t.host.document, cube);
    uint32_t corner = t.host.document.layer(t.layers.bg).corner(cube.polygons[0], 0);
    // The single corner value in the scene, so the first write of a corner value in a run is known
    // to be this one.
    t.host.document.SetPolygonValue(uv, t.layers.bg, cube.polygons[0], corner, {0.5f, 0.5f});
}

// The n-th target polygon of the failure scene.
sim::ElementRef Target(const sim::Host &host, uint32_t n) {
    // The grid is the first thing put on the foreground, so its polygon indices are also the
    // target numbers.
    return {uint32_t(host.document.FirstLayer(sim::LayerRole::Foreground)), n};
}

// A corner that only the second target has (its third).
sim::ElementRef SecondTargetCorner(const sim::Host &host) {
    // The first target does not use this corner, so it is copied in full before the lost point
    // matters.
    const sim::ElementRef target = Target(host, 1);
    return {target.layer, host.document.layer(target.layer).corner(target.index, 2)};
}

auto Answer(uint64_t call, int value) {
    // Replaces one answer and lets the others through. For numVMaps call 1 is the survey, 2 to 9
    // are the eight points of the first copy and 10 to 15 its polygons, so 10 is the first polygon
    // and 11 the second.
    return [call, value](uint64_t n, int real) { return n == call ? value : real; };
}
auto DimAnswer(uint64_t from, int value) {
    // Replaces each answer from one call on. The survey's call 1 stays real, so the buffer is
    // sized for 2 values; from call 2 the points, or from call 10 the polygons, claim 5.
    return [from, value](uint64_t n, int, int real) { return n >= from ? value : real; };
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// clang-format off: one case a row
const FailureCase kFailures[] = {
    {"collectionEditNull",
     [](sim::Host &h) {
         // The third editBegin opens the collection. Both survey edits are closed by then, so the
         // last done is that of edit 2.
         h.faults.nullAnswers = {{sim::Op::EditBegin, 0, 3}};
     },
     {},
     2,
     EDERR_NONE,
     AFUNC_BADLOCAL},
    {"collectionOverflow",
     [](sim::Host &h) {
         // The survey counted two targets and the collection delivers three: the third has no
         // place in the array and is refused, not written past its end.
         h.faults.scanLengths = {{{sim::Op::PolyScan, 3, 1}, 3}};
     },
     {"Unknown.(DebugCode->001)"},
     3,
     EDERR_BADARGS,
     AFUNC_OK},
    {"collectionScanError",
     [](sim::Host &h) {
         // An error of the host is passed on as its own code and gets no message, unlike the
         // overflow above.
         h.faults.scanErrors = {{{sim::Op::PolyScan, 3, 1}, 1, EDERR_NOMEMORY}};
     },
     {},
     3,
     EDERR_NOMEMORY,
     AFUNC_OK},
    {"buildEditNull",
     [](sim::Host &h) {
         // The fourth editBegin opens the build. The collection is closed without error, and
         // nothing has been added yet.
         h.faults.nullAnswers = {{sim::Op::EditBegin, 0, 4}};
     },
     {},
     3,
     EDERR_NONE,
     AFUNC_BADLOCAL},
    {"orientationRefused",
     [](sim::Host &h) {
         // A length of 2 is far outside the tolerance around 1 that the orientation accepts.
         h.faults.polyNormalOverride = {{Target(h, 0), {0, 2, 0}}};
     },
     {"Unknown.(DebugCode->002)"},
     4,
     EDERR_BADARGS,
     AFUNC_OK},
    {"normalNotANumber",
     [](sim::Host &h) {
         // A NaN compares false with either bound, so the length test must be one that a NaN
         // fails. The second target is used, so a finished first copy has to be dropped too.
         h.faults.polyNormalOverride = {{Target(h, 1), {kNaN, 1, 0}}};
     },
     {"Unknown.(DebugCode->002)"},
     4,
     EDERR_BADARGS,
     AFUNC_OK},
    {"cornerWithoutPointInfo",
     [](sim::Host &h) { HostLosingAPoint::Lose(h, SecondTargetCorner(h)); },
     {"Unknown.(DebugCode->002)"},
     4,
     EDERR_BADARGS,
     AFUNC_OK,
     HostLosingAPoint::Activate},
    {"addPointFails",
     [](sim::Host &h) {
         // The third addPoint of edit 4, with two points of the first copy already made.
         h.faults.nullAnswers = {{sim::Op::AddPoint, 4, 3}};
     },
     {"Unknown.(DebugCode->005)"},
     4,
     EDERR_BADARGS,
     AFUNC_OK},
    {"pointMapFull",
     [](sim::Host &h) {
         // The survey counted eight points, so the map has room for eight; a ninth from the scan
         // must be refused.
         h.faults.scanLengths = {{{sim::Op::PointScan, 4, 1}, 9}};
     },
     {"Unknown.(DebugCode->006)"},
     4,
     EDERR_BADARGS,
     AFUNC_OK},
    {"pointVMapCount",
     [](sim::Host &h) { h.faults.numVMapsAnswer = Answer(2, 2147483647); },
     {"So many vmaps cannot be treated."},
     4,
     EDERR_BADARGS,
     AFUNC_OK},
    {"pointValueTooWide",
     [](sim::Host &h) { h.faults.vmapDimAnswer = DimAnswer(2, 5); },
     {"Memory isn't enough for so many vmap's dims."},
     4,
     EDERR_BADARGS,
     AFUNC_OK},
    {"pointVSetFails",
     [](sim::Host &h) {
         h.faults.nullAnswers = {{sim::Op::PointVSet, 4, 1}};
     },
     {"(DebugCode->003)"},
     4,
     EDERR_BADARGS,
     AFUNC_OK},
    {"pointValueWriteFails",
     [](sim::Host &h) {
         // Each point has one UV value, so the fourth write belongs to the fourth point. The
         // host's code is not handed on: the edit closes with EDERR_BADARGS.
         h.faults.errorAnswers = {{{sim::Op::PntVMap, 4, 4}, EDERR_NOMEMORY}};
     },
     {"(DebugCode->004)"},
     4,
     EDERR_BADARGS,
     AFUNC_OK},
    {"pointScanHostError",
     [](sim::Host &h) {
         // A host error inside the build gives no message, and the edit is closed with
         // EDERR_BADARGS, not with the host's code as in the survey and the collection.
         h.faults.scanErrors = {{{sim::Op::PointScan, 4, 1}, 3, EDERR_NOMEMORY}};
     },
     {},
     4,
     EDERR_BADARGS,
     AFUNC_OK},
    {"cornerNotCopied",
     [](sim::Host &h) {
         // The eighth point is never copied, so a polygon that uses it finds no new point for that
         // corner.
         h.faults.scanLengths = {{{sim::Op::PointScan, 4, 1}, 7}};
     },
     {"(DebugCode->010)"},
     4,
     EDERR_BADARGS,
     AFUNC_OK},
    {"addPolyFails",
     [](sim::Host &h) {
         // The second addPoly: one polygon of the copy already exists and must go with the rest.
         h.faults.nullAnswers = {{sim::Op::AddPoly, 4, 2}};
     },
     {"(DebugCode->011)"},
     4,
     EDERR_BADARGS,
     AFUNC_OK},
    {"polygonVMapCount",
     [](sim::Host &h) { h.faults.numVMapsAnswer = Answer(10, 2147483647); },
     {"Can't use so many vmaps."},
     4,
     EDERR_BADARGS,
     AFUNC_OK},
    {"polygonVMapCountNegative",
     [](sim::Host &h) { h.faults.numVMapsAnswer = Answer(11, -3); },
     {"Can't use so many vmaps."},
     4,
     EDERR_BADARGS,
     AFUNC_OK},
    {"polygonValueTooWide",
     [](sim::Host &h) { h.faults.vmapDimAnswer = DimAnswer(10, 5); },
     {"The memory isn't enough for so many vmap's dims."},
     4,
     EDERR_BADARGS,
     AFUNC_OK},
    {"polygonVSetFails",
     [](sim::Host &h) {
         // The points of the first copy use up eight calls, so the ninth is the first one made for
         // a polygon.
         h.faults.nullAnswers = {{sim::Op::PointVSet, 4, 9}};
     },
     {"(DebugCode->007)"},
     4,
     EDERR_BADARGS,
     AFUNC_OK},
    {"cornerValueWriteFails",
     [](sim::Host &h) {
         // The scene has one corner value, so the first write of this kind is its seam.
         h.faults.errorAnswers = {{{sim::Op::PntVPMap, 4, 1}, EDERR_NOMEMORY}};
     },
     {"(DebugCode->008)"},
     4,
     EDERR_BADARGS,
     AFUNC_OK},
    {"polygonScanHostError",
     [](sim::Host &h) {
         // In edit 4 polygon scan 1 runs over the targets; scan 2, inside it, goes over the
         // background polygons for the first copy.
         h.faults.scanErrors = {{{sim::Op::PolyScan, 4, 2}, 2, EDERR_NOMEMORY}};
     },
     {},
     4,
     EDERR_BADARGS,
     AFUNC_OK},
    {"secondTargetFails",
     [](sim::Host &h) {
         // Eight calls make the first copy, so the twelfth is the fourth point of the second. The
         // complete first copy must not stay behind.
         h.faults.nullAnswers = {{sim::Op::AddPoint, 4, 12}};
     },
     {"Unknown.(DebugCode->005)"},
     4,
     EDERR_BADARGS,
     AFUNC_OK},
    {"cancelAtAPoint", [](sim::Host &h) { h.faults.cancelAtStep = 3; }, {}, 4, EDERR_BADARGS, AFUNC_OK},
    {"cancelAtAPolygon", [](sim::Host &h) { h.faults.cancelAtStep = 10; }, {}, 4, EDERR_BADARGS, AFUNC_OK},
};
// clang-format on

class Failures : public CommandTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(Failures, AreReportedOnceAndLoseNothing) {
    const FailureCase &c = GetParam();
    FailureScene(*this);
    // The fault is planned after the scene is built, because Target and Lose look up layers and
    // handles in the document.
    c.fault(host);
    EXPECT_EQ(RunCommand(LWMODCOMMAND_VERSION, c.activate), c.result);
    EXPECT_EQ(host.UnfiredFaults(), std::vector<std::string>{}) << "a planned fault never acted";
    EXPECT_EQ(Errors(), c.errors);
    EXPECT_TRUE(DocumentUnchanged()) << "a failed run must leave the document as it was";
    ASSERT_GE(host.edits().size(), size_t(c.closingEdit));
    // An equal count shows that no edit was opened after the one that failed; a refused editBegin
    // is not counted as an edit.
    EXPECT_EQ(host.edits().size(), size_t(c.closingEdit));
    EXPECT_EQ(host.edits().back().result, c.closedWith);
    if (!c.errors.empty()) {  // the message comes before its edit is closed
        EXPECT_LT(host.journal.IndexOf(Op::Error), host.journal.IndexOf(Op::Done, host.journal.Count(Op::Done) - 1));
    }
}

INSTANTIATE_TEST_SUITE_P(Clone, Failures, ::testing::ValuesIn(kFailures),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CommandTest, ATargetWithoutANormalGetsNoCopyAndNoMessage) {
    FailureScene(*this);
    host.faults.polyNormalMissing = {Target(host, 0)};
    const uint32_t firstNew = host.document.layer(layers.fg).pointCount();
    EXPECT_EQ(RunCommand(), AFUNC_OK);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(host.document.layer(layers.fg).pointCount(), firstNew + 8);  // the second target only
    EXPECT_EQ(host.edits().back().result, EDERR_NONE);
    EXPECT_EQ(host.monitors()[0].total, 28u);
    // The skipped target still counts in the total of 28, but its 14 elements are never stepped.
    EXPECT_EQ(host.monitors()[0].steps, 14u);  // short of the total
}

TEST_F(CommandTest, ACornerWithoutARecordAddsNothingForItsTarget) {
    FailureScene(*this);
    HostLosingAPoint::Lose(host, SecondTargetCorner(host));
    EXPECT_EQ(RunCommand(LWMODCOMMAND_VERSION, HostLosingAPoint::Activate), AFUNC_OK);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Unknown.(DebugCode->002)"}));
    const sim::Journal &j = host.journal;
    // Both normals were asked for, so the second target was reached and refused at its corner, not
    // skipped earlier.
    EXPECT_EQ(j.Count(Op::PolyNormal), 2u);
    EXPECT_EQ(j.Count(Op::AddPoint), 8u);  // the first target's copy, none for the second
    EXPECT_EQ(j.Count(Op::AddPoly), 6u);
    // Index 3 is the fourth edit, the build; closing it with an error drops the eight points and
    // six polygons already added.
    EXPECT_EQ(host.edits()[3].result, EDERR_BADARGS);
    EXPECT_TRUE(DocumentUnchanged());
}

class Cancel : public CommandTest, public ::testing::WithParamInterface<uint64_t> {};

TEST_P(Cancel, ClosesTheMonitorFirstAndCopiesNoLaterTarget) {
    FailureScene(*this);
    host.faults.cancelAtStep = GetParam();
    EXPECT_EQ(RunCommand(), AFUNC_OK);
    // Makes sure that the run ended by the planned cancel and not by something else that left the
    // document unchanged.
    EXPECT_EQ(host.firedFaults(), std::vector<std::string>{sim::DescribeCancel(GetParam())});
    const sim::Journal &j = host.journal;
    EXPECT_LT(j.IndexOf(Op::MonitorDone), j.IndexOf(Op::MonitorDestroy));
    // Index 3 is the fourth done. The monitor must be gone before the build edit closes.
    EXPECT_LT(j.IndexOf(Op::MonitorDestroy), j.IndexOf(Op::Done, 3));  // before the build edit's done
    EXPECT_EQ(host.edits()[3].result, EDERR_BADARGS);
    EXPECT_EQ(j.Count(Op::PolyNormal), 1u);  // the second target was never reached
    // No step follows the one that answered with a cancel, so the count equals the step number.
    EXPECT_EQ(j.Count(Op::MonitorStep), GetParam());
    EXPECT_LE(j.Count(Op::AddPoint), 8u);
    EXPECT_TRUE(DocumentUnchanged());
}

// Step 3 is the third point of the first copy; step 10 its second polygon.
INSTANTIATE_TEST_SUITE_P(Clone, Cancel, ::testing::Values(3u, 10u));

TEST_F(CommandTest, MonitorCountsEveryElementOfEveryTarget) {
    FailureScene(*this);
    ASSERT_EQ(RunCommand(), AFUNC_OK);
    ASSERT_EQ(host.monitors().size(), 1u);
    const sim::MonitorRecord &monitor = host.monitors()[0];
    EXPECT_EQ(monitor.title, "Quorvane");
    EXPECT_EQ(monitor.caption, "Task...");
    // Six polygons and eight points for each of two targets: 28.
    EXPECT_EQ(monitor.total, (6u + 8u) * 2u);
    EXPECT_EQ(monitor.steps, monitor.total);
    EXPECT_TRUE(monitor.done && monitor.destroyed);
    // Polygon scans 0 to 2 belong to the survey, 3 to the collection and 4 to the targets of the
    // build, so 5 is the first to copy polygons. The monitor has its total before that.
    EXPECT_LT(host.journal.IndexOf(Op::MonitorInit), host.journal.IndexOf(Op::PolyScan, 5));
}

TEST_F(CommandTest, WithoutAMonitorTheSameGeometryIsBuilt) {
    FailureScene(*this);
    ASSERT_EQ(RunCommand(), AFUNC_OK);
    const std::string withMonitor = sim::DescribeDocument(host.document);

    CommandRig other;
    FailureScene(other);
    other.host.faults.monitorCreateNull = true;
    ASSERT_EQ(other.RunCommand(), AFUNC_OK);
    // The whole document is compared as text, so a difference in any described part shows, not
    // only in the counts.
    EXPECT_EQ(sim::DescribeDocument(other.host.document), withMonitor);
    // A null monitor must not be handed to the other monitor functions; the sum is zero only if
    // none of them was called.
    EXPECT_EQ(other.host.journal.Count(Op::MonitorInit) + other.host.journal.Count(Op::MonitorStep) +
                  other.host.journal.Count(Op::MonitorDestroy),
              0u);
    other.ExpectContractKept();
}

TEST_F(CommandTest, MonitorTotalWrapsModuloTwoToThe32) {
    FailureScene(*this);
    // The survey counts 65536 targets and 65536 background polygons (cycled);
    // the collection then finds the real two.
    host.faults.scanLengths = {{{sim::Op::PolyScan, 1, 1}, 65536}, {{sim::Op::PolyScan, 2, 1}, 65536}};
    ASSERT_EQ(RunCommand(), AFUNC_OK);
    ASSERT_EQ(host.monitors().size(), 1u);
    // The sum is (65536 + 8) × 65536 = 4294967296 + 524288, and the first part falls away in 32
    // bits. Only the progress total is affected: the run still ends with AFUNC_OK.
    EXPECT_EQ(host.monitors()[0].total, uint32_t((65536ull + 8) * 65536ull));
    EXPECT_EQ(host.monitors()[0].total, 524288u);
}

// ---- Where the workspace and the host disagree ---------------------------------

TEST_F(CommandTest, OnlyCollectedTargetsAreCloned) {
    FailureScene(*this);
    host.faults.scanLengths = {{{sim::Op::PolyScan, 3, 1}, 1}};  // the collection delivers one of the two counted
    const uint32_t firstNew = host.document.layer(layers.fg).pointCount();
    ASSERT_EQ(RunCommand(), AFUNC_OK);
    EXPECT_TRUE(Errors().empty());
    // Two places were counted but only one was filled. The empty one gets no copy and is not an
    // error.
    EXPECT_EQ(host.document.layer(layers.fg).pointCount(), firstNew + 8);
}

// The corner buffer is sized by the largest polygon the survey saw, here 4. The hexagon needs 6
// places and must be refused before its corners are written.
TEST_F(CommandTest, APolygonLargerThanSurveyedIsRefusedNotOverrun) {
    sim::SelectAll(host.document, sim::AddGrid(host.document, layers.fg, 1, 1));
    sim::Shape quad = sim::AddFace(host.document, layers.bg, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    sim::AddFace(host.document, layers.bg, {{0, 0, 1}, {1, 0, 1}, {2, 1, 1}, {1, 2, 1}, {0, 2, 1}, {-1, 1, 1}});
    // Without a map the run would already stop at the survey's dimension test.
    sim::AddPlanarUVs(host.document, quad);
    host.faults.scanLengths = {{{sim::Op::PolyScan, 2, 2}, 1}};  // the size survey sees the quad alone
    EXPECT_EQ(RunCommand(), AFUNC_OK);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Memory isn't enough for so many points."}));
    EXPECT_TRUE(DocumentUnchanged());
}

// The second row adds 1.7e308 and about 5e307, which is more than a double can hold, so the
// position becomes infinite and is refused when the point is added. In the third the sum of the
// corners overflows already, so the target is refused before any point.
TEST_F(CommandTest, NoValueThatIsNotFiniteReachesTheDocument) {
    struct Case {
        const char *name;
        Vec3 backgroundPoint;
        Vec3 targetOffset;
        std::vector<std::string> errors;
    } cases[] = {
        {"not a number in the background", {kNaN, 0, 0}, {0, 0, 0}, {"Unknown.(DebugCode->005)"}},
        {"overflow of the placed position", {1.7e308, 0, 0}, {5e307, 0, 0}, {"Unknown.(DebugCode->005)"}},
        {"centroid overflows", {0, 0, 0}, {1.7e308, 0, 0}, {"Unknown.(DebugCode->002)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CommandRig t;
        Vec3 o = c.targetOffset;
        sim::Shape target = sim::AddFace(t.host.document, t.layers.fg, {o, Add(o, {0, 0, 1}), Add(o, {1, 0, 0})});
        sim::SelectAll(t.host.document, target);
        // Huge points lose their area.
        t.host.faults.polyNormalOverride = {{{t.layers.fg, target.polygons[0]}, {0, 1, 0}}};
        // Only the third corner carries the odd value, so ordinary points come before it in the
        // scan and are dropped again with the edit.
        sim::Shape source = sim::AddFace(t.host.document, t.layers.bg, {{0, 0, 0}, {0, 1, 0}, c.backgroundPoint});
        sim::AddPlanarUVs(t.host.document, source);
        EXPECT_EQ(t.RunCommand(), AFUNC_OK);
        EXPECT_EQ(t.Errors(), c.errors);
        EXPECT_TRUE(t.DocumentUnchanged());
        t.ExpectContractKept();
    }
}

TEST_F(CommandTest, ATargetWithANormalButNoPointsGetsNoCopy) {
    FailureScene(*this);
    uint32_t empty = host.document.AddPolygon(layers.fg, {});
    host.document.SetSelected(layers.fg, empty, true);
    // The host would have no normal for a polygon without corners. Giving it one makes the missing
    // corners the only reason to skip it.
    host.faults.polyNormalOverride = {{{layers.fg, empty}, {0, 1, 0}}};
    const uint32_t firstNew = host.document.layer(layers.fg).pointCount();
    EXPECT_EQ(RunCommand(), AFUNC_OK);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(host.document.layer(layers.fg).pointCount(), firstNew + 2 * 8);
}

TEST_F(CommandTest, ValueWriteErrorsPassThroughTheCopyCallbacksUnchanged) {
    FailureScene(*this);
    host.faults.errorAnswers = {{{sim::Op::PntVMap, 0, 1}, EDERR_BADVMAP}, {{sim::Op::PntVPMap, 0, 1}, EDERR_NOMEMORY}};
    // The module's tables are bound by a run that stops at its first edit;
    // the callbacks are then called by hand.
    host.faults.nullAnswers = {{sim::Op::EditBegin, 0, 1}};
    // The run returns at the refused first edit, but by then it has taken the host's tables, which
    // the callbacks below use.
    ASSERT_EQ(RunCommand(), AFUNC_BADLOCAL);
    sim::Host::Binding binding(&host);

    // Sized like the cube by hand: one target, eight points, six polygons, UVs of two values and
    // faces of four corners.
    CloneJob job(1, 8, 6, 2, 4);
    job.edit = host.command()->editBegin(0, 0, OPSEL_GLOBAL);
    ASSERT_NE(job.edit, nullptr);
    // A cube point with a UV.
    EDPointInfo point = *job.edit->pointInfo(job.edit->state, host.PointHandle({layers.bg, 0}));
    // The callback returns the host's own code, although the command closes its edit with
    // EDERR_BADARGS for the same failure.
    EXPECT_EQ(CopyPoint(&job, &point), EDERR_BADVMAP);
    EXPECT_EQ(host.messages().back().text, "(DebugCode->004)");

    // A cube face, the one with the seam, whose corners all map to new
    // foreground points: the seam value's write fails. (The map's new points
    // must be of the foreground, where addPoly puts the copy.)
    job.fillCount = 0;
    for (uint32_t k = 0; k < 8; ++k) {
        double xyz[3] = {double(k), 0, 0};
        // The map's entries start at 1, so point k goes to k + 1, and fillCount must say how many
        // are in use.
        job.oldPoints[k + 1] = host.PointHandle({layers.bg, k});
        job.newPoints[k + 1] = job.edit->addPoint(job.edit->state, xyz);
        ASSERT_NE(job.newPoints[k + 1], nullptr);
        ++job.fillCount;
    }
    // The entries were put in by index, and the handle values need not rise in that order, so the
    // map is sorted before CopyPolygon uses it.
    SortPointMap(job);
    std::vector<LWPntID> corners;
    // The corners keep the polygon's own order, and as old handles they are what the map
    // translates.
    for (uint32_t p : host.document.layer(layers.bg).CornerList(0)) corners.push_back(host.PointHandle({layers.bg, p}));
    EDPolygonInfo polygon{host.PolygonHandle({layers.bg, 0}), 1, 0, 4, corners.data(), "Default", LWPOLTYPE_FACE};
    EXPECT_EQ(CopyPolygon(&job, &polygon), EDERR_NOMEMORY);
    EXPECT_EQ(host.messages().back().text, "(DebugCode->008)");
    // Closing with an error drops the points that were added by hand.
    job.edit->done(job.edit->state, EDERR_BADARGS, 0);
}

}  // namespace
