// A slice of a shared layer: what its host sees of the layer, where its
// additions go, what it refuses to write, and what its rollback takes back.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "sim/document/layer_slice.h"
#include "sim/document/scene.h"
#include "sim/host/host.h"
#include "tests/sim/scan_helpers.h"

using namespace sim;

namespace {

// A foreground of 4 points and 2 triangles, with a repeated room of four
// copies of one triangle on three points of its own, for two slices of two
// copies each (6 points, 2 polygons, 6 corners a slice), a map of point
// values and per-polygon values made ready for the second slice's room alone
// (the run of its first polygon), and a map whose values the layer has, with
// no chunk made.
struct TwoSlices : ::testing::Test {
    Document document;
    TwoLayers layers = MakeTwoLayers(document);
    uint32_t map = 0, weight = 0;
    Layer::Mark before{};
    std::vector<LayerSlice> slices;

    void SetUp() override {
        for (int i = 0; i < 4; ++i) document.AddPoint(layers.fg, {double(i), 0, 0});
        document.AddPolygon(layers.fg, {0, 1, 2});
        document.AddPolygon(layers.fg, {1, 2, 3});
        map = document.AddVMap(LWVMAP_TXUV, "UV", 2);
        weight = document.AddVMap(LWVMAP_WGHT, "Weight", 1);
        document.SetPointValue(map, layers.fg, 0, {1, 2});
        Layer &layer = document.LayerForFilling(layers.fg);
        before = layer.Checkpoint();
        auto triangle = std::make_shared<RepeatPattern>();
        triangle->polygons.push_back(layer.polygon(0));
        triangle->polygons[0].firstCorner = 0;
        triangle->corners = {0, 1, 2};
        triangle->points = 3;
        layer.MakeRepeatedRoom(triangle, 4);
        layer.ValuesForWriting(weight, 1);
        LayerValues &values = layer.ValuesForWriting(map, 2);
        values.points.Prepare(10, 16);
        values.corners.MakeRun(4, 3);
        values.corners.pool().Prepare(0, values.corners.poolSize());
        slices.emplace_back(layer, layers.fg, 2, 4, 0, 1, LayerSlice::Room{4, 10, 2, 4, 6, 12});
        slices.emplace_back(layer, layers.fg, 2, 4, 1, 2, LayerSlice::Room{10, 16, 4, 6, 12, 18});
    }

