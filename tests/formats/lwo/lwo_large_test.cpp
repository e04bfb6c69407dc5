// LWO2 at the 24-bit edge of its VX indexes, on layers of 16,777,216 points
// and more (about 400 MB of positions each): labelled slow.
#include <gtest/gtest.h>

#include <memory>

#include "formats/lwo/lwo_format.h"
#include "testkit/mesh_files.h"

namespace {

constexpr uint32_t kIndexes = 1u << 24;  // a VX numbers 0 .. 2^24 - 1

// A layer (LAYR 1, as an object of one layer numbers it) of `points` points
// on a line and `polygons` one-point polygons, the last on the last point,
// which holds a weight.
struct Large {
    sim::Document document;
    uint32_t layer = document.AddLayer(sim::LayerRole::None, 1);
    tool::LwoObject object = tool::SingleLayerObject(layer);
    Large(uint32_t points, uint32_t polygons) {
        for (uint32_t i = 0; i < points; ++i) document.AddPoint(layer, {double(i), 0, 0});
        const uint32_t surface = document.InternSurface("Default");
        for (uint32_t k = 0; k < polygons; ++k) {
            const uint32_t point = k < polygons - 1 ? k % points : points - 1;
            uint32_t polygon;
            document.AppendPolygon(layer, &point, 1, surface, LWPOLTYPE_FACE, polygon);
        }
        document.SetSurface(layer, polygons - 1, "Last");
        document.SetPointValue(document.AddVMap(LWVMAP_WGHT, "Weight", 1), layer, points - 1, {0.5f});
    }
};

TEST(LwoLarge, The16777216thPointIsWrittenAndReadBack) {
    auto large = std::make_unique<Large>(kIndexes, 2);
    std::string bytes, error;
    ASSERT_TRUE(tool::FormatLwo(large->document, large->object, bytes, error)) << error;
    large.reset();  // frees the positions before reading back
    sim::Document back;
    tool::LwoObject object;
    ASSERT_TRUE(tool::ParseLwo(bytes, "written", back, object, error)) << error;
    ASSERT_EQ(back.layer(0).pointCount(), kIndexes);
    EXPECT_EQ(back.layer(0).corner(1, 0), kIndexes - 1);
    EXPECT_EQ(back.layer(0).position(kIndexes - 1)[0], double(kIndexes - 1));
    float weight = 0;
    EXPECT_TRUE(back.GetPointValue(0, 0, kIndexes - 1, &weight));
    EXPECT_EQ(weight, 0.5f);
}

TEST(LwoLarge, A16777217thPointIsRefusedBeforeAByteIsWritten) {
    Large large(kIndexes + 1, 1);
    size_t calls = 0;
    std::string error;
    EXPECT_FALSE(tool::WriteLwo(
        large.document, large.object, [&](std::string_view) { return ++calls, true; }, error));
    EXPECT_EQ(calls, 0u);
    EXPECT_EQ(error, "layer 1: 16777217 points: LWO2 numbers at most 16777216 in a layer");
}

// PTAG numbers polygons from the start of their POLS in a VX: a longer run
// of one type goes on in a second POLS, and every surface stays on its polygon.
TEST(LwoLarge, MorePolygonsThanAVXCountsGoOnInASecondPols) {
    auto large = std::make_unique<Large>(4, kIndexes + 1);
    std::string bytes, error;
    ASSERT_TRUE(tool::FormatLwo(large->document, large->object, bytes, error)) << error;
    large.reset();
    sim::Document back;
    tool::LwoObject object;
    ASSERT_TRUE(tool::ParseLwo(bytes, "written", back, object, error)) << error;
    ASSERT_EQ(back.layer(0).polygonCount(), kIndexes + 1);
    EXPECT_EQ(back.SurfaceOf(0, kIndexes), "Last");
    EXPECT_EQ(back.SurfaceOf(0, kIndexes - 1), "Default");
    EXPECT_EQ(back.SurfaceOf(0, 0), "Default");
    EXPECT_EQ(back.layer(0).corner(kIndexes, 0), 3u);
}

}  // namespace
