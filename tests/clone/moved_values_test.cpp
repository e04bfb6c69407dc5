// The command end to end: a copy's normals (NORM) and morph offsets (MORF)
// turn with it, its spot positions (SPOT) are placed as its points are, per
// point and per polygon, on a tilted target and in the up and down bands;
// every other map, these types at another dimension included, is kept to the
// bit.
#include <cmath>
#include <cstring>
#include <ostream>

#include "sim/document/geometry.h"
#include "tests/clone/command_fixture.h"

using sim::Vec3;

namespace {

// The rows of a copy's rotation, and its target.
struct Target {
    const char *name;
    std::vector<Vec3> face;
    Vec3 rows[3];
};
void PrintTo(const Target &target, std::ostream *out) { *out << target.name; }

const double kR2 = std::sqrt(2.0), kR3 = std::sqrt(3.0), kR6 = std::sqrt(6.0);
const Target kTargets[] = {
    // Normal (1, 1, 1)/√3: +Y onto the normal, +X level.
    {"tilted",
     {{3, 0, 0}, {2, 1, 0}, {2, 0, 1}},
     {{1 / kR2, 1 / kR3, 1 / kR6}, {0, 1 / kR3, -2 / kR6}, {-1 / kR2, 1 / kR3, 1 / kR6}}},
    // Straight up: the copy is only moved.
    {"up band", {{5, 0, 0}, {5, 0, 1}, {6, 0, 1}, {6, 0, 0}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    // Straight down: half a turn about X.
    {"down band", {{0, 2, 0}, {1, 2, 0}, {1, 2, 1}, {0, 2, 1}}, {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}},
};

Vec3 Turn(const Vec3 (&rows)[3], const Vec3 &v) {
    Vec3 turned;
    for (size_t r = 0; r < 3; ++r) turned[r] = rows[r][0] * v[0] + rows[r][1] * v[1] + rows[r][2] * v[2];
    return turned;
}

Vec3 Of(const std::vector<float> &value) { return {value.at(0), value.at(1), value.at(2)}; }
Vec3 Add(const Vec3 &a, const Vec3 &b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
std::vector<float> AsFloats(const Vec3 &v) { return {float(v[0]), float(v[1]), float(v[2])}; }

bool SameBits(const std::vector<float> &a, const std::vector<float> &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

void ExpectNear(const Vec3 &got, const Vec3 &expected, const char *what) {
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], expected[k], 1e-6) << what << ", component " << k;
}

// The background: a triangle whose three points (exact in float) hold
// values in every map, and whose polygon holds values of its own at a corner
// in every map.
struct Background {
    uint32_t points[3], polygon;
    Vec3 positions[3] = {{0.5, 0.25, -0.75}, {1, 0, 0}, {0, 1, 0.5}};
    std::vector<float> normals[3] = {{0.6f, 0, 0.8f}, {0, 1, 0}, {-0.48f, 0.6f, 0.64f}};
    std::vector<float> offsets[3] = {{0.1f, 0.2f, 0.3f}, {-0.5f, 0, 0.25f}, {0, 0, 0}};
    std::vector<float> cornerNormal{0, 0, 1}, cornerOffset{1, 1, 0};
    // Kept maps: -0.0 would turn into +0.0 if the identity ever touched them.
    std::vector<float> tint{-0.0f, 0.5f, 1}, wide{-0.0f, 0.1f, 0.2f, 0.3f}, flat{-0.0f, 1};
    uint32_t normalMap, offsetMap, spotMap, tintMap, wideMap, flatMap;

    Background(sim::Document &doc, uint32_t layer) {
        for (int i = 0; i < 3; ++i) points[i] = doc.AddPoint(layer, positions[i]);
        polygon = doc.AddPolygon(layer, {points[0], points[1], points[2]});
        normalMap = doc.AddVMap(LWVMAP_NORM, "Normal", 3);
        offsetMap = doc.AddVMap(LWVMAP_MORF, "Bulge", 3);
        spotMap = doc.AddVMap(LWVMAP_SPOT, "Spot", 3);
        tintMap = doc.AddVMap(LWVMAP_RGB, "Tint", 3);
        wideMap = doc.AddVMap(LWVMAP_MORF, "Wide", 4);
        flatMap = doc.AddVMap(LWVMAP_NORM, "Flat", 2);
        for (int i = 0; i < 3; ++i) {
            doc.SetPointValue(normalMap, layer, points[i], normals[i]);
            doc.SetPointValue(offsetMap, layer, points[i], offsets[i]);
            doc.SetPointValue(spotMap, layer, points[i], AsFloats(positions[i]));  // each point's own position
            doc.SetPointValue(tintMap, layer, points[i], tint);
            doc.SetPointValue(wideMap, layer, points[i], wide);
            doc.SetPointValue(flatMap, layer, points[i], flat);
        }
        doc.SetPolygonValue(normalMap, layer, polygon, points[1], cornerNormal);
        doc.SetPolygonValue(offsetMap, layer, polygon, points[2], cornerOffset);
        doc.SetPolygonValue(spotMap, layer, polygon, points[0], AsFloats(positions[2]));
        doc.SetPolygonValue(tintMap, layer, polygon, points[0], tint);
        doc.SetPolygonValue(wideMap, layer, polygon, points[0], wide);
        doc.SetPolygonValue(flatMap, layer, polygon, points[0], flat);
    }
};

std::vector<float> PointValue(const sim::Document &doc, uint32_t map, uint32_t layer, uint32_t point) {
    std::vector<float> value(size_t(doc.vmaps()[map].dim));
    EXPECT_TRUE(doc.GetPointValue(map, layer, point, value.data())) << "map " << map << ", point " << point;
    return value;
}

std::vector<float> CornerValue(const sim::Document &doc, uint32_t map, uint32_t layer, uint32_t polygon,
                               uint32_t point) {
    std::vector<float> value(size_t(doc.vmaps()[map].dim));
    EXPECT_TRUE(doc.GetPolygonValue(map, layer, polygon, point, value.data())) << "map " << map;
    return value;
}

class MovedValues : public ::testing::TestWithParam<Target> {};

TEST_P(MovedValues, FollowTheCopyWhereTheyAreDirectionsOrPositions) {
    const Target &target = GetParam();
    CommandRig t;
    sim::Document &doc = t.host.document;
    sim::Shape face = sim::AddFace(doc, t.layers.fg, target.face);
    sim::SelectAll(doc, face);
    Background bg(doc, t.layers.bg);
    const sim::Layer &fg = doc.layer(t.layers.fg);
    const uint32_t firstNew = fg.pointCount(), copyPolygon = fg.polygonCount();
    Vec3 centroid{0, 0, 0};
    for (const Vec3 &p : target.face)
        for (size_t k = 0; k < 3; ++k) centroid[k] += p[k] / double(target.face.size());

    ASSERT_EQ(t.RunCommand(), AFUNC_OK);
    EXPECT_TRUE(t.Errors().empty());
    ASSERT_EQ(fg.pointCount(), firstNew + 3);
    const uint32_t into = t.layers.fg;
    auto copyOf = [&](int i) { return firstNew + uint32_t(i); };  // in background scan order
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("point " + std::to_string(i));
        ExpectNear(Of(PointValue(doc, bg.normalMap, into, copyOf(i))), Turn(target.rows, Of(bg.normals[i])), "normal");
        // The copy's morph target is the source's morph target, placed.
        const Vec3 morphed = Add(fg.position(copyOf(i)), Of(PointValue(doc, bg.offsetMap, into, copyOf(i))));
        ExpectNear(morphed, Add(centroid, Turn(target.rows, Add(bg.positions[i], Of(bg.offsets[i])))), "morph target");
        // Placed by the points' own arithmetic: the copy's position, rounded to float.
        EXPECT_EQ(PointValue(doc, bg.spotMap, into, copyOf(i)), AsFloats(fg.position(copyOf(i))));
        EXPECT_TRUE(SameBits(PointValue(doc, bg.tintMap, into, copyOf(i)), bg.tint));
        EXPECT_TRUE(SameBits(PointValue(doc, bg.wideMap, into, copyOf(i)), bg.wide));
        EXPECT_TRUE(SameBits(PointValue(doc, bg.flatMap, into, copyOf(i)), bg.flat));
    }
    ExpectNear(Of(CornerValue(doc, bg.normalMap, into, copyPolygon, copyOf(1))), Turn(target.rows, Of(bg.cornerNormal)),
               "the corner's normal");
    ExpectNear(Of(CornerValue(doc, bg.offsetMap, into, copyPolygon, copyOf(2))), Turn(target.rows, Of(bg.cornerOffset)),
               "the corner's offset");
    EXPECT_EQ(CornerValue(doc, bg.spotMap, into, copyPolygon, copyOf(0)), AsFloats(fg.position(copyOf(2))));
    EXPECT_TRUE(SameBits(CornerValue(doc, bg.tintMap, into, copyPolygon, copyOf(0)), bg.tint));
    EXPECT_TRUE(SameBits(CornerValue(doc, bg.wideMap, into, copyPolygon, copyOf(0)), bg.wide));
    EXPECT_TRUE(SameBits(CornerValue(doc, bg.flatMap, into, copyPolygon, copyOf(0)), bg.flat));
    t.ExpectContractKept();
}

INSTANTIATE_TEST_SUITE_P(Clone, MovedValues, ::testing::ValuesIn(kTargets), [](const auto &info) {
    std::string name = info.param.name;
    for (char &c : name)
        if (c == ' ') c = '_';
    return name;
});

}  // namespace
