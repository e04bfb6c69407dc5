// --scale, --rotate and --offset: the copies are the placement of the shaped
// background, worked out here with the C library's sines and the frame built
// from cross products; quarter turns are exact; the file's own background
// layer is written as it was; normals, morphs and spots follow the shape.
#include <gtest/gtest.h>

#include <cmath>

#include "formats/lwo/lwo_object.h"
#include "sim/document/document.h"
#include "testkit/mesh_files.h"
#include "tests/cli/in_process_tool.h"
#include "tests/support/temp_folder.h"

namespace {

using V = sim::Vec3;

V Add(const V &a, const V &b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
V Sub(const V &a, const V &b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V Mul(double s, const V &a) { return {s * a[0], s * a[1], s * a[2]}; }
// Right-handed: X × Y gives Z. The order of the arguments decides which way a normal points.
V Cross(const V &a, const V &b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// Needs a vector of non-zero length; a zero one would divide by zero and fill the result with NaN.
V Unit(const V &a) { return Mul(1.0 / std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]), a); }

// The shape as the help states it: scaled, turned about X, Y, Z in turn, moved.
struct Shape {
    V scale, degrees, offset;
    // Rotation alone, without scale or offset, so that normals and morph offsets can use it as
    // well as points.
    V Turn(V v) const {
        const double pi = std::acos(-1.0);
        for (int axis = 0; axis < 3; ++axis) {
            // With 90 about X, i is 1 and j is 2, c is about 0 and s is 1: (0, 1, 0) becomes (0,
            // 0, 1), so +Y goes to +Z.
            const double a = degrees[axis] * pi / 180, c = std::cos(a), s = std::sin(a);
            const int i = (axis + 1) % 3, j = (axis + 2) % 3;  // about X: Y to Z; about Y: Z to X; about Z: X to Y
            // Both old values are kept because v[i] is overwritten before v[j] is worked out from
            // it.
            const double vi = v[i], vj = v[j];
            v[i] = c * vi - s * vj;
            v[j] = s * vi + c * vj;
        }
        return v;
    }
    // The order matters: the scale acts along the background's own axes and the offset is not
    // turned. With scale 3, 90 about X and no offset, (0, 1, 0) goes to (0, 3, 0) and then (0, 0,
    // 3).
    V Point(const V &b) const { return Add(Turn({scale[0] * b[0], scale[1] * b[1], scale[2] * b[2]}), offset); }
};

// Where the command puts a copy: +Y on the target's normal, +X level, the
// origin on its centroid. Columns of the frame: X', Y', Z' = X' × Y'.
struct Target {
    V centroid, x, y, z;
    // Adds the centroid, so it suits positions. For a direction the tests subtract the centroid
    // again.
    V Place(const V &v) const { return Add(centroid, Add(Mul(v[0], x), Add(Mul(v[1], y), Mul(v[2], z)))); }
};

// Takes four corners, with the normal following their winding. The first target has edges (0, 0,
// 2) and (2, 0, 2), whose cross product (0, 4, 0) gives +Y; its centroid is (5, 1, 1) and its
// frame is the plain X, Y, Z.
Target TargetOf(const std::vector<V> &quad) {
    Target t;
    t.centroid = Mul(0.25, Add(Add(quad[0], quad[1]), Add(quad[2], quad[3])));
    t.y = Unit(Cross(Sub(quad[1], quad[0]), Sub(quad[2], quad[0])));
    // Here (y[2], 0, -y[0]) has next to no length and Unit could not normalise it, so X is fixed.
    // Otherwise that vector is level and at right angles to the normal: for the tilted target,
    // whose normal runs along (-2, 4, -2), it runs along (-1, 0, 1).
    if (std::abs(std::abs(t.y[1]) - 1) < 1e-12) t.x = {1, 0, 0};  // straight up or down: no heading
    else t.x = Unit({t.y[2], 0, -t.y[0]});
    t.z = Cross(t.x, t.y);
    return t;
}

// Facing up, tilted with a heading, and facing down.
const std::vector<std::vector<V>> kTargets = {
    {{4, 1, 0}, {4, 1, 2}, {6, 1, 2}, {6, 1, 0}},
    {{0, 0, 0}, {0, 1, 2}, {2, 2, 2}, {2, 1, 0}},
    {{0, -3, 0}, {1, -3, 0}, {1, -3, 1}, {0, -3, 1}},
};

// All vertices come before the faces, and OBJ counts vertices from 1 through the whole file: the
// second quad is "f 5 6 7 8". std::to_string writes six decimals, enough for the whole-number
// corners used here.
std::string ObjOf(const std::vector<std::vector<V>> &quads) {
    std::string text;
    for (const auto &quad : quads)
        for (const V &v : quad)
            text += "v " + std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]) + "\n";
    for (size_t q = 0; q < quads.size(); ++q)
        text += "f " + std::to_string(4 * q + 1) + " " + std::to_string(4 * q + 2) + " " + std::to_string(4 * q + 3) +
                " " + std::to_string(4 * q + 4) + "\n";
    return text;
}