    // Adds a triangle of three new points through the slice; its number.
    uint32_t AddTriangle(LayerSlice &slice) {
        uint32_t points[3], polygon = 0;
        for (uint32_t &point : points) EXPECT_TRUE(slice.AppendPoint({1, 2, 3}, point));
        EXPECT_TRUE(slice.AppendPolygon(points, 3, 0, LWPOLTYPE_FACE, nullptr, polygon));
        return polygon;
    }
};

TEST_F(TwoSlices, EachSeesItsInputsAndWhatItAddedAtItsPlace) {
    LayerSlice &first = slices[0], &second = slices[1];
    const uint32_t added = AddTriangle(second);
    EXPECT_EQ(added, 4u);
    const Layer &layer = document.layer(layers.fg);
    EXPECT_EQ(layer.polygon(added).firstCorner, 12u);
    EXPECT_EQ(layer.cornerCount(added), 3u);  // ends where the next one is to begin
    EXPECT_EQ(layer.corner(added, 2), 12u);
    EXPECT_EQ(layer.cornerCount(1), 3u);  // the last input ends where the first room begins
    // A slice sees the input points, its own input polygons and its additions; never another slice's.
    EXPECT_TRUE(second.SeesPoint(3) && second.SeesPoint(12) && second.SeesPolygon(1) && second.SeesPolygon(4));
    EXPECT_FALSE(second.SeesPoint(13) || second.SeesPolygon(0) || second.SeesPolygon(5));
    EXPECT_FALSE(first.SeesPoint(10) || first.SeesPolygon(4) || first.SeesPolygon(1) || first.SeesPoint(4));
    EXPECT_TRUE(first.SeesPolygon(0) && first.SeesPoint(0));
    const auto runs = second.PolygonRuns();
    EXPECT_EQ(runs[0].first, 1u);
    EXPECT_EQ(runs[0].count, 1u);
    EXPECT_EQ(runs[1].first, 4u);
    EXPECT_EQ(runs[1].count, 1u);
    EXPECT_EQ(first.PointRuns()[1].count, 0u);
    AddTriangle(second);
    EXPECT_TRUE(second.full());
    EXPECT_FALSE(first.full());
}

TEST_F(TwoSlices, WritesOnlyWhereItsRoomWasMadeReady) {
    LayerSlice &first = slices[0], &second = slices[1];
    const uint32_t own = AddTriangle(second);   // polygon 4, points 10 to 12
    const uint32_t other = AddTriangle(first);  // polygon 2, points 4 to 6: no run made for it
    const float value[2] = {5, 6};
    struct Case {
        const char *what;
        bool written;
    };
    const Case cases[] = {
        {"its own point, prepared", second.WritePointValue(map, 11, value)},
        {"its own corner, with a run", second.WriteCornerValue(map, own, 2, value)},
        {"an input point", second.WritePointValue(map, 0, value)},
        {"another slice's point", second.WritePointValue(map, 5, value)},
        {"a point of its room it has not added", second.WritePointValue(map, 13, value)},
        {"a map the document lacks", second.WritePointValue(weight + 1, 11, value)},
        {"a point whose chunk was never made", second.WritePointValue(weight, 11, value)},
        {"a polygon without a run", first.WriteCornerValue(map, other, 0, value)},
    };
    for (const Case &c : cases) EXPECT_EQ(c.written, &c == &cases[0] || &c == &cases[1]) << c.what;
    float read[2] = {0, 0};
    EXPECT_TRUE(document.GetPointValue(map, layers.fg, 0, read));
    EXPECT_EQ(read[0], 1.0f);  // the input's value is as it was
    EXPECT_EQ(second.PointValuesAdded(map), 1);
    EXPECT_EQ(second.CornerValuesAdded(map), 1);
    uint32_t points[3] = {7, 8, 9}, polygon = 0;
    AddTriangle(first);
    EXPECT_FALSE(first.AppendPolygon(points, 3, 0, LWPOLTYPE_FACE, nullptr, polygon)) << "a full room";
    EXPECT_FALSE(first.AppendPoint({0, 0, 0}, polygon)) << "a full room";
    EXPECT_FALSE(first.mismatched());
}

// The room foresees each polygon: one the command asks for otherwise is
// refused and told, so that the run can make it another way.
TEST_F(TwoSlices, APolygonOtherThanTheRoomsIsRefusedAndTold) {
    PolygonRecord tagged{};
    tagged.tags = 1;
    const PolygonRecord untagged{};
    struct Case {
        const char *what;
        std::vector<uint32_t> corners;
        uint32_t surface;
        LWID type;
        const PolygonRecord *templatePolygon;
        bool foreseen;
    };
    const Case cases[] = {
        {"the room's polygon", {4, 5, 6}, 0, LWPOLTYPE_FACE, nullptr, true},
        {"the same with a template of no tags", {4, 5, 6}, 0, LWPOLTYPE_FACE, &untagged, true},
        {"its corners turned", {5, 6, 4}, 0, LWPOLTYPE_FACE, nullptr, false},
        {"a corner fewer", {4, 5}, 0, LWPOLTYPE_FACE, nullptr, false},
        {"an input point", {4, 5, 0}, 0, LWPOLTYPE_FACE, nullptr, false},
        {"another surface", {4, 5, 6}, 1, LWPOLTYPE_FACE, nullptr, false},
        {"a type the layer lacks", {4, 5, 6}, 0, LWPOLTYPE_SUBD, nullptr, false},
        {"a template's tags", {4, 5, 6}, 0, LWPOLTYPE_FACE, &tagged, false},
    };
    for (const Case &c : cases) {
        LayerSlice slice(document.LayerForFilling(layers.fg), layers.fg, 2, 4, 0, 1, LayerSlice::Room{4, 10, 2, 4, 6, 12});
        uint32_t point = 0, polygon = 0;
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(slice.AppendPoint({0, 0, 0}, point));
        EXPECT_EQ(slice.AppendPolygon(c.corners.data(), uint32_t(c.corners.size()), c.surface, c.type,
                                      c.templatePolygon, polygon),
                  c.foreseen)
            << c.what;
        EXPECT_EQ(slice.mismatched(), !c.foreseen) << c.what;
        if (c.foreseen) EXPECT_EQ(polygon, 2u) << c.what;
    }
}

TEST_F(TwoSlices, ARollbackTakesBackTheCursorAndTheValues) {
    LayerSlice &second = slices[1];
    const LayerSlice::Mark mark = second.Checkpoint();
    const uint32_t polygon = AddTriangle(second);
    const float value[2] = {5, 6};
    ASSERT_TRUE(second.WritePointValue(map, 10, value));
    ASSERT_TRUE(second.WriteCornerValue(map, polygon, 0, value));
    second.Rollback(mark);
    EXPECT_FALSE(second.SeesPoint(10));
    EXPECT_FALSE(second.SeesPolygon(polygon));
    EXPECT_EQ(second.PointValuesAdded(map), 0);
    EXPECT_EQ(second.CornerValuesAdded(map), 0);
    EXPECT_EQ(AddTriangle(second), polygon);  // the same place again, now without values
    const LayerValues &values = *document.layer(layers.fg).values(map);
    EXPECT_FALSE(values.points.Has(10));
    EXPECT_EQ(values.corners.Find(polygon, 0), nullptr);
}

// A host over one slice of a shared document: a foreground of two selected
// triangles (the slice sees the second), a background triangle with UVs,
// and room for one copy of it.
TEST(SliceHost, ServesItsSliceAndMakesNothingTheSlicesShare) {
    Document document;
    const TwoLayers layers = MakeTwoLayers(document);
    for (int i = 0; i < 4; ++i) document.AddPoint(layers.fg, {double(i), 0, double(i % 2)});
    document.AddPolygon(layers.fg, {0, 1, 2}, "Default", LWPOLTYPE_FACE, true);
    document.AddPolygon(layers.fg, {1, 2, 3}, "Default", LWPOLTYPE_FACE, true);
    const Shape triangle = AddFace(document, layers.bg, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, "Rock");
    const uint32_t uv = AddPlanarUVs(document, triangle);
    Layer &layer = document.LayerForFilling(layers.fg);
    auto copy = std::make_shared<RepeatPattern>();
    copy->polygons.push_back(document.layer(layers.bg).polygon(triangle.polygons[0]));
    copy->polygons[0].firstCorner = 0;
    copy->corners = {0, 1, 2};
    copy->points = 3;
    const Layer::Room room = layer.MakeRepeatedRoom(copy, 1);
    layer.ValuesForWriting(uv, 2).points.Prepare(room.firstPoint, room.firstPoint + 3);
    LayerSlice slice(layer, layers.fg, document.vmaps().size(), 4, 1, 2, {4, 7, 2, 3, 6, 9});
    Host host(HostOptions{}, document, slice);
    const Host::Binding binding(&host);
    MeshEditOp *edit = host.command()->editBegin(0, 0, OPSEL_USER);
    ASSERT_NE(edit, nullptr);

    std::vector<LWPolID> seen;
    testing_helpers::ScanPolygons(edit, OPLYR_FG, [&](const EDPolygonInfo &info) {
        seen.push_back(info.pol);
        return EDERR_NONE;
    });
    ASSERT_EQ(seen.size(), 1u) << "the slice's input polygon alone";
    EXPECT_EQ(host.PolygonOf(seen[0])->index, 1u);
    double normal[3];
    EXPECT_EQ(edit->polyNormal(edit->state, host.PolygonHandle({layers.fg, 0}), normal), 0) << "another slice's";
    LWPntID background = nullptr;
    testing_helpers::ScanPoints(edit, OPLYR_BG, [&](const EDPointInfo &info) {
        if (!background) background = info.pnt;
        return EDERR_NONE;
    });

    LWPntID points[3];
    for (LWPntID &point : points) {
        double xyz[3] = {5, 5, 5};
        point = edit->addPoint(edit->state, xyz);
        ASSERT_NE(point, nullptr);
    }
    double more[3] = {6, 6, 6};
    EXPECT_EQ(edit->addPoint(edit->state, more), nullptr) << "past its room";
    const float value[2] = {0.5f, 0.25f};
    EXPECT_EQ(edit->pntVMap(edit->state, points[0], LWVMAP_TXUV, "UV", 2, value), EDERR_NONE);
    EXPECT_EQ(edit->pntVMap(edit->state, points[0], LWVMAP_TXUV, "New", 2, value), EDERR_NOMEMORY) << "a new map";
    EXPECT_EQ(edit->pntVMap(edit->state, background, LWVMAP_TXUV, "UV", 2, value), EDERR_NOMEMORY) << "an input";
    EXPECT_EQ(edit->addPoly(edit->state, LWPOLTYPE_FACE, nullptr, "New surface", 3, points), nullptr);
    EXPECT_EQ(edit->addPoly(edit->state, LWPOLTYPE_FACE, nullptr, "Rock", 3, points) == nullptr, false);
    edit->done(edit->state, EDERR_NONE, 0);

    EXPECT_EQ(host.breachCount(), 1u) << host.BreachReport();  // another slice's polygon is no known handle
    EXPECT_EQ(host.firstBreach(), Promise::PolygonHandleKnown) << host.BreachReport();
    EXPECT_TRUE(slice.full());
    EXPECT_EQ(document.vmaps().size(), uv + 1);
    EXPECT_EQ(document.surfaceCount(), 2u);  // "Default" and "Rock"
    EXPECT_EQ(document.SurfaceOf(layers.fg, room.firstPolygon), "Rock");
    EXPECT_EQ(layer.corner(room.firstPolygon, 2), room.firstPoint + 2);
    EXPECT_EQ(layer.values(uv)->points.Find(room.firstPoint)[1], 0.25f);
    EXPECT_EQ(slice.PointValuesAdded(uv), 1);
}

}  // namespace
