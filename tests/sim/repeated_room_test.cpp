// A layer's repeated room: copies of one pattern of polygons whose records
// and corners are worked out, not stored. Everything read of them is what a
// layer that stored the same polygons holds, and whatever changes them, or
// adds after them, stores them first.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/document/layer.h"

using namespace sim;

namespace {

// A layer of 2 points and a line, then `copies` copies of a pattern of a
// triangle (tagged, flagged, surface 2) and a quad of another type on four
// points: repeated, or added polygon by polygon as one run of the command
// adds them.
struct Layers {
    Layer repeated{LayerRole::Foreground, 1}, stored{LayerRole::Foreground, 1};
    uint32_t copies;

    explicit Layers(uint32_t copies) : copies(copies) {
        for (Layer *layer : {&repeated, &stored}) {
            const uint32_t line[2] = {0, 1};
            uint32_t polygon = 0;
            layer->AddPoint({0, 0, 0});
            layer->AddPoint({1, 0, 0});
            layer->AddPolygon(line, 2, 0, LWPOLTYPE_FACE, polygon);
        }
        uint16_t face = 0, patch = 0;
        repeated.TypeIndex(LWPOLTYPE_FACE, face);
        repeated.TypeIndex(LWPOLTYPE_PTCH, patch);
        auto pattern = std::make_shared<RepeatPattern>();
        pattern->polygons = {{0, 2, 5, face, 3, false}, {3, 1, 0, patch, 0, false}};
        pattern->corners = {2, 0, 1, 0, 1, 3, 2};
        pattern->points = 4;
        const Layer::Room room = repeated.MakeRepeatedRoom(pattern, copies);
        EXPECT_EQ(room.firstPoint, 2u);
        EXPECT_EQ(room.firstPolygon, 1u);
        EXPECT_EQ(room.firstCorner, 2u);
        for (uint32_t copy = 0; copy < copies; ++copy) {
            const uint32_t first = 2 + 4 * copy;
            for (uint32_t k = 0; k < 4; ++k) {
                stored.AddPoint({double(copy), double(k), 0});
                repeated.FillPoint(first + k, {double(copy), double(k), 0});
            }
            const uint32_t triangle[3] = {first + 2, first, first + 1}, quad[4] = {first, first + 1, first + 3, first + 2};
            uint32_t polygon = 0;
            stored.AddPolygon(triangle, 3, 2, LWPOLTYPE_FACE, polygon);
            stored.EditPolygon(polygon).tags = 5;
            stored.EditPolygon(polygon).flags = 3;
            stored.AddPolygon(quad, 4, 1, LWPOLTYPE_PTCH, polygon);
        }
    }
};

// Every record, corner and count of the two layers, as text; empty when they agree.
std::string Difference(const Layer &a, const Layer &b) {
    if (a.pointCount() != b.pointCount() || a.polygonCount() != b.polygonCount() ||
        a.totalCorners() != b.totalCorners())
        return "counts";
    for (uint32_t p = 0; p < a.polygonCount(); ++p) {
        const PolygonRecord x = a.polygon(p), y = b.polygon(p);
        const std::string at = "polygon " + std::to_string(p);
        if (x.firstCorner != y.firstCorner || x.surface != y.surface || x.tags != y.tags || x.flags != y.flags ||
            x.selected != y.selected || a.type(p) != b.type(p))
            return at + ": record";
        if (a.cornerCount(p) != b.cornerCount(p) || a.CornerList(p) != b.CornerList(p)) return at + ": corners";
        for (uint32_t point = 0; point < a.pointCount(); ++point)
            if (a.CornerOf(p, point) != b.CornerOf(p, point)) return at + ": CornerOf " + std::to_string(point);
    }
    for (uint32_t point = 0; point < a.pointCount(); ++point)
        if (a.position(point) != b.position(point)) return "point " + std::to_string(point);
    return "";
}

TEST(RepeatedRoom, ReadsAsTheSamePolygonsStored) {
    for (uint32_t copies : {1u, 2u, 5u}) {
        const Layers layers(copies);
        EXPECT_EQ(Difference(layers.repeated, layers.stored), "") << copies << " copies";
        EXPECT_FALSE(layers.repeated.IsRepeated(0));
        EXPECT_TRUE(layers.repeated.IsRepeated(2 * copies));
        EXPECT_FALSE(layers.repeated.IsRepeated(2 * copies + 1));
    }
}

// What changes a repeated polygon, adds after the room, or takes back part of
// a copy stores the copies first; a rollback to a copy's end, or to before
// the room, keeps them repeated.
TEST(RepeatedRoom, ChangesAndRollbacksKeepWhatIsRead) {
    struct Case {
        const char *what;
        bool storesThem;
        void (*change)(Layer &);
    };
    const Case cases[] = {
        {"a repeated polygon selected", true, [](Layer &layer) { layer.EditPolygon(4).selected = true; }},
        {"a polygon added after them", true,
         [](Layer &layer) {
             const uint32_t line[2] = {3, 4};
             uint32_t polygon = 0;
             layer.AddPolygon(line, 2, 0, LWPOLTYPE_FACE, polygon);
         }},
        {"a rollback to a copy's end", false, [](Layer &layer) { layer.Rollback({10, 5, 16}); }},
        {"a rollback into a copy", true, [](Layer &layer) { layer.Rollback({10, 4, 12}); }},
        {"a rollback to before the room", false, [](Layer &layer) { layer.Rollback({2, 1, 2}); }},
        {"a stored polygon changed", false, [](Layer &layer) { layer.EditPolygon(0).tags = 7; }},
    };
    for (const Case &c : cases) {
        Layers layers(3);
        c.change(layers.repeated);
        c.change(layers.stored);
        EXPECT_EQ(Difference(layers.repeated, layers.stored), "") << c.what;
        const Layer &layer = layers.repeated;
        const bool anyRepeated = layer.polygonCount() > 1 && layer.IsRepeated(layer.polygonCount() - 1);
        const bool roomLeft = layer.polygonCount() > 1;
        EXPECT_EQ(anyRepeated, roomLeft && !c.storesThem) << c.what;
    }
}

}  // namespace