// The same five points as in kBackgroundObj, in the same order; the tests match copies to them by
// index, so the two have to change together. Points 1 to 3 lie on +X, +Y and -Z.
const std::vector<V> kBackground = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0.3, 0.7, -0.2}};
const char kBackgroundObj[] =
    "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 -1\nv 0.3 0.7 -0.2\nvt 0 0\n"
    "f 1/1 2/1 3/1\nf 1/1 3/1 4/1\nf 2/1 5/1 3/1\n";

// Each test gets its own folder with the targets in fg.obj and the background in bg.obj. SetUp
// stops the test when the folder could not be made.
struct BackgroundShapeTest : ::testing::Test, tooltest::TempFolder {
    BackgroundShapeTest() : TempFolder("shape") {}
    void SetUp() override {
        ASSERT_FALSE(path.empty());
        Write("fg.obj", ObjOf(kTargets));
        Write("bg.obj", kBackgroundObj);
    }
    // The result's points, after `args` on fg.obj and bg.obj.
    std::vector<V> Points(const std::vector<std::string> &more) {
        std::vector<std::string> args = {"apply",        "--fg", Path("fg.obj"),  "--bg",
                                         Path("bg.obj"), "-o",   Path("out.obj"), "-q"};
        args.insert(args.end(), more.begin(), more.end());
        const tooltest::ToolRun run = tooltest::RunInProcess(args);
        // EXPECT and not ASSERT, because ASSERT needs a function returning void. After a failed
        // run the reading goes on and adds its own failures.
        EXPECT_EQ(run.status, 0) << run.err;
        sim::Document document;
        const uint32_t layer = document.AddLayer(sim::LayerRole::Foreground);
        tool::ObjInfo info;
        std::string error;
        EXPECT_TRUE(tool::ReadObj(Path("out.obj"), document, layer, info, error)) << error;
        std::vector<V> points;
        for (uint32_t p = 0; p < document.layer(layer).pointCount(); ++p)
            points.push_back(document.layer(layer).position(p));
        return points;
    }
};

TEST_F(BackgroundShapeTest, CopiesArePlacementsOfTheShapedBackground) {
    const Shape shapes[] = {
        {{2, 0.5, 1.5}, {30, 45, 60}, {0.1, -0.2, 0.3}},
        {{-1, -2, 0.25}, {-170, 12.5, 1000}, {0, 0, 0}},  // two negative factors: a half turn, no mirror
        {{1, 1, 1}, {0, 0, 0}, {-1, 2, 0.5}},
    };
    for (const Shape &shape : shapes) {
        // Six decimals hold each factor, angle and offset listed above in full, so the tool is
        // given the same shape the expectation uses.
        auto list = [](const V &v) {
            return std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]);
        };
        const std::vector<std::string> args = {"--scale",           list(shape.scale), "--rotate",
                                               list(shape.degrees), "--offset",        list(shape.offset)};
        SCOPED_TRACE(args[1] + " " + args[3] + " " + args[5]);
        const std::vector<V> points = Points(args);
        // The 12 target corners come first, then one copy of the 5 background points per target:
        // 27 in all.
        ASSERT_EQ(points.size(), 12 + 3 * kBackground.size());
        for (size_t t = 0; t < kTargets.size(); ++t) {
            const Target target = TargetOf(kTargets[t]);
            for (size_t b = 0; b < kBackground.size(); ++b) {
                const V expected = target.Place(shape.Point(kBackground[b]));
                // Copies follow the order of the targets: background point 2 on target 1 is point
                // 12 + 5 + 2 = 19.
                const V &got = points[12 + t * kBackground.size() + b];
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(got[k], expected[k], 1e-12) << "target " << t << ", background point " << b;
            }
        }
    }
}

