// The simulated host's own promises, the ones the command relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/document/corner_values.h"
#include "sim/document/geometry.h"
#include "sim/host/host.h"
#include "sim/document/scene.h"
#include "tests/sim/scan_helpers.h"

using namespace sim;
using testing_helpers::ScanPoints;
using testing_helpers::ScanPolygons;

namespace {

// Each test gets its own host, whose document starts with a foreground and a background layer. The
// order of the members matters: the layers are made in the host's document and the binding takes
// the host's address, so host must be declared first. Members are destroyed in reverse, so the
// binding goes while the host still stands.
struct SimTest : ::testing::Test {
    Host host;
    TwoLayers layers = MakeTwoLayers(host.document);
    Host::Binding binding{&host};

    // Hands back whatever editBegin answers, which is null when a fault is planned for that call.
    // The caller closes each edit it gets with done, which decides whether the changes stay.
    MeshEditOp *Begin(EltOpSelect select = OPSEL_GLOBAL) { return host.command()->editBegin(0, 0, select); }
};

// A tool that feeds the command a changed copy of the background takes the
// role from the file's own layer: the background scans then visit the copy
// alone, and the layer is scanned again once it has its role back.
TEST_F(SimTest, ALayerWithoutItsRoleIsNotScanned) {
    AddCube(host.document, layers.bg);
    const uint32_t copy = host.document.CopyLayer(layers.bg, LayerRole::Background);
    // Lists the layer of each element visited, points first and then polygons, so one cube gives 8
    // + 6 = 14 entries. Each call opens and closes an edit of its own, so a role changed between
    // two calls is seen by the next.
    auto scannedLayers = [&] {
        std::vector<uint32_t> seen;
        MeshEditOp *edit = Begin();
        ScanPoints(edit, OPLYR_BG, [&](const EDPointInfo &point) {
            seen.push_back(host.PointOf(point.pnt)->layer);
            return EDERR_NONE;
        });
        ScanPolygons(edit, OPLYR_BG, [&](const EDPolygonInfo &polygon) {
            seen.push_back(host.PolygonOf(polygon.pol)->layer);
            return EDERR_NONE;
        });
        edit->done(edit->state, EDERR_NONE, 0);
        return seen;
    };
    EXPECT_EQ(scannedLayers().size(), 2u * (8 + 6)) << "both backgrounds while both have the role";
    host.document.SetRole(layers.bg, LayerRole::None);
    EXPECT_EQ(host.document.LayersWithRole(LayerRole::Background), std::vector<uint32_t>{copy});
    // Comparing with 14 entries of the copy checks the count and the layer together: one element
    // of the original, or one missing from the copy, would make the lists differ.
    EXPECT_EQ(scannedLayers(), std::vector<uint32_t>(8 + 6, copy));
    host.document.SetRole(layers.bg, LayerRole::Background);
    EXPECT_EQ(scannedLayers().size(), 2u * (8 + 6));
}

TEST_F(SimTest, DoneWithSuccessKeepsAndAnyFailureDiscardsExactly) {
    Shape cube = AddCube(host.document, layers.bg);
    uint32_t uv = AddPlanarUVs(host.document, cube);
    // Gives face 0 a value of its own at point 0, so that the writes below have a per-polygon
    // value to overwrite as well as per-point ones.
    host.document.SetPolygonValue(uv, layers.bg, cube.polygons[0], cube.points[0], {7, 8});
    // Taken once for all three failures: each round has to leave the document as it found it, so
    // the next round starts from the same text.
    const std::string before = DescribeDocument(host.document);

    for (EDError failure : {EDERR_BADARGS, EDERR_USERABORT, EDERR_NOMEMORY}) {
        MeshEditOp *edit = Begin();
        double xyz[3] = {1, 2, 3};
        LWPntID a = edit->addPoint(edit->state, xyz);
        LWPntID b = edit->addPoint(edit->state, xyz);
        LWPntID c = edit->addPoint(edit->state, xyz);
        LWPntID corners[3] = {a, b, c};
        LWPolID poly = edit->addPoly(edit->state, LWPOLTYPE_FACE, nullptr, "New", 3, corners);
        ASSERT_NE(poly, nullptr);
        float value[2] = {5, 6};
        // Overwrites of existing values and a brand-new map must all go.
        EXPECT_EQ(
            edit->pntVMap(edit->state, host.PointHandle({layers.bg, cube.points[1]}), LWVMAP_TXUV, "UV", 2, value),
            EDERR_NONE);
        // Face 0 already holds {7, 8} at this point, so the rollback has to bring back an old
        // value here, not just drop a new one.
        EXPECT_EQ(edit->pntVPMap(edit->state, host.PointHandle({layers.bg, cube.points[0]}),
                                 host.PolygonHandle({layers.bg, cube.polygons[0]}), LWVMAP_TXUV, "UV", 2, value),
                  EDERR_NONE);
        EXPECT_EQ(edit->pntVMap(edit->state, a, LWVMAP_WGHT, "New weight", 1, value), EDERR_NONE);
        EXPECT_EQ(edit->pntVPMap(edit->state, a, poly, LWVMAP_TXUV, "UV", 2, value), EDERR_NONE);
        // A new value at another corner of the face that held one, and on a face that held none.
        const Layer &bg = host.document.layer(layers.bg);
        // The point is read from the face's own corner list, because a value for a point that is
        // no corner of the face is refused with EDERR_BADARGS.
        EXPECT_EQ(edit->pntVPMap(edit->state, host.PointHandle({layers.bg, bg.corner(cube.polygons[0], 2)}),
                                 host.PolygonHandle({layers.bg, cube.polygons[0]}), LWVMAP_TXUV, "UV", 2, value),
                  EDERR_NONE);
        EXPECT_EQ(edit->pntVPMap(edit->state, host.PointHandle({layers.bg, bg.corner(cube.polygons[3], 0)}),
                                 host.PolygonHandle({layers.bg, cube.polygons[3]}), LWVMAP_TXUV, "UV", 2, value),
                  EDERR_NONE);
        // One done call has to undo new points, a new polygon, a new map and values changed in old
        // ones, whatever the failure code is.
        edit->done(edit->state, failure, 0);
        EXPECT_EQ(DescribeDocument(host.document), before) << "after done(" << failure << ")";
    }

    // The same kind of edit ended with EDERR_NONE: the point and the map it made have to outlive
    // done.
    MeshEditOp *edit = Begin();
    double xyz[3] = {1, 2, 3};
    LWPntID kept = edit->addPoint(edit->state, xyz);
    float value[1] = {0.5f};
    EXPECT_EQ(edit->pntVMap(edit->state, kept, LWVMAP_WGHT, "W", 1, value), EDERR_NONE);
    edit->done(edit->state, EDERR_NONE, 0);
    // The background still has only the cube's points, although the edit could scan and write to
    // that layer.
    EXPECT_EQ(host.document.layer(layers.bg).pointCount(), cube.points.size());
    ASSERT_EQ(host.document.layer(layers.fg).pointCount(), 1u);  // new elements go to the foreground
    // The handle is still good after the edit is done, and names the first point of the
    // foreground, which was empty until now.
    EXPECT_EQ(host.PointOf(kept), (ElementRef{layers.fg, 0}));
    float read = 0;
    EXPECT_TRUE(host.document.GetPointValue(uint32_t(host.document.FindVMap(LWVMAP_WGHT, "W")), layers.fg, 0, &read));
    // 0.5 has an exact float form, so plain equality is enough.
    EXPECT_EQ(read, 0.5f);
    // An empty report means that the test itself kept the host's rules throughout, so the results
    // above don't rest on a broken promise.
    EXPECT_EQ(host.BreachReport(), "");
}

TEST_F(SimTest, ScansVisitInOrderStopEarlyAndNestWithoutSeeingNewElements) {
    Shape target = AddGrid(host.document, layers.fg, 3, 1);
    Shape source = AddCube(host.document, layers.bg);
    MeshEditOp *edit = Begin();

    std::vector<LWPolID> visited;
    EDError result = ScanPolygons(edit, OPLYR_FG, [&](const EDPolygonInfo &polygon) {
        visited.push_back(polygon.pol);
        // Nested passes over the background add to the foreground meanwhile.
        size_t points = 0, polygons = 0;
        // A scan started inside another's callback has to run to its end without disturbing the
        // outer one. It visits the background while its callback adds to the foreground, so it
        // never meets its own additions.
        EXPECT_EQ(ScanPoints(edit, OPLYR_BG,
                             [&](const EDPointInfo &point) {
                                 ++points;
                                 double xyz[3] = {point.position[0], point.position[1], point.position[2]};
                                 // Eight points are added for each of the three outer polygons, 24
                                 // in all, to the very layer that the outer scan is walking.
                                 EXPECT_NE(edit->addPoint(edit->state, xyz), nullptr);
                                 return EDERR_NONE;
                             }),
                  EDERR_NONE);
        // The comma operator counts the polygon and then returns EDERR_NONE, which tells the scan
        // to go on.
        EXPECT_EQ(ScanPolygons(edit, OPLYR_BG, [&](const EDPolygonInfo &) { return ++polygons, EDERR_NONE; }),
                  EDERR_NONE);
        EXPECT_EQ(points, 8u);
        EXPECT_EQ(polygons, 6u);
        return EDERR_NONE;
    });
    EXPECT_EQ(result, EDERR_NONE);
    ASSERT_EQ(visited.size(), 3u);
    // Handles are compared in the order the grid's polygons were made, so a scan that visited the
    // right three in another order would fail.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(visited[i], host.PolygonHandle({layers.fg, target.polygons[i]}));

    size_t calls = 0;
    // The callback fails on its second call, so the scan must stop there and not visit the other
    // four faces. Its result is only checked to be an error, which leaves open which code it
    // passes on.
    result =
        ScanPolygons(edit, OPLYR_BG, [&](const EDPolygonInfo &) { return ++calls == 2 ? EDERR_BADARGS : EDERR_NONE; });
    EXPECT_NE(result, EDERR_NONE);
    EXPECT_EQ(calls, 2u);
    edit->done(edit->state, EDERR_NONE, 0);
    EXPECT_EQ(host.BreachReport(), "");
}

// The handles of a polygon's corners, as the document holds them.
std::vector<LWPntID> CornerHandles(const Host &host, uint32_t layer, uint32_t polygon) {
    std::vector<LWPntID> handles;
    // Works from the document's corner indexes and not from a scan, so it gives the tests a second
    // source to hold the scanned lists against. The order of the corners is kept.
    for (uint32_t point : host.document.layer(layer).CornerList(polygon))
        handles.push_back(host.PointHandle({layer, point}));
    return handles;
}

TEST_F(SimTest, ScannedCornerListsStayRightWhileTheLayerGrowsUnderThem) {
    AddGrid(host.document, layers.fg, 2, 1);
    MeshEditOp *edit = Begin();
    size_t outer = 0;
    EDError result = ScanPolygons(edit, OPLYR_FG, [&](const EDPolygonInfo &polygon) {
        // The number of calls so far serves as the polygon's index, which holds because a scan
        // visits a layer's polygons in index order.
        const uint32_t index = uint32_t(outer++);
        // A copy, because the list in polygon.points belongs to the scan and is exactly what may
        // not change while polygons are added below.
        const std::vector<LWPntID> before(polygon.points, polygon.points + polygon.numPnts);
        EXPECT_EQ(before, CornerHandles(host, layers.fg, index));
        // A triangle on the polygon's last three corners, then a nested pass over the grown layer.
        LWPolID added = edit->addPoly(edit->state, LWPOLTYPE_FACE, nullptr, nullptr, 3, polygon.points + 1);
        // The scan's own list was passed straight in as the new polygon's corners, so the host had
        // to read from it while the layer's storage grew.
        EXPECT_NE(added, nullptr);
        size_t inner = 0;
        EXPECT_EQ(ScanPolygons(edit, OPLYR_FG,
                               [&](const EDPolygonInfo &seen) {
                                   const std::vector<LWPntID> corners(seen.points, seen.points + seen.numPnts);
                                   EXPECT_EQ(corners, CornerHandles(host, layers.fg, uint32_t(inner++)));
                                   return EDERR_NONE;
                               }),
                  EDERR_NONE);
        // The grid has 2 polygons and each outer visit adds one before this pass. The first visit
        // therefore sees 2 + 1 = 3 and the second 2 + 2 = 4, which is 3 + index.
        EXPECT_EQ(inner, 3 + index);
        // The outer polygon's list is as it was.
        EXPECT_EQ(std::vector<LWPntID>(polygon.points, polygon.points + polygon.numPnts), before);
        return EDERR_NONE;
    });
    EXPECT_EQ(result, EDERR_NONE);
    // The outer scan stops at the two polygons that were there when it began, though two triangles
    // have joined the layer since. Otherwise each visit would add another polygon to visit.
    EXPECT_EQ(outer, 2u);
    // A later pass sees every polygon, the added ones with their own corners.
    size_t later = 0;
    EXPECT_EQ(ScanPolygons(edit, OPLYR_FG,
                           [&](const EDPolygonInfo &seen) {
                               const std::vector<LWPntID> corners(seen.points, seen.points + seen.numPnts);
                               EXPECT_EQ(corners, CornerHandles(host, layers.fg, uint32_t(later++)));
                               return EDERR_NONE;
                           }),
              EDERR_NONE);
    // The two grid polygons and the two triangles added during the outer scan.
    EXPECT_EQ(later, 4u);
    edit->done(edit->state, EDERR_NONE, 0);
    EXPECT_EQ(host.BreachReport(), "");
}

TEST_F(SimTest, PolygonsKeepTheirCornerCountsAndTypesThroughRollbacks) {
    Document &document = host.document;
    for (int i = 0; i < 5; ++i) document.AddPoint(layers.fg, {double(i), 0, 0});
    // The corner counts are 3, 1, 4 and 2, no two alike, so a polygon that took its corners from a
    // wrong start or with a neighbour's count would read a different list.
    const std::vector<std::vector<uint32_t>> corners = {{0, 1, 2}, {0}, {1, 2, 3, 4}, {3, 4}};
    const LWID types[] = {LWPOLTYPE_FACE, LWPOLTYPE_CURV, LWPOLTYPE_FACE, LWPOLTYPE_SUBD};
    for (size_t i = 0; i < corners.size(); ++i) document.AddPolygon(layers.fg, corners[i], "Default", types[i]);
    // Takes the expected number of polygons but compares only the first four, the ones built
    // above. A polygon added later is checked by the caller. The ASSERT leaves only this lambda,
    // not the test.
    auto expectAsBuilt = [&](size_t polygons) {
        const Layer &layer = document.layer(layers.fg);
        ASSERT_EQ(layer.polygonCount(), polygons);
        for (uint32_t i = 0; i < corners.size(); ++i) {
            EXPECT_EQ(layer.CornerList(i), corners[i]) << "polygon " << i;
            EXPECT_EQ(layer.type(i), types[i]) << "polygon " << i;
        }
    };

    MeshEditOp *edit = Begin();
    LWPntID points[3] = {host.PointHandle({layers.fg, 2}), host.PointHandle({layers.fg, 0}),
                         host.PointHandle({layers.fg, 4})};
    // The triangle is of a type that no polygon of the layer has yet, so aborting the edit has to
    // take back its corners and its record without upsetting the types of the others.
    EXPECT_NE(edit->addPoly(edit->state, LWPOLTYPE_PTCH, nullptr, nullptr, 3, points), nullptr);
    edit->done(edit->state, EDERR_USERABORT, 0);
    expectAsBuilt(corners.size());

    // A polygon added after the rollback ends where the corners end.
    const uint32_t added = document.AddPolygon(layers.fg, {4, 3, 2, 1, 0}, "Default", LWPOLTYPE_BONE);
    expectAsBuilt(corners.size() + 1);
    // Five corners, more than the aborted triangle had. Corners left behind by the rollback would
    // shift this list or show up in it.
    EXPECT_EQ(document.layer(layers.fg).CornerList(added), (std::vector<uint32_t>{4, 3, 2, 1, 0}));
    EXPECT_EQ(document.layer(layers.fg).type(added), LWPOLTYPE_BONE);

    // A layer holds 65,536 polygon types; the next is refused, not wrapped onto another.
    uint32_t polygon = 0;
    const uint32_t corner = 0;
    // Each pass brings a type number not used before, so the number of polygons is also the number
    // of types held. The ASSERT matters to the loop itself: a refused polygon would not raise the
    // count, and the loop would not end.
    for (LWID type = 1; document.layer(layers.bg).polygonCount() < 65536; ++type)
        if (type != LWPOLTYPE_FACE) ASSERT_TRUE(document.AppendPolygon(layers.bg, &corner, 0, 0, type, polygon));
    // A type the layer doesn't hold yet, and so one too many.
    EXPECT_FALSE(document.AppendPolygon(layers.bg, &corner, 0, 0, 0x7FFFFFFF, polygon));
    // Type 7 was taken in by the loop, so it needs no new place and the polygon is accepted. The
    // limit is on types, not on polygons.
    EXPECT_TRUE(document.AppendPolygon(layers.bg, &corner, 0, 0, 7, polygon));
    EXPECT_EQ(document.layer(layers.bg).type(polygon), LWID(7));
}

TEST_F(SimTest, SelectionFlagsFollowTheEditsSelectionMode) {
    Shape grid = AddGrid(host.document, layers.fg, 2, 1);
    host.document.SetSelected(layers.fg, grid.polygons[1], true);
    // Only the second polygon is selected. With OPSEL_DIRECT the scan flags just that one, while
    // with OPSEL_GLOBAL it flags both, selected or not. The expected flags stand in scan order.
    for (auto [select, expected] : {std::pair{OPSEL_DIRECT, std::vector<int>{0, EDDF_SELECT}},
                                    std::pair{OPSEL_GLOBAL, std::vector<int>{EDDF_SELECT, EDDF_SELECT}}}) {
        MeshEditOp *edit = Begin(select);
        std::vector<int> flags;
        ScanPolygons(edit, OPLYR_FG, [&](const EDPolygonInfo &p) { return flags.push_back(p.flags), EDERR_NONE; });
        edit->done(edit->state, EDERR_NONE, 0);
        EXPECT_EQ(flags, expected) << "select mode " << select;
    }
}

TEST_F(SimTest, NewellNormalsOfPolygons) {
    // The slanted quad below rises as much as it runs, so its unit normal has two components of
    // equal size, each 1/√2.
    const double r = 1 / std::sqrt(2.0);
    // The first two cases are one square walked in opposite directions, so the normal turns over.
    // For the slanted quad Newell's sum gives (0, 2, -2), which scaled to length 1 is (0, r, -r).
    // Two points, or points on one line, sum to zero and have no normal.
    struct Case {
        std::vector<Vec3> points;
        bool has;
        Vec3 normal;
    } cases[] = {
        {{{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, true, {0, 1, 0}},
        {{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, true, {0, -1, 0}},
        {{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}}, true, {0, 0, -1}},
        {{{0, 0, 0}, {0, 1, 1}, {1, 1, 1}, {1, 0, 0}}, true, {0, r, -r}},
        {{{0, 0, 0}, {1, 0, 0}}, false, {}},             // two points
        {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, false, {}},  // no area
    };
    for (const Case &c : cases) {
        Shape face = AddFace(host.document, layers.fg, c.points);
        MeshEditOp *edit = Begin();
        // Filled with 9s, which no unit normal contains, so a call that claims a normal without
        // writing it fails the comparison below.
        double n[3] = {9, 9, 9};
        int has = edit->polyNormal(edit->state, host.PolygonHandle({layers.fg, face.polygons[0]}), n);
        edit->done(edit->state, EDERR_NONE, 0);
        EXPECT_EQ(has != 0, c.has);
        if (!c.has) continue;
        // The tolerance is a few rounding steps of a double near 1, enough for the square root and
        // the division but for little more.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(n[i], c.normal[size_t(i)], 1e-15);
    }
}

TEST_F(SimTest, VertexMapsPerPointAndPerPolygon) {
    Shape face = AddFace(host.document, layers.bg, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    uint32_t uv = AddPlanarUVs(host.document, face);
    // Point 1 now has two values in the UV map: one for the point itself, and this one, which
    // counts only in this polygon.
    host.document.SetPolygonValue(uv, layers.bg, face.polygons[0], face.points[1], {0.25f, 0.75f});
    // A map of dimension 0 carries no numbers: a point is either in it or not. That is why the
    // value set on the next line is an empty list.
    host.document.AddVMap(LWVMAP_PICK, "Set", 0);
    host.document.SetPointValue(1, layers.bg, face.points[2], {});

    LWObjectFuncs *objects = static_cast<LWObjectFuncs *>(host.global()("Scene Objects 6", GFUSE_TRANSIENT));
    ASSERT_NE(objects, nullptr);
    // Type 0 stands for maps of every type. The index then runs over all maps, while with a type
    // given it counts only maps of that type: "Set" is index 1 of all and index 0 among the PICK
    // maps.
    EXPECT_EQ(objects->numVMaps(0), 2);
    EXPECT_EQ(objects->numVMaps(LWVMAP_PICK), 1);
    EXPECT_EQ(objects->vmapType(1), LWVMAP_PICK);
    EXPECT_STREQ(objects->vmapName(0, 0), "UV");
    EXPECT_STREQ(objects->vmapName(LWVMAP_PICK, 0), "Set");
    EXPECT_EQ(objects->vmapDim(0, 0), 2);
    EXPECT_EQ(objects->vmapDim(0, 1), 0);

    MeshEditOp *edit = Begin();
    LWPntID p1 = host.PointHandle({layers.bg, face.points[1]});
    LWPolID pol = host.PolygonHandle({layers.bg, face.polygons[0]});
    float value[2] = {};
    // A name that isn't there gives null and selects nothing, so the read that follows has no map
    // to read from.
    EXPECT_EQ(edit->pointVSet(edit->state, nullptr, LWVMAP_TXUV, "Nope"), nullptr);
    EXPECT_EQ(edit->pointVGet(edit->state, p1, value), 0);  // no map selected: nothing, and a broken promise
    ASSERT_NE(edit->pointVSet(edit->state, nullptr, LWVMAP_TXUV, "UV"), nullptr);
    EXPECT_EQ(edit->pointVGet(edit->state, p1, value), 1);
    // The point's own value, not the 0.25 that the polygon holds for it. The per-polygon read next
    // must give the polygon's value instead.
    EXPECT_EQ(value[0], 1.0f);
    EXPECT_EQ(edit->pointVPGet(edit->state, p1, pol, value), 1);
    EXPECT_EQ(value[1], 0.75f);
    // Point 0 has no value of its own in this polygon. The answer is 0 and not the point's plain
    // value, so a caller who wants that has to ask with pointVGet.
    EXPECT_EQ(edit->pointVPGet(edit->state, host.PointHandle({layers.bg, face.points[0]}), pol, value), 0);
    ASSERT_NE(edit->pointVSet(edit->state, nullptr, LWVMAP_PICK, "Set"), nullptr);
    // For a map without numbers the return value is the whole answer: 1 for the point put into the
    // set, 0 for the other.
    EXPECT_EQ(edit->pointVGet(edit->state, host.PointHandle({layers.bg, face.points[2]}), value), 1);
    EXPECT_EQ(edit->pointVGet(edit->state, p1, value), 0);
    // A write of another dimension into an existing map is refused.
    EXPECT_EQ(edit->pntVMap(edit->state, p1, LWVMAP_TXUV, "UV", 3, value), EDERR_BADVMAP);
    edit->done(edit->state, EDERR_NONE, 0);
    EXPECT_EQ(host.firstBreach(), Promise::VMapSelectedBeforeRead);
    // Only the read with no map selected counts. Asking for an unknown map and the refused write
    // of dimension 3 are answered with null and an error, and break no promise.
    EXPECT_EQ(host.breachCount(), 1u);
}

TEST_F(SimTest, FaultsFireWhereAsked) {
    AddCube(host.document, layers.bg);
    host.faults.missingGlobals = {"Info Messages 2"};
    // Each entry names an operation, the edit it belongs to and which call of it fails. Edit 0 is
    // the host itself, so this plans the second EditBegin, and the second AddPoint of edit 1.
    host.faults.nullAnswers = {{sim::Op::EditBegin, 0, 2}, {sim::Op::AddPoint, 1, 2}};
    // The second point scan of edit 1 is to fail with EDERR_NOMEMORY at element 3.
    host.faults.scanErrors = {{{sim::Op::PointScan, 1, 2}, 3, EDERR_NOMEMORY}};
    host.faults.monitorCreateNull = false;
    host.faults.cancelAtStep = 3;

    EXPECT_NE(host.global()("Scene Objects 6", 0), nullptr);
    EXPECT_EQ(host.global()("Info Messages 2", 0), nullptr);
    MeshEditOp *edit = Begin();
    ASSERT_NE(edit, nullptr);
    size_t calls = 0;
    auto count = [&](const EDPointInfo &) { return ++calls, EDERR_NONE; };
    EXPECT_EQ(ScanPoints(edit, OPLYR_BG, count), EDERR_NONE);
    EXPECT_EQ(calls, 8u);
    calls = 0;
    EXPECT_EQ(ScanPoints(edit, OPLYR_BG, count), EDERR_NOMEMORY);  // second scan fails at its third element
    // The fault comes before the third element is handed over, so the callback ran for two
    // elements only.
    EXPECT_EQ(calls, 2u);
    double xyz[3] = {};
    EXPECT_NE(edit->addPoint(edit->state, xyz), nullptr);
    // Only the second call fails. The third succeeds, so a planned null hits one call and does not
    // last.
    EXPECT_EQ(edit->addPoint(edit->state, xyz), nullptr);
    EXPECT_NE(edit->addPoint(edit->state, xyz), nullptr);
    edit->done(edit->state, EDERR_NONE, 0);
    // This is the second EditBegin, planned to answer null. It opens no edit, so the next one that
    // succeeds is counted as edit 2.
    EXPECT_EQ(Begin(), nullptr);

    auto *monitors = static_cast<DynaMonitorFuncs *>(host.global()("LWM: Dynamic Monitor", 0));
    LWMonitor *monitor = monitors->create("T", "C");
    monitor->init(monitor->data, 10);
    std::vector<int> answers;
    for (int i = 0; i < 4; ++i) answers.push_back(monitor->step(monitor->data, 1));
    // The cancel comes at step 3 and stays: once cancelled, the monitor keeps answering 1.
    EXPECT_EQ(answers, (std::vector<int>{0, 0, 1, 1}));
    monitor->done(monitor->data);
    monitors->destroy(monitor);

    // The plan is set while the host is in use and names edit 2, which begins on the next line.
    // With 8 points, 20 callbacks go round twice and end at the fourth point.
    host.faults.scanLengths = {{{sim::Op::PointScan, 2, 1}, 20}};  // more calls than elements, so it cycles
    edit = Begin();
    calls = 0;
    EXPECT_EQ(ScanPoints(edit, OPLYR_BG, count), EDERR_NONE);
    EXPECT_EQ(calls, 20u);
    edit->done(edit->state, EDERR_NONE, 0);
    EXPECT_EQ(host.BreachReport(), "");
    // A plan that names a call which never happens would be listed here, so a test can't pass on a
    // fault that was never met.
    EXPECT_EQ(host.UnfiredFaults(), std::vector<std::string>{});
    // The list is in the order in which the faults struck, not the order in which they were
    // planned. The cancel stands once, although two steps answered 1.
    EXPECT_EQ(host.firedFaults(), (std::vector<std::string>{
                                      "global \"Info Messages 2\" missing",
                                      "error 1 at element 3 of PointScan #2 of edit 1",
                                      "null answer at AddPoint #2 of edit 1",
                                      "null answer at EditBegin #2 of the host",
                                      "cancel from monitor step 3",
                                      "20 callbacks from PointScan #1 of edit 2",
                                  }));
}

TEST_F(SimTest, CornersAndPerPolygonValuesStayWithinTheirLayerAndPolygon) {
    Shape cube = AddCube(host.document, layers.bg);
    const uint32_t uv = AddPlanarUVs(host.document, cube);
    // Face 1 of the cube has no corner at point 0.
    EXPECT_THROW(host.document.SetPolygonValue(uv, layers.bg, cube.polygons[1], cube.points[0], {1, 1}),
                 std::invalid_argument);

    MeshEditOp *edit = Begin();
    double xyz[3] = {};
    LWPntID fresh = edit->addPoint(edit->state, xyz);  // a foreground point
    LWPntID background = host.PointHandle({layers.bg, cube.points[0]});
    LWPntID mixed[3] = {fresh, background, fresh};
    // A polygon takes all its corners from one layer. This one mixes a new foreground point with a
    // background point, so it gets a null handle and counts as a broken promise.
    EXPECT_EQ(edit->addPoly(edit->state, LWPOLTYPE_FACE, nullptr, "Mixed", 3, mixed), nullptr);
    float value[2] = {0.5f, 0.5f};
    LWPolID face = host.PolygonHandle({layers.bg, cube.polygons[1]});
    // This point is in the face's layer but is none of its corners. The next call fails for
    // another reason: its point is in a different layer.
    EXPECT_EQ(edit->pntVPMap(edit->state, background, face, LWVMAP_TXUV, "UV", 2, value), EDERR_BADARGS);
    EXPECT_EQ(edit->pntVPMap(edit->state, fresh, face, LWVMAP_TXUV, "UV", 2, value), EDERR_BADARGS);
    edit->done(edit->state, EDERR_NONE, 0);

    EXPECT_EQ(host.document.layer(layers.fg).polygonCount(), 0u);
    EXPECT_EQ(host.document.CornerValueCount(uv, layers.bg), 0u);  // nothing stored anywhere
    EXPECT_EQ(host.document.CornerValueCount(uv, layers.fg), 0u);
    // The first breach is the mixed polygon, since it came before the two refused values.
    EXPECT_EQ(host.firstBreach(), Promise::AddPolyPointsOfItsLayer);
    EXPECT_EQ(host.breachCount(), 3u);  // and the two values for points that are no corners of the face
}

// Runs made out of polygon order, across blocks, dropped one by one and from
// a polygon on: each polygon finds its own run, and only its own.
TEST(CornerValuesTest, RunsAreFoundByPolygonWhateverOrderTheyCameIn) {
    CornerValues values(1);
    // Out of order on purpose, with neighbours on both sides of 64 and 4096, the last number
    // before 8192, and 70000 far from the rest.
    const std::vector<uint32_t> order = {9000, 5, 4095, 4096, 63, 64, 0, 8191, 1, 70000};
    std::vector<std::pair<uint32_t, float>> expected;  // polygon, the value at its corner 0
    for (size_t i = 0; i < order.size(); ++i) {
        // The run has to exist before Slot is asked for a place in it. It has room for two
        // corners, of which only corner 0 is written.
        ASSERT_TRUE(values.MakeRun(order[i], 2));
        // Values run from 1 to 10 in the order the runs are made, so each polygon has a different
        // one: 9000 holds 1, 5 holds 2, 4095 holds 3. A polygon that found another's run would
        // show a wrong number.
        const float value = float(i + 1);
        values.pool().Set(values.Slot(order[i], 0), &value);
        expected.push_back({order[i], value});
    }
    auto check = [&] {
        // Besides the polygons with runs, this asks for 2, 65, 8192 and 70001, which never get
        // one, to catch a lookup that takes a near neighbour's run.
        for (uint32_t polygon : {0u, 1u, 2u, 5u, 63u, 64u, 65u, 4095u, 4096u, 8191u, 8192u, 9000u, 70000u, 70001u}) {
            const auto found =
                std::find_if(expected.begin(), expected.end(), [&](auto &e) { return e.first == polygon; });
            EXPECT_EQ(values.HasRun(polygon), found != expected.end()) << polygon;
            const float *held = values.Find(polygon, 0);
            if (found == expected.end()) {
                EXPECT_EQ(held, nullptr) << polygon;
            } else {
                ASSERT_NE(held, nullptr) << polygon;
                EXPECT_EQ(*held, found->second) << polygon;
            }
            EXPECT_EQ(values.Find(polygon, 1), nullptr) << polygon;  // corner 1 was never written
        }
    };
    check();
    // Polygon 63 goes while 64 stays, and 4096 goes while 4095 stays, so a drop that reached too
    // far would be seen in check.
    values.DropRun(63);
    values.DropRun(4096);
    std::erase_if(expected, [](auto &e) { return e.first == 63 || e.first == 4096; });
    check();
    // Takes 4095, 8191, 9000 and 70000, passes over 4096, which is already gone, and leaves 0, 1,
    // 5 and 64.
    values.DropRunsFrom(4000);
    std::erase_if(expected, [](auto &e) { return e.first >= 4000; });
    check();
    // A run made again after the drop stands where it belongs.
    ASSERT_TRUE(values.MakeRun(4095, 1));
    // Polygon 4095 held 3 before the drop, so reading 42 shows that the new run is found and not
    // what was left of the old one.
    const float value = 42;
    values.pool().Set(values.Slot(4095, 0), &value);
    expected.push_back({4095, value});
    check();
}

// Every scheme in a word of either width, called as the host calls it.
template <typename Word>
struct WordCodec {
    template <HandleScheme S>
    static uint64_t Encode(ElementKind kind, ElementRef element) {
        // The handle is widened to 64 bits whatever the Word, so that one test body can compare
        // handles of both widths.
        return handle_detail::Encode<S, Word>(kind, element);
    }
    template <HandleScheme S>
    static std::optional<ElementRef> Decode(ElementKind kind, uint64_t handle) {
        ElementRef element{};
        // The handle is cut back to the Word that it was made in before decoding. A handle that
        // doesn't decode gives an empty optional, so the tests can tell it from element 0 of layer
        // 0.
        if (!handle_detail::Decode<S, Word>(kind, Word(handle), element)) return std::nullopt;
        return element;
    }
};

// Each scheme's handles in a Word: never null, each decoding as its element
// and as none of the other kind, in the order the scheme names; a layer past
// the last one the word can carry makes no handle.
template <typename Word, HandleScheme S>
void ExpectRoundTripsAndOrder() {
    using Codec = WordCodec<Word>;
    using B = handle_detail::Bits<Word>;
    // The last layer and the last index that the word can carry, so the elements below reach the
    // outermost handles, where bits would first run over into each other.
    const uint32_t lastLayer = uint32_t(B::kMaxLayers - 1), lastIndex = uint32_t(B::kMaxElements - 1);
    std::vector<ElementRef> elements;  // rising by layer, then by index: the order Ascending promises
    for (uint32_t layer : {0u, 1u, 5u, lastLayer})
        for (uint32_t index : {0u, 1u, 2u, 3u, 1000u, lastIndex / 3 * 2, lastIndex}) elements.push_back({layer, index});
    const Word topBit = B::kTopBit;
    for (ElementKind kind : {ElementKind::Point, ElementKind::Polygon}) {
        SCOPED_TRACE(std::to_string(sizeof(Word) * 8) + "-bit, scheme " + std::to_string(int(S)) + ", kind " +
                     std::to_string(int(kind)));
        const ElementKind other = kind == ElementKind::Point ? ElementKind::Polygon : ElementKind::Point;
        uint64_t previous = 0;
        bool rising = true, falling = true, topBits = false, lowBits = false;
        for (size_t i = 0; i < elements.size(); ++i) {
            const ElementRef element = elements[i];
            // Codec depends on Word, so the word template is needed here: without it the compiler
            // would read the < as a comparison.
            const uint64_t handle = Codec::template Encode<S>(kind, element);
            EXPECT_NE(handle, 0u);
            EXPECT_EQ(Codec::template Decode<S>(kind, handle), element) << element.layer << "." << element.index;
            // Point and polygon handles must not be mistaken for each other, so the same number
            // decodes as nothing when taken for the other kind.
            EXPECT_FALSE(Codec::template Decode<S>(other, handle).has_value()) << element.layer << "." << element.index;
            // The first element has none before it to compare with. After that a single step the
            // wrong way clears the flag for good.
            if (i) rising &= handle > previous, falling &= handle < previous;
            (handle & topBit ? topBits : lowBits) = true;
            previous = handle;
        }
        // Each scheme is held only to what its name says: Ascending also keeps the top bit clear,
        // TopBit rises with it always set, Mixed has handles with and without it, and Shuffled
        // neither rises nor falls throughout.
        switch (S) {
        case HandleScheme::Ascending: EXPECT_TRUE(rising && !topBits); break;
        case HandleScheme::Descending: EXPECT_TRUE(falling); break;
        case HandleScheme::TopBit: EXPECT_TRUE(rising && !lowBits); break;
        case HandleScheme::Mixed: EXPECT_TRUE(topBits && lowBits); break;
        case HandleScheme::Shuffled: EXPECT_FALSE(rising || falling); break;
        }
        // One layer too many: whatever Encode answers for it must not decode, or the handle would
        // name an element of some other layer.
        EXPECT_FALSE(Codec::template Decode<S>(kind, Codec::template Encode<S>(kind, {lastLayer + 1, 0})).has_value());
    }
}

template <typename Word>
void ExpectEverySchemeRoundTripsAndOrders() {
    // The scheme is a template argument, so a loop can't run through them. A new scheme needs a
    // line here and a case in the switch above.
    ExpectRoundTripsAndOrder<Word, HandleScheme::Ascending>();
    ExpectRoundTripsAndOrder<Word, HandleScheme::Descending>();
    ExpectRoundTripsAndOrder<Word, HandleScheme::TopBit>();
    ExpectRoundTripsAndOrder<Word, HandleScheme::Mixed>();
    ExpectRoundTripsAndOrder<Word, HandleScheme::Shuffled>();
}

// 64-bit words are this build's; 32-bit ones (a build with 32-bit pointers,
// such as the web's) are checked here by their arithmetic alone.
TEST(Handles, EverySchemeRoundTripsAndOrdersAsNamedInBothWidths) {
    ExpectEverySchemeRoundTripsAndOrders<uint64_t>();
    ExpectEverySchemeRoundTripsAndOrders<uint32_t>();
    // Ties the limits to the word that this build's handles are made of, so the two can't drift
    // apart.
    EXPECT_EQ(kHandleLimits.layers, handle_detail::Bits<handle_detail::HandleWord>::kMaxLayers);
}

// The handles name no more than the limits: a document past them runs no
// activation, with the layer and the count named, and a point or a polygon
// the handles could not name is refused, the document unchanged.
TEST(Handles, ElementsPastTheLimitsAreRefusedNotMisnamed) {
    // Limits of 4 layers and 8 elements a layer, small enough for a cube to fill a layer.
    Host host({HandleScheme::Shuffled, false, HandleLimits{4, 8}});
    const TwoLayers layers = MakeTwoLayers(host.document);
    AddCube(host.document, layers.bg);  // 8 points, 6 polygons: the most a layer may hold
    // The lambda captures nothing, so it can be passed as a plain activation function. What it
    // returns comes back from Activate, which lets the test read the number of points added.
    const auto activation = [](int, GlobalFunc *, void *local, void *) {
        LWModCommand *command = static_cast<LWModCommand *>(local);
        MeshEditOp *edit = command->editBegin(0, 0, OPSEL_GLOBAL);
        double at[3] = {0, 0, 0};
        // The loop ends only when addPoint answers null, so it relies on the host to refuse points
        // at the limit.
        int added = 0;
        while (edit->addPoint(edit->state, at)) ++added;
        edit->done(edit->state, EDERR_NONE, 0);
        return added;
    };
    EXPECT_EQ(host.Activate(activation), 8) << "the foreground takes points up to the limit, then none";
    EXPECT_EQ(host.refusal(), "");
    EXPECT_EQ(host.document.layer(layers.fg).pointCount(), 8u);

    // Added straight to the document, which doesn't hold to the limit of the handles. The check
    // comes when a command is to be run.
    host.document.AddPoint(layers.bg, {1, 2, 3});
    EXPECT_EQ(host.Activate(activation), AFUNC_BADLOCAL);
    // The whole message is compared, including the layer's number and the width of a pointer in
    // this build, so a change of wording has to be made here too.
    EXPECT_EQ(host.refusal(), "layer " + std::to_string(host.document.layer(layers.bg).number) +
                                  " holds 9 points, more than the 8 in a layer that this build's element handles can "
                                  "name (" + std::to_string(sizeof(void *) * 8) + "-bit pointers)");
    EXPECT_EQ(host.document.layer(layers.fg).pointCount(), 8u) << "the activation did not run";

    // Now the layers are too many and not the elements: two are allowed, and the third is added
    // below.
    Host layered({HandleScheme::Ascending, false, HandleLimits{2, 8}});
    MakeTwoLayers(layered.document);
    layered.document.AddLayer(LayerRole::Background);
    EXPECT_EQ(layered.Activate(activation), AFUNC_BADLOCAL);
    EXPECT_NE(layered.refusal().find("past the 2 that this build's element handles can name"), std::string::npos)
        << layered.refusal();
}

}  // namespace

// A copied layer is the layer again, element for element and value for
// value, and moving its points leaves the original as it was: what a tool
// changes to feed the command never reaches what it writes of the file.
TEST(Document, ACopiedLayerHoldsEverythingAndMovesAlone) {
    sim::Document document;
    const uint32_t layer = document.AddLayer(sim::LayerRole::None);
    // Point i stands at (i, i², -1.5), so each has a different place and point 3 is at (3, 9,
    // -1.5), which the end of the test relies on.
    for (int i = 0; i < 5; ++i) document.AddPoint(layer, {double(i), double(i * i), -1.5});
    const uint32_t uv = document.AddVMap(LWVMAP_TXUV, "UV", 2), weight = document.AddVMap(LWVMAP_WGHT, "W", 1);
    document.AddPolygon(layer, {0, 1, 2}, "Stone", LWPOLTYPE_FACE, true);
    // A polygon that stands twice on point 3, with a value of its own there.
    const uint32_t twice = document.AddPolygon(layer, {1, 3, 4, 3}, "Moss", LWPOLTYPE_PTCH);
    document.SetTags(layer, twice, {{LWID_('P', 'A', 'R', 'T'), "lid"}});
    document.SetFlags(layer, twice, 2);
    for (uint32_t p = 0; p < 5; ++p) document.SetPointValue(uv, layer, p, {float(p) / 4, 0.5f});
    // Only point 2 has a weight, so the copy must also match where the original has no value.
    document.SetPointValue(weight, layer, 2, {0.25f});
    document.SetPolygonValue(uv, layer, twice, 3, {9.0f, 8.0f});

    const uint32_t copy = document.CopyLayer(layer, sim::LayerRole::Background);
    EXPECT_EQ(document.layer(copy).role, sim::LayerRole::Background);
    const sim::Layer &a = document.layer(layer), &b = document.layer(copy);
    ASSERT_EQ(b.pointCount(), a.pointCount());
    ASSERT_EQ(b.polygonCount(), a.polygonCount());
    for (uint32_t p = 0; p < a.pointCount(); ++p) EXPECT_EQ(b.position(p), a.position(p));
    for (uint32_t q = 0; q < a.polygonCount(); ++q) {
        EXPECT_EQ(b.CornerList(q), a.CornerList(q));
        EXPECT_EQ(document.SurfaceOf(copy, q), document.SurfaceOf(layer, q));
        EXPECT_EQ(document.Tags(copy, q), document.Tags(layer, q));
        EXPECT_EQ(b.type(q), a.type(q));
        EXPECT_EQ(b.polygon(q).flags, a.polygon(q).flags);
        EXPECT_EQ(b.polygon(q).selected, a.polygon(q).selected);
    }
    for (uint32_t map : {uv, weight}) {
        EXPECT_EQ(document.PointValueCount(map, copy), document.PointValueCount(map, layer));
        EXPECT_EQ(document.CornerValueCount(map, copy), document.CornerValueCount(map, layer));
        for (uint32_t p = 0; p < a.pointCount(); ++p) {
            // Both buffers start out alike, so they still compare equal where a map has no value
            // for the point, or where a map of dimension 1 fills only the first number.
            float x[2] = {-1, -1}, y[2] = {-1, -1};
            EXPECT_EQ(document.GetPointValue(map, copy, p, x), document.GetPointValue(map, layer, p, y));
            EXPECT_EQ(std::vector<float>(x, x + 2), std::vector<float>(y, y + 2));
        }
    }
    float held[2] = {};
    // Reads the polygon's own value from the copy under the same polygon and point numbers, since
    // a copy keeps the indexes of its elements.
    ASSERT_TRUE(document.GetPolygonValue(uv, copy, twice, 3, held));
    EXPECT_EQ(std::vector<float>(held, held + 2), (std::vector<float>{9.0f, 8.0f}));

    document.MovePoint(copy, 3, {10, 20, 30});
    EXPECT_EQ(document.layer(copy).position(3), (sim::Vec3{10, 20, 30}));
    // The original keeps its place, so the two layers don't share their points.
    EXPECT_EQ(document.layer(layer).position(3), (sim::Vec3{3, 9, -1.5}));
    // The points are numbered 0 to 4, so 5 is the first index out of range.
    EXPECT_THROW(document.MovePoint(copy, 5, {0, 0, 0}), std::out_of_range);
    EXPECT_THROW(document.CopyLayer(7, sim::LayerRole::None), std::out_of_range);
}
