// The OBJ reader on what it takes beyond plain faces: point and line
// elements, faces of a hundred thousand corners with UVs, a point at two
// corners of one face; then assimp's OBJ test models.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/obj/obj_format.h"
#include "sim/document/document.h"
#include "tests/formats/layer_polygons.h"
#include "tests/formats/assimp_models.h"
#include "tests/formats/obj/obj_parse.h"

namespace {

using tooltest::ExpectCounts;
using tooltest::ModelCount;
using tooltest::Polygons;
using tooltest::Parse;

const char *const kFourPoints = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

// ---- OBJ point and line elements ----------------------------------------------

TEST(ObjElements, PointsAndLinesBecomeTheirPolygons) {
    using Corners = std::vector<std::vector<uint32_t>>;
    struct Case {
        const char *elements;
        Corners polygons;
    } cases[] = {
        {"p 1 3 2\n", {{0}, {2}, {1}}},
        {"p -1\n", {{3}}},
        {"l 1 2 3 4\n", {{0, 1}, {1, 2}, {2, 3}}},
        {"l 4 1\n", {{3, 0}}},
        {"l 1 2 1\n", {{0, 1}, {1, 0}}},  // a closed loop, as written
        {"f 1 2 3\nl 3 4\np 4\nf 4 1 2\n", {{0, 1, 2}, {2, 3}, {3}, {3, 0, 1}}},
    };
    for (const Case &c : cases) {
        auto parsed = Parse(std::string(kFourPoints) + c.elements);
        ASSERT_TRUE(parsed->ok) << c.elements << parsed->error;
        EXPECT_EQ(Polygons(parsed->document, parsed->layer), c.polygons) << c.elements;
        for (uint32_t p = 0; p < parsed->document.layer(parsed->layer).polygonCount(); ++p)
            EXPECT_EQ(parsed->document.layer(parsed->layer).type(p), LWPOLTYPE_FACE) << c.elements;
    }
}

TEST(ObjElements, PointsAndLinesTakeTheCurrentSurface) {
    auto parsed = Parse(std::string(kFourPoints) + "usemtl wire\nl 1 2 3\nusemtl dots\np 4 1\nusemtl\nl 2 3\n");
    ASSERT_TRUE(parsed->ok) << parsed->error;
    std::vector<std::string> surfaces;
    for (uint32_t p = 0; p < parsed->document.layer(parsed->layer).polygonCount(); ++p)
        surfaces.push_back(parsed->document.SurfaceOf(parsed->layer, p));
    EXPECT_EQ(surfaces, (std::vector<std::string>{"wire", "wire", "dots", "dots", "Default"}));
}

TEST(ObjElements, LineUVsGoToEachSegment) {
    // Point 2 gets UV 2 from the first segment; the second segment gives it
    // UV 3, which becomes that polygon's own value.
    auto parsed = Parse(std::string(kFourPoints) + "vt 0 0\nvt 0.5 0\nvt 0.5 1\nl 1/1 2/2\nl 2/3 3/1\n");
    ASSERT_TRUE(parsed->ok) << parsed->error;
    const sim::Document &document = parsed->document;
    ASSERT_EQ(document.vmaps().size(), 1u);
    float value[2];
    ASSERT_TRUE(document.GetPointValue(0, parsed->layer, 1, value));
    EXPECT_EQ(value[0], 0.5f);
    EXPECT_EQ(value[1], 0.0f);
    EXPECT_FALSE(document.GetPolygonValue(0, parsed->layer, 0, 1, value));
    ASSERT_TRUE(document.GetPolygonValue(0, parsed->layer, 1, 1, value));
    EXPECT_EQ(value[1], 1.0f);
    EXPECT_TRUE(parsed->info.warnings.empty());
}

TEST(ObjElements, MalformedPointsAndLinesAreRefusedWithTheirLine) {
    struct Case {
        const char *elements, *error;
    } cases[] = {
        {"l 1\n", "t.obj:5: a line needs at least two vertices"},
        {"l\n", "t.obj:5: a line needs at least two vertices"},
        {"p\n", "t.obj:5: a point element needs at least one vertex"},
        {"l 1 5\n", "t.obj:5: vertex index 5 is out of range (4 defined so far)"},
        {"p 0\n", "t.obj:5: vertex index 0: OBJ indices start at 1"},
        {"l 1/2 2\n", "t.obj:5: texture vertex index 2 is out of range (0 defined so far)"},
        {"curv 0 1 1 2\n", "t.obj:5: \"curv\" elements are not supported; only faces, lines and points are"},
    };
    for (const Case &c : cases) {
        auto parsed = Parse(std::string(kFourPoints) + c.elements);
        EXPECT_FALSE(parsed->ok) << c.elements;
        EXPECT_EQ(parsed->error, c.error);
    }
}

// ---- OBJ faces of many corners ----------------------------------------------

TEST(ObjLargeFace, AHundredThousandCornersWithUVsReadCorrectly) {
    // Every point stands at two corners: first with its own UV, then (in the
    // second half) with another, which the first-UV rule drops with one warning.
    constexpr uint32_t kPoints = 50000;
    std::string text;
    for (uint32_t i = 0; i < kPoints; ++i) text += "v " + std::to_string(i) + " 0 0\nvt " + std::to_string(i) + " 0\n";
    text += "vt -1 -1\nf";
    for (uint32_t i = 1; i <= kPoints; ++i) text += " " + std::to_string(i) + "/" + std::to_string(i);
    for (uint32_t i = 1; i <= kPoints; ++i) text += " " + std::to_string(i) + "/" + std::to_string(kPoints + 1);
    text += "\nf 1/" + std::to_string(kPoints + 1) + " 2/2 3/3\n";
    auto parsed = Parse(text);
    ASSERT_TRUE(parsed->ok) << parsed->error;
    const sim::Document &document = parsed->document;
    const uint32_t layer = parsed->layer;
    ASSERT_EQ(document.layer(layer).polygonCount(), 2u);
    ASSERT_EQ(document.layer(layer).cornerCount(0), 2 * kPoints);
    EXPECT_EQ(document.PointValueCount(0, layer), kPoints);
    EXPECT_EQ(document.CornerValueCount(0, layer), 1u);  // the second face's point 1 only
    float value[2];
    for (uint32_t point : {0u, 1u, 24999u, kPoints - 1}) {
        ASSERT_TRUE(document.GetPointValue(0, layer, point, value));
        EXPECT_EQ(value[0], float(point));
        EXPECT_FALSE(document.GetPolygonValue(0, layer, 0, point, value));
    }
    ASSERT_TRUE(document.GetPolygonValue(0, layer, 1, 0, value));
    EXPECT_EQ(value[0], -1.0f);
    EXPECT_EQ(parsed->info.warnings,
              (std::vector<std::string>{"t.obj: line " + std::to_string(2 * kPoints + 2) +
                                        ": a point at two corners of one face with two UVs keeps the first"}));
}

TEST(ObjLargeFace, TheFirstCornerWithAUVDecidesAcrossTheFace) {
    // Point 1's first corner has no UV, its second gives one, its third another.
    auto parsed = Parse(std::string(kFourPoints) + "vt 0 0\nvt 1 1\nvt 2 2\nf 1 2/1 1/2 3/1 1/3\n");
    ASSERT_TRUE(parsed->ok) << parsed->error;
    float value[2];
    ASSERT_TRUE(parsed->document.GetPointValue(0, parsed->layer, 0, value));
    EXPECT_EQ(value[0], 1.0f);
    EXPECT_EQ(parsed->info.warnings.size(), 1u);
}

// ---- A point at two corners of one face ----------------------------------------

TEST(ObjReader, APointAtTwoCornersOfOneFaceKeepsItsFirstUV) {
    // The host holds one value per point and polygon: the second UV of
    // point 1 in this face cannot be kept, and the reader says so once.
    sim::Document document;
    uint32_t layer = document.AddLayer(sim::LayerRole::Foreground);
    tool::ObjInfo info;
    std::string error;
    ASSERT_TRUE(tool::ParseObj("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 1\nf 1/1 2/1 1/2 3/1\nf 1/2 2/1 3/1\n",
                               "twice.obj", document, layer, info, error))
        << error;
    ASSERT_EQ(document.vmaps().size(), 1u);
    float value[2];
    ASSERT_TRUE(document.GetPointValue(0, layer, 0, value));
    EXPECT_EQ(value[1], 0.0f);
    EXPECT_FALSE(document.GetPolygonValue(0, layer, 0, 0, value));
    ASSERT_TRUE(document.GetPolygonValue(0, layer, 1, 0, value));  // another face may still differ
    EXPECT_EQ(value[1], 1.0f);
    EXPECT_EQ(info.warnings,
              (std::vector<std::string>{
                  "twice.obj: line 6: a point at two corners of one face with two UVs keeps the first"}));
}

// ---- assimp's OBJ test models -----------------------------------------------

TEST(AssimpModels, ObjPointsAndLinesRead) {
    // `assimp info` agrees on testline (8 vertices, 18 line faces) and
    // testpoints (8, 24 point faces); on testmixed it reports 54 faces, having
    // split each of the 6 quads into two triangles: 18 + 24 + 6 quads here.
    for (const ModelCount &model : {ModelCount{"OBJ/testline.obj", 8, 18}, ModelCount{"OBJ/testpoints.obj", 8, 24},
                                    ModelCount{"OBJ/testmixed.obj", 8, 48}})
        ExpectCounts(model);
}

}  // namespace