TEST_F(BackgroundShapeTest, QuarterTurnsAreExact) {
    // Angles past a full turn or below zero are meant to land on the same exact axes: 450 is 360 +
    // 90, so the last case has the images of the first.
    struct Case {
        const char *degrees;
        V x, y, z;  // the images of +X, +Y, +Z
    } cases[] = {
        {"90,0,0", {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},       {"0,90,0", {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {"0,0,90", {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},       {"-90,180,270", {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {"450,-360,720", {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.degrees);
        const std::vector<V> points = Points({"--rotate", c.degrees, "--scale", "3"});
        const V centroid{5, 1, 1};  // the up-facing target: the copy is not turned
        // The images of background points 0 to 3 at scale 3. Point 3 lies on -Z, hence the factor
        // -3 on the image of +Z.
        const V image[] = {{0, 0, 0}, Mul(3, c.x), Mul(3, c.y), Mul(-3, c.z)};
        // The comparison is exact, so it stops before point 4, whose fractional coordinates may
        // round. For "0,0,90", point 1 goes to (0, 3, 0) and lands on (5, 4, 1).
        for (size_t b = 0; b < 4; ++b) {
            const V expected = Add(centroid, image[b]);
            for (int k = 0; k < 3; ++k) EXPECT_EQ(points[12 + b][k], expected[k]) << "background point " << b;
        }
    }
}

// The chunks of the layer numbered `number` in an LWO2 file: from its LAYR
// to the next LAYR, or to the surfaces and clips after the last layer.
std::string LayerChunks(const std::string &bytes, int number) {
    // Reads a big-endian 32-bit number. The cast to uint8_t comes first, since a plain char above
    // 127 may be negative and would spill ones into the higher bytes.
    auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
               uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
    };
    size_t begin = std::string::npos;
    // Starts past the 12-byte FORM header: the tag, the size and the form type, 4 bytes each.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        // IFF pads a chunk of odd size with one byte that its size leaves out: size 5 moves on by
        // 8 + 5 + 1 = 14.
        const size_t next = at + 8 + be32(at + 4) + (be32(at + 4) & 1);
        const bool layerEnds = id == "LAYR" || id == "SURF" || id == "CLIP" || id == "ENVL";
        // Tested before the start of a layer is looked for, so the next LAYR closes the current
        // one whatever its number.
        if (begin != std::string::npos && layerEnds) return bytes.substr(begin, at - begin);
        // The layer number is the first two bytes of the LAYR body, high byte first.
        if (id == "LAYR" && (uint8_t(bytes[at + 8]) << 8 | uint8_t(bytes[at + 9])) == number) begin = at;
        at = next;
    }
    // A layer that nothing follows runs to the end of the file; one that is not there gives an
    // empty string.
    return begin == std::string::npos ? std::string() : bytes.substr(begin);
}

// One LWO2 object: layer 1 the three targets with a UV map, layer 2 a
// background holding a normal, a morph offset and a spot per point, a
// normal per polygon, and an RGB colour that no shape may touch.
struct LwoFixture {
    sim::Document document;
    uint32_t fg, bg, norm, morf, spot, rgb;
    LwoFixture() {
        // Both layers get the role None and are told apart by their numbers, 1 and 2, which
        // LayerChunks later searches for.
        fg = document.AddLayer(sim::LayerRole::None, 1);
        bg = document.AddLayer(sim::LayerRole::None, 2);
        const uint32_t uv = document.AddVMap(LWVMAP_TXUV, "UV", 2);
        for (const auto &quad : kTargets) {
            std::vector<uint32_t> corners;
            for (const V &v : quad) corners.push_back(document.AddPoint(fg, v));
            document.AddPolygon(fg, corners);
        }
        norm = document.AddVMap(LWVMAP_NORM, "Normals", 3);
        morf = document.AddVMap(LWVMAP_MORF, "Bulge", 3);
        spot = document.AddVMap(LWVMAP_SPOT, "Spots", 3);
        rgb = document.AddVMap(LWID_('R', 'G', 'B', ' '), "Tint", 3);
        for (size_t b = 0; b < kBackground.size(); ++b) {
            const uint32_t p = document.AddPoint(bg, kBackground[b]);
            // The point's index goes into the UV, morph and spot values, so a value copied to the
            // wrong point would show up.
            const float f = float(b);
            document.SetPointValue(uv, bg, p, {0.1f * f, 0.2f});
            document.SetPointValue(norm, bg, p, {0.6f, 0.0f, -0.8f});
            document.SetPointValue(morf, bg, p, {0.1f * f, 0.25f, -0.5f});
            document.SetPointValue(spot, bg, p, {1.0f + f, 2.0f, 3.0f});
            // The negative zero is deliberate: adding 0 to it would give +0, so even an identity
            // transform could leave a trace.
            document.SetPointValue(rgb, bg, p, {0.5f, -0.0f, 1.0f});
        }
        document.AddPolygon(bg, {0, 1, 2});
        document.AddPolygon(bg, {0, 2, 3});
        // Corner 2 of the second polygon gets a normal of its own, different from the one its
        // point holds, so the two kinds can be told apart in the result.
        document.SetPolygonValue(norm, bg, 1, 2, {0.0f, 1.0f, 0.0f});
    }
};

TEST_F(BackgroundShapeTest, AnLwoObjectKeepsItsBackgroundLayerAndItsValuesFollowTheShape) {
    LwoFixture fixture;
    std::string bytes, error;
    const tool::LwoObject object = tool::ObjectOfLayers({tool::FileLayer{.number = 1, .documentLayer = fixture.fg},
                                                         tool::FileLayer{.number = 2, .documentLayer = fixture.bg}});
    ASSERT_TRUE(tool::FormatLwo(fixture.document, object, bytes, error)) << error;
    Write("object.lwo", bytes);
    const Shape shape{{2, 1, 0.5}, {30, 45, 60}, {0.1, 0.2, 0.3}};
    // Runs the same object twice, without a shape and with one, to compare the layers of the two
    // results.
    for (const auto &[out, more] :
         {std::pair<std::string, std::vector<std::string>>{"plain.lwo", {}},
          {"shaped.lwo", {"--scale", "2,1,0.5", "--rotate", "30,45,60", "--offset", "0.1,0.2,0.3"}}}) {
        std::vector<std::string> args = {"apply", Path("object.lwo"), "-o", Path(out), "-q"};
        args.insert(args.end(), more.begin(), more.end());
        const tooltest::ToolRun run = tooltest::RunInProcess(args);
        ASSERT_EQ(run.status, 0) << run.err;
    }
    const std::string plain = Read("plain.lwo"), shaped = Read("shaped.lwo");
    // A missing layer gives an empty string, and two empty strings would pass the comparisons
    // below.
    ASSERT_FALSE(LayerChunks(shaped, 2).empty());
    EXPECT_EQ(LayerChunks(shaped, 2), LayerChunks(bytes, 2)) << "the file's background layer, as it was";
    EXPECT_EQ(LayerChunks(shaped, 2), LayerChunks(plain, 2));
    EXPECT_NE(LayerChunks(shaped, 1), LayerChunks(plain, 1)) << "the copies are shaped";

    sim::Document result;
    tool::LwoObject read;
    ASSERT_TRUE(tool::ReadLwo(Path("shaped.lwo"), result, read, error)) << error;
    const uint32_t layer = read.layers.at(0).documentLayer;
    const int norm = result.FindVMap(LWVMAP_NORM, "Normals"), morf = result.FindVMap(LWVMAP_MORF, "Bulge"),
              spot = result.FindVMap(LWVMAP_SPOT, "Spots"), rgb = result.FindVMap(LWID_('R', 'G', 'B', ' '), "Tint");
    ASSERT_TRUE(norm >= 0 && morf >= 0 && spot >= 0 && rgb >= 0);
    // Normals: the inverse transpose of the shape, at the length they had.
    auto shapedNormal = [&](const V &n) {
        // For a scale followed by a rotation, the inverse transpose divides by the factors and
        // then turns. Here (0.6, 0, -0.8) becomes (0.3, 0, -1.6) before turning, and the next line
        // brings it back to length 1. No factor may be 0.
        const V turned = shape.Turn({n[0] / shape.scale[0], n[1] / shape.scale[1], n[2] / shape.scale[2]});
        return Mul(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), Unit(turned));
    };
    auto expectNear = [](const float *got, const V &expected, const std::string &what) {
        // The values are stored as floats, so the tolerance is far wider than the 1e-12 used for
        // the points.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], expected[k], 2e-6) << what << ", component " << k;
    };
    for (size_t t = 0; t < kTargets.size(); ++t) {
        const Target target = TargetOf(kTargets[t]);
        for (uint32_t b = 0; b < kBackground.size(); ++b) {
            const uint32_t point = uint32_t(12 + t * kBackground.size() + b);
            const std::string where = "target " + std::to_string(t) + ", point " + std::to_string(b);
            const double f = double(float(b));
            float got[3];
            ASSERT_TRUE(result.GetPointValue(uint32_t(norm), layer, point, got));
            // A normal is a direction: taking the centroid away leaves only the turn of the
            // target's frame.
            expectNear(got, Sub(target.Place(shapedNormal({0.6f, 0.0, -0.8f})), target.centroid), where + " normal");
            ASSERT_TRUE(result.GetPointValue(uint32_t(morf), layer, point, got));
            // A morph value is an offset from its point, so it is scaled and turned but not moved.
            // The product is taken in float first, to match the rounding in the fixture.
            const V offset =
                shape.Turn({shape.scale[0] * double(0.1f * float(f)), shape.scale[1] * 0.25, shape.scale[2] * -0.5});
            expectNear(got, Sub(target.Place(offset), target.centroid), where + " morph");
            ASSERT_TRUE(result.GetPointValue(uint32_t(spot), layer, point, got));
            // A spot is a position, so it takes the whole path of a point, with the shape's offset
            // and the target's centroid.
            expectNear(got, target.Place(shape.Point({1.0 + f, 2.0, 3.0})), where + " spot");
            ASSERT_TRUE(result.GetPointValue(uint32_t(rgb), layer, point, got));
            // -0 compares equal to 0, so the sign bit is checked separately.
            EXPECT_TRUE(got[0] == 0.5f && got[1] == 0.0f && std::signbit(got[1]) && got[2] == 1.0f)
                << where << " colour kept";
        }
        float got[3];
        // The 3 target polygons come first, then 2 per copy, and the 1 picks the second of them.
        // For target 1 that is polygon 3 + 2 + 1 = 6 and point 12 + 5 + 2 = 19.
        const uint32_t polygon = uint32_t(3 + 2 * t + 1), point = uint32_t(12 + t * kBackground.size() + 2);
        ASSERT_TRUE(result.GetPolygonValue(uint32_t(norm), layer, polygon, point, got));
        expectNear(got, Sub(target.Place(shapedNormal({0, 1, 0})), target.centroid), "per-polygon normal");
    }
}

}  // namespace
