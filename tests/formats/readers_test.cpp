// The readers on what they take beyond faces: OBJ point and line elements,
// large faces with UVs, the input's format told by its content, LightWave 5
// (LWOB) objects; small fixtures first, then assimp's test models where
// Debian's assimp-testmodels is installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fuzz/lwo_checks.h"
#include "sim/document/document.h"
#include "cli/cli.h"
#include "cli/material_libraries.h"
#include "cli/mesh_input.h"
#include "platform/input_file.h"
#include "formats/lwo/lwo_format.h"
#include "formats/lwob/lwob_format.h"
#include "formats/obj/obj_format.h"
#include "testkit/mesh_files.h"
#include "tests/formats/iff_bytes.h"
#include "tests/cli/in_process_tool.h"
#include "tests/formats/obj/obj_parse.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using namespace tooltest::iff;
using tooltest::Parse;
using tooltest::RunInProcess;
using tooltest::TempFolder;

// ExpectCounts joins each model's relative name to this folder, and a model that is not there
// fails its test rather than skipping it.
const fs::path kAssimpModels = "/usr/share/assimp/models";

// Each polygon as its corners (document points), in order.
std::vector<std::vector<uint32_t>> Polygons(const sim::Document &document, uint32_t layer) {
    // These are zero-based indices into the layer's points, so OBJ's point 1 shows up here as 0 in
    // the expected lists.
    std::vector<std::vector<uint32_t>> polygons;
    for (uint32_t p = 0; p < document.layer(layer).polygonCount(); ++p)
        polygons.push_back(document.layer(layer).CornerList(p));
    return polygons;
}

const char *const kFourPoints = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

// ---- OBJ point and line elements ----------------------------------------------

TEST(ObjElements, PointsAndLinesBecomeTheirPolygons) {
    using Corners = std::vector<std::vector<uint32_t>>;
    // A "p" gives one single-corner polygon for each index, and an "l" of n corners gives n - 1
    // polygons of two corners, so "l 1 2 3 4" makes three. A negative index counts back from the
    // last point defined: with four points, -1 is OBJ point 4, index 3 here.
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
        // Points and lines get no polygon type of their own: they are faces of one or two corners,
        // so only the corner count tells them from other faces.
        for (uint32_t p = 0; p < parsed->document.layer(parsed->layer).polygonCount(); ++p)
            EXPECT_EQ(parsed->document.layer(parsed->layer).type(p), LWPOLTYPE_FACE) << c.elements;
    }
}

TEST(ObjElements, PointsAndLinesTakeTheCurrentSurface) {
    // The elements give 2 + 2 + 1 polygons. The last "usemtl" has no name, which puts what follows
    // on "Default" instead of leaving "dots" in force.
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
    // All the UVs go into a single vertex map, which is why the calls below pass 0 as the map's
    // index.
    ASSERT_EQ(document.vmaps().size(), 1u);
    float value[2];
    // Index 1 is OBJ point 2, the one shared by both segments; its point value is UV 2, the one
    // the first segment gave it.
    ASSERT_TRUE(document.GetPointValue(0, parsed->layer, 1, value));
    EXPECT_EQ(value[0], 0.5f);
    EXPECT_EQ(value[1], 0.0f);
    // False means that the polygon has no value of its own at that point: the first segment goes
    // by the point's value.
    EXPECT_FALSE(document.GetPolygonValue(0, parsed->layer, 0, 1, value));
    // UV 2 and UV 3 have the same first number, 0.5, so only the second one, 0 against 1, shows
    // which of them was kept.
    ASSERT_TRUE(document.GetPolygonValue(0, parsed->layer, 1, 1, value));
    EXPECT_EQ(value[1], 1.0f);
    // The two UVs of point 2 stand in two different polygons, so both can be kept and there is
    // nothing to warn of. Only a conflict within one face loses a UV.
    EXPECT_TRUE(parsed->info.warnings.empty());
}

TEST(ObjElements, MalformedPointsAndLinesAreRefusedWithTheirLine) {
    struct Case {
        // The error is compared whole, with file name, line and counts. "Defined so far" counts
        // what stands above the element: four points from kFourPoints, and no vt lines at all.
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
    // The second half goes through the same points in the same order, so the two corners of a
    // point stand 50,000 corners apart in the face.
    for (uint32_t i = 1; i <= kPoints; ++i) text += " " + std::to_string(i) + "/" + std::to_string(kPoints + 1);
    // In this small face only point 1 has a UV other than its point value; points 2 and 3 use the
    // ones they already have. That makes exactly one polygon value in the layer.
    text += "\nf 1/" + std::to_string(kPoints + 1) + " 2/2 3/3\n";
    auto parsed = Parse(text);
    ASSERT_TRUE(parsed->ok) << parsed->error;
    const sim::Document &document = parsed->document;
    const uint32_t layer = parsed->layer;
    ASSERT_EQ(document.layer(layer).polygonCount(), 2u);
    // Corners that repeat a point are kept as corners; it is only their second UV that is dropped.
    ASSERT_EQ(document.layer(layer).cornerCount(0), 2 * kPoints);
    // One value for each point, although the large face names 100,000 UVs.
    EXPECT_EQ(document.PointValueCount(0, layer), kPoints);
    EXPECT_EQ(document.CornerValueCount(0, layer), 1u);  // the second face's point 1 only
    float value[2];
    // The first two points, one from the middle and the last one stand for the rest. In each the
    // large face must have no value of its own, since its second UV was dropped and not stored for
    // the polygon.
    for (uint32_t point : {0u, 1u, 24999u, kPoints - 1}) {
        ASSERT_TRUE(document.GetPointValue(0, layer, point, value));
        EXPECT_EQ(value[0], float(point));
        EXPECT_FALSE(document.GetPolygonValue(0, layer, 0, point, value));
    }
    // The second face does keep UV 50,001 at point 1: the rule of the first UV holds within one
    // face, not from one face to another.
    ASSERT_TRUE(document.GetPolygonValue(0, layer, 1, 0, value));
    EXPECT_EQ(value[0], -1.0f);
    // The 50,000 dropped UVs give a single warning. It names the face's line: 100,000 lines of
    // points and UVs, then the extra vt, then the face, so 2 * 50,000 + 2 = 100,002.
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
    // The three UVs hold 0, 1 and 2, so the 1 shows that the second corner's UV won: a corner
    // without a UV does not count as the first.
    EXPECT_EQ(value[0], 1.0f);
    // Only the third corner is in conflict. Going from no UV to a UV at the second one is not
    // worth a warning.
    EXPECT_EQ(parsed->info.warnings.size(), 1u);
}

// ---- assimp's OBJ test models -----------------------------------------------

struct ModelCount {
    // The path below kAssimpModels, with forward slashes.
    const char *file;
    uint32_t points, polygons;
};

// Loads a model through LoadMesh, the same entry the InputFormat tests use, so the format is told
// from the content here too. A failed ASSERT leaves only this function: the calling loop still
// goes on to the next model.
void ExpectCounts(const ModelCount &model) {
    const fs::path path = kAssimpModels / model.file;
    ASSERT_TRUE(fs::exists(path)) << path << ": install assimp-testmodels (script/bootstrap does)";
    sim::Document document;
    tool::MeshFile input;
    std::string error;
    ASSERT_TRUE(tool::LoadMesh(path.string(), tool::kDefaultMaxInputBytes, document, input, error)) << error;
    // The counts below are those of one layer, so a model read as several would be compared only
    // in part.
    ASSERT_EQ(input.layers.size(), 1u) << model.file;
    const sim::Layer &layer = document.layer(input.layers[0].documentLayer);
    EXPECT_EQ(layer.pointCount(), model.points) << model.file;
    EXPECT_EQ(layer.polygonCount(), model.polygons) << model.file;
}

TEST(AssimpModels, ObjPointsAndLinesRead) {
    // `assimp info` agrees on testline (8 vertices, 18 line faces) and
    // testpoints (8, 24 point faces); on testmixed it reports 54 faces, having
    // split each of the 6 quads into two triangles: 18 + 24 + 6 quads here.
    for (const ModelCount &model : {ModelCount{"OBJ/testline.obj", 8, 18}, ModelCount{"OBJ/testpoints.obj", 8, 24},
                                    ModelCount{"OBJ/testmixed.obj", 8, 48}})
        ExpectCounts(model);
}

// ---- LightWave 5 objects (LWOB) ------------------------------------------------

// A PNTS chunk of `points`.
std::string Pnts(const std::vector<std::array<float, 3>> &points) {
    std::string body;
    // Three floats of four bytes make 12 bytes a point. The five points of kFivePoints give 60,
    // and with the chunk's header of 8 bytes the 68 that the byte offsets in the malformed cases
    // rely on.
    for (const auto &p : points) body += F4(p[0]) + F4(p[1]) + F4(p[2]);
    return Chunk("PNTS", body);
}
// One POLS entry: its corners, then its surface number.
std::string Entry(const std::vector<uint32_t> &corners, int surface) {
    // The count, each corner and the surface number take two bytes each, so a triangle's entry is
    // 2 + 6 + 2 = 10 bytes long.
    std::string entry = U2(uint32_t(corners.size()));
    for (uint32_t corner : corners) entry += U2(corner);
    // The number is signed and is stored as two's complement: -2 becomes 0xFFFE. In POLS a
    // negative number means surface 2 with a count of detail polygons after the entry, and Entry
    // leaves that count to its caller.
    return entry + U2(uint16_t(int16_t(surface)));
}

// The first four points are the corners of a square, the fifth stands above its middle. The tests
// on LWOB and LWO2 input count on there being five.
const std::vector<std::array<float, 3>> kFivePoints = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 0.5f, 1}};
// Surface numbers start at 1 in this list: 1 is Red and 2 is Blue. Each name ends in a zero and is
// padded to an even length, 4 + 6 bytes, so the chunk takes 18 with its header.
const std::string kSurfaceNames = Chunk("SRFS", S0("Red") + S0("Blue"));

// A quad of Red; a triangle of Blue with one detail polygon (a line of Red);
// a triangle of Blue; a curve of Blue whose both ends are control points.
std::string SampleLwob() {
    // The U2(1) belongs to the entry before it, whose surface is -2: one detail polygon follows,
    // written as an entry like the others.
    const std::string pols =
        Entry({0, 1, 2, 3}, 1) + Entry({0, 1, 4}, -2) + U2(1) + Entry({1, 2}, 1) + Entry({2, 3, 4}, 2);
    // A curve's entry is followed by two bytes of flags; the 3 here comes back as the polygon's
    // flags in the test.
    const std::string crvs = Entry({0, 1, 2, 3}, 2) + U2(3);
    // SRFS comes first because surface numbers are looked up among the names read so far. The SURF
    // chunk is there to bring out the warning that its settings are not carried.
    return Form("LWOB", kSurfaceNames + Pnts(kFivePoints) + Chunk("POLS", pols) + Chunk("CRVS", crvs) +
                            Chunk("SURF", S0("Red") + Chunk("COLR", std::string(4, '\x80'))));
}

TEST(Lwob, PolygonsDetailsAndCurvesRead) {
    sim::Document document;
    tool::LwoObject object;
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(tool::ParseLwob(SampleLwob(), "s.lwo", document, object, warnings, error)) << error;
    ASSERT_EQ(object.layers.size(), 1u);
    const uint32_t layer = object.layers[0].documentLayer;
    // An LWOB object has no layers of its own; all of it is read into one layer numbered 1.
    EXPECT_EQ(document.layer(layer).number, 1);
    EXPECT_EQ(document.layer(layer).pointCount(), 5u);
    // The detail polygon becomes an ordinary polygon right after the one it belongs to, and the
    // curve follows because CRVS comes after POLS in the file.
    EXPECT_EQ(Polygons(document, layer),
              (std::vector<std::vector<uint32_t>>{{0, 1, 2, 3}, {0, 1, 4}, {1, 2}, {2, 3, 4}, {0, 1, 2, 3}}));
    std::vector<std::string> surfaces;
    std::vector<LWID> types;
    // Five polygons: the three main ones of POLS, the detail polygon and the curve.
    for (uint32_t p = 0; p < 5; ++p) {
        surfaces.push_back(document.SurfaceOf(layer, p));
        types.push_back(document.layer(layer).type(p));
    }
    // The second polygon's -2 is read as surface 2, so it is Blue, while its detail polygon keeps
    // its own surface, Red.
    EXPECT_EQ(surfaces, (std::vector<std::string>{"Red", "Blue", "Red", "Blue", "Blue"}));
    EXPECT_EQ(types,
              (std::vector<LWID>{LWPOLTYPE_FACE, LWPOLTYPE_FACE, LWPOLTYPE_FACE, LWPOLTYPE_FACE, LWPOLTYPE_CURV}));
    EXPECT_EQ(document.layer(layer).polygon(4).flags, 3);
    // The tags keep the order of SRFS, not the order in which the polygons first use the names.
    EXPECT_EQ(object.tags, (std::vector<std::string>{"Red", "Blue"}));
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "s.lwo: the settings of 1 surface (LightWave 5 SURF chunks) are not carried: LWO2 lays them "
                  "out otherwise; the polygons keep their surface names"}));
}

TEST(Lwob, WritesAsLwo2ThatReadsToTheSameDocument) {
    // The LWO2 reader takes LWOB too; what it reads writes as LWO2, which
    // reads back to the same document and writes the same bytes again.
    const std::string bytes = SampleLwob();
    // CheckLwoBytes returns a null pointer when it has nothing to report, so a failure prints what
    // it returned.
    EXPECT_EQ(CheckLwoBytes(bytes), nullptr);
    sim::Document document;
    tool::LwoObject object;
    std::string error, written;
    ASSERT_TRUE(tool::ParseLwo(bytes, "s.lwo", document, object, error)) << error;
    ASSERT_TRUE(tool::FormatLwo(document, object, written, error)) << error;
    EXPECT_TRUE(tool::IsForm(written, LWID_('L', 'W', 'O', '2')));
    // The search is for the whole chunk, with its size and padding, so a third name or another
    // order would not match.
    EXPECT_NE(written.find(Chunk("TAGS", S0("Red") + S0("Blue"))), std::string::npos);
}

TEST(Lwob, MalformedObjectsAreRefusedNamingTheChunk) {
    // The FORM's header takes 12 bytes, so with SRFS (18) and PNTS (68) before it, in either
    // order, a chunk starts at byte 98 and its contents at 106. Without SRFS it starts at 80, with
    // contents at 88.
    const std::string points = Pnts(kFivePoints);  // 68 bytes; SRFS is 18
    struct Case {
        // The error leaves out the "m.lwo: " in front. The offsets in it follow from the sizes: a
        // triangle's entry at byte 106 is 10 bytes long, so the count of detail polygons missing
        // after it is reported at 116. Where two are announced and one is there, the message
        // counts the one still missing.
        std::string chunks, error;
    } cases[] = {
        {kSurfaceNames + points + Chunk("POLS", Entry({0, 1, 2}, 0)),
         "chunk POLS at byte 98: surface number 0 at byte 106 is out of range (2 surfaces in SRFS so far)"},
        {kSurfaceNames + points + Chunk("POLS", Entry({0, 1, 2}, 3)),
         "chunk POLS at byte 98: surface number 3 at byte 106 is out of range (2 surfaces in SRFS so far)"},
        {points + kSurfaceNames + Chunk("CRVS", Entry({0, 1}, -1) + U2(0)),
         "chunk CRVS at byte 98: surface number -1 at byte 106 is out of range (2 surfaces in SRFS so far)"},
        {points + Chunk("POLS", Entry({0, 1, 2}, 1)),
         "chunk POLS at byte 80: surface number 1 at byte 88 is out of range (0 surfaces in SRFS so far)"},
        {kSurfaceNames + points + Chunk("POLS", Entry({0, 9, 2}, 1)),
         "chunk POLS at byte 98: point index 9 out of range (5 points)"},
        {kSurfaceNames + points + Chunk("POLS", Entry({0, 1, 2}, 1).substr(0, 7)),
         "chunk POLS at byte 98: truncated polygon at byte 106"},
        {kSurfaceNames + points + Chunk("POLS", Entry({0, 1, 2}, -1)),
         "chunk POLS at byte 98: no count of detail polygons at byte 116"},
        {kSurfaceNames + points + Chunk("POLS", Entry({0, 1, 2}, -1) + U2(2) + Entry({0, 1}, 1)),
         "chunk POLS at byte 98: 1 announced detail polygons are missing at its end"},
        {kSurfaceNames + points + Chunk("CRVS", Entry({0, 1, 2}, 1)),
         "chunk CRVS at byte 98: truncated polygon at byte 106"},
        {Chunk("SRFS", "Red"), "chunk SRFS at byte 12: a surface name without its terminating zero"},
        {Chunk("PNTS", std::string(10, '\0')), "chunk PNTS at byte 12: its size is not a whole number of points"},
    };
    for (const Case &c : cases) {
        sim::Document document;
        tool::LwoObject object;
        std::vector<std::string> warnings;
        std::string error;
        // Form puts a correct size on every case, so it is the chunk inside that is refused, not
        // the FORM around it.
        EXPECT_FALSE(tool::ParseLwob(Form("LWOB", c.chunks), "m.lwo", document, object, warnings, error));
        EXPECT_EQ(error, "m.lwo: " + c.error);
    }
    sim::Document document;
    tool::LwoObject object;
    std::vector<std::string> warnings;
    std::string error;
    // The whole object has 12 + 18 = 30 bytes, and its size field says 22: the type's 4 and the
    // chunk's 18, without the first 8 bytes of the header.
    std::string tooShort = Form("LWOB", kSurfaceNames);
    // Cutting two bytes leaves 28 while the FORM still claims to reach byte 8 + 22 = 30.
    tooShort.resize(tooShort.size() - 2);
    EXPECT_FALSE(tool::ParseLwob(tooShort, "m.lwo", document, object, warnings, error));
    EXPECT_EQ(error, "m.lwo: the FORM's size 22 runs past the end of the file (28 bytes)");
}

TEST(AssimpModels, LwobObjectsRead) {
    // Debian's `assimp info` fails on every one of these ("Unable to build a
    // valid node graph"); the counts are their PNTS sizes / 12 and their
    // POLS entries.
    for (const ModelCount &model : {ModelCount{"LWO/LWOB/ConcavePolygon.lwo", 64, 1},
                                    ModelCount{"LWO/LWOB/sphere_with_mat_gloss_10pc.lwo", 266, 288},
                                    ModelCount{"LWO/LWOB/sphere_with_mat_gloss_50pc.lwo", 266, 288},
                                    ModelCount{"LWO/LWOB/MappingModes/bluewithcylindrictexz.lwo", 8, 6}}) {
        ExpectCounts(model);
        std::ifstream file(kAssimpModels / model.file, std::ios::binary);
        // The extra parentheses around the first iterator are needed: without them the line would
        // declare a function instead of a string.
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(CheckLwoBytes(bytes), nullptr) << model.file;
    }
}

// ---- The input's format, from its content -------------------------------------

std::string SmallLwo2() {
    // A small LWO2 object made with the tool's own writer: five points and one quad, the 5 and 1
    // expected in the cases below.
    sim::Document document;
    const uint32_t layer = document.AddLayer(sim::LayerRole::None, 1);
    for (const auto &p : kFivePoints) document.AddPoint(layer, {p[0], p[1], p[2]});
    document.AddPolygon(layer, {0, 1, 2, 3}, "Green");
    std::string bytes, error;
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value and so does not
    // compile in a function that returns a string.
    EXPECT_TRUE(tool::FormatLwo(document, tool::SingleLayerObject(layer), bytes, error)) << error;
    return bytes;
}

TEST(InputFormat, TheContentDecidesNotTheName) {
    TempFolder folder("readers");
    ASSERT_FALSE(folder.path.empty());
    const std::string obj = std::string(kFourPoints) + "f 1 2 3\n";
    // The names disagree with the bytes on purpose: LightWave objects named .obj, OBJ text named
    // .lwo, and names that tell nothing. Any choice made by the extension would fail at least one
    // row.
    struct Case {
        const char *name;
        std::string bytes;
        std::string format;  // the title of the table's row that reads it
        uint32_t points, polygons;
    } cases[] = {
        {"object.bin", SmallLwo2(), "LWO2", 5, 1},
        {"object.obj", SmallLwo2(), "LWO2", 5, 1},
        {"object", SampleLwob(), "LWOB", 5, 5},
        {"old.obj", SampleLwob(), "LWOB", 5, 5},
        {"mesh.lwo", obj, "OBJ", 4, 1},
        {"mesh.txt", obj, "OBJ", 4, 1},
    };
    for (const Case &c : cases) {
        sim::Document document;
        tool::MeshFile input;
        std::string error;
        ASSERT_TRUE(tool::LoadMesh(folder.Write(c.name, c.bytes), tool::kDefaultMaxInputBytes, document, input, error))
            << c.name << ": " << error;
        // The format is a pointer, and the next lines read through it, so the test has to stop
        // here if it is null.
        ASSERT_NE(input.format, nullptr) << c.name;
        EXPECT_EQ(input.format->title, c.format) << c.name;
        // Both LightWave formats have numbered layers; OBJ does not.
        EXPECT_EQ(input.format->numberedLayers, c.format != "OBJ") << c.name;
        ASSERT_EQ(input.layers.size(), 1u) << c.name;
        const sim::Layer &layer = document.layer(input.layers[0].documentLayer);
        EXPECT_EQ(layer.pointCount(), c.points) << c.name;
        EXPECT_EQ(layer.polygonCount(), c.polygons) << c.name;
    }
}

TEST(InputFormat, WhatIsNoObjectIsRefusedSayingWhy) {
    TempFolder folder("readers");
    ASSERT_FALSE(folder.path.empty());
    // A FORM of another type is refused as a LightWave object even when it is named .obj. Text
    // with a NUL byte is refused by the OBJ reader, and for a name ending in .lwo the message also
    // says why it was read as OBJ at all. The strings are built with a length of 8, since
    // otherwise they would end before that NUL.
    struct Case {
        const char *name;
        std::string bytes, error;
    } cases[] = {
        {"picture.obj", Form("ILBM", ""), ": not a LightWave object (no FORM of type LWO2 or LWOB at byte 0)"},
        {"binary.lwo", std::string("v 0 0 0\0", 8),
         ": no FORM of type LWO2 or LWOB at byte 0, so read as OBJ text: {}:1: a NUL byte is not text"},
        {"binary.bin", std::string("v 0 0 0\0", 8), ":1: a NUL byte is not text"},
    };
    for (const Case &c : cases) {
        sim::Document document;
        tool::MeshFile input;
        std::string error;
        const std::string path = folder.Write(c.name, c.bytes);
        EXPECT_FALSE(tool::LoadMesh(path, tool::kDefaultMaxInputBytes, document, input, error)) << c.name;
        std::string expected = path + c.error;
        // A "{}" stands for the path where a message names it a second time; the path is only
        // known once the folder exists.
        if (const size_t at = expected.find("{}"); at != std::string::npos) expected.replace(at, 2, path);
        EXPECT_EQ(error, expected);
    }
}

TEST(InputFormat, AnLwobForegroundWritesAsLwo2WithItsSurfaces) {
    TempFolder folder("readers");
    ASSERT_FALSE(folder.path.empty());
    // One quad with surface number 2, Blue. Red is used by no polygon and still has to reach the
    // result's tags.
    const std::string fg =
        folder.Write("fg.dat", Form("LWOB", kSurfaceNames + Pnts(kFivePoints) + Chunk("POLS", Entry({0, 1, 2, 3}, 2))));
    const std::string bg =
        folder.Write("bg.obj", "v 0 0 0\nv 0.1 0 0\nv 0 0.1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n");
    const std::string out = (folder.path / "out.lwo").string();
    const tooltest::ToolRun run = RunInProcess({"apply", "--fg", fg, "--bg", bg, "-o", out, "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream file(out, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(tool::IsForm(written, LWID_('L', 'W', 'O', '2')));
    sim::Document document;
    tool::LwoObject object;
    std::string error;
    ASSERT_TRUE(tool::ParseLwo(written, "out.lwo", document, object, error)) << error;
    ASSERT_EQ(object.layers.size(), 1u);
    const uint32_t layer = object.layers[0].documentLayer;
    // The foreground's five points and the three of a single copy of the background's triangle.
    EXPECT_EQ(document.layer(layer).pointCount(), 5u + 3u);
    ASSERT_EQ(document.layer(layer).polygonCount(), 2u);
    // The foreground's polygon comes before the copy's.
    EXPECT_EQ(document.SurfaceOf(layer, 0), "Blue");
    EXPECT_EQ(object.tags[0], "Red");  // SRFS names first, in their order
    EXPECT_EQ(object.tags[1], "Blue");
}

// ---- Material libraries of an OBJ result ---------------------------------------

TEST(ResultMtllibs, BothInputsLibrariesOnceEachNamedFromTheResultsFolder) {
    using Lines = std::vector<std::string>;
    // The lines of each input name libraries relative to that input's folder, and the expected
    // ones name them relative to the output's. In "one file by two names", ../lib/a.mtl seen from
    // /m/fg and a.mtl seen from /m/lib are both /m/lib/a.mtl, which from /m is lib/a.mtl, listed
    // once.
    struct Case {
        const char *what;
        Lines fg, bg;
        std::string fgPath, bgPath, output;
        Lines expected;
    } cases[] = {
        {"one folder: lines as they came",
         {"mtllib  a.mtl\r"},
         {"mtllib b.mtl"},
         "/m/fg.obj",
         "/m/bg.obj",
         "/m/out.obj",
         {"mtllib  a.mtl\r", "mtllib b.mtl"}},
        {"the same library twice",
         {"mtllib a.mtl"},
         {"mtllib ./a.mtl c.mtl"},
         "/m/fg.obj",
         "/m/bg.obj",
         "/m/out.obj",
         {"mtllib a.mtl", "mtllib c.mtl"}},
        {"a line of repeats only goes",
         {"mtllib a.mtl b.mtl"},
         {"mtllib b.mtl", "mtllib a.mtl"},
         "/m/fg.obj",
         "/m/bg.obj",
         "/m/out.obj",
         {"mtllib a.mtl b.mtl"}},
        {"other folders",
         {"mtllib mat/a.mtl"},
         {"mtllib ../shared/b.mtl"},
         "/m/fg/fg.obj",
         "/m/bg/bg.obj",
         "/m/out/result.obj",
         {"mtllib ../fg/mat/a.mtl", "mtllib ../shared/b.mtl"}},
        {"one file by two names",
         {"mtllib ../lib/a.mtl"},
         {"mtllib a.mtl"},
         "/m/fg/fg.obj",
         "/m/lib/bg.obj",
         "/m/out.obj",
         {"mtllib lib/a.mtl"}},
        {"absolute paths kept",
         {"mtllib /libs/a.mtl"},
         {"mtllib /libs/a.mtl /libs/b.mtl"},
         "/m/fg.obj",
         "/n/bg.obj",
         "/o/out.obj",
         {"mtllib /libs/a.mtl", "mtllib /libs/b.mtl"}},
        {"no libraries", {}, {"mtllib"}, "/m/fg.obj", "/n/bg.obj", "/o/out.obj", {}},
    };
    // The foreground goes first, so its spelling and place are kept when both inputs name the same
    // library, and the repeat is dropped from the background's line.
    for (const Case &c : cases)
        EXPECT_EQ(tool::ResultMtllibs({{c.fgPath, &c.fg}, {c.bgPath, &c.bg}}, c.output), c.expected) << c.what;
}

TEST(ResultMtllibs, AnObjResultListsTheLibrariesOfBothInputs) {
    TempFolder folder("readers");
    ASSERT_FALSE(folder.path.empty());
    fs::create_directories(folder.path / "fg");
    fs::create_directories(folder.path / "bg");
    fs::create_directories(folder.path / "out");
    const std::string fg = folder.Write("fg/fg.obj", "mtllib walls.mtl\n" + std::string(kFourPoints) + "f 1 2 3 4\n");
    // Seen from bg, ../fg/walls.mtl is the foreground's own library, so of this line only
    // stones.mtl should be left. None of the .mtl files exists in the folder: the names are worked
    // out from the paths alone.
    const std::string bg = folder.Write("bg/bg.obj",
                                        "mtllib stones.mtl ../fg/walls.mtl\nv 0 0 0\nv 0.1 0 0\nv 0 0.1 0\n"
                                        "vt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n");
    const std::string out = (folder.path / "out" / "result.obj").string();
    const tooltest::ToolRun run = RunInProcess({"apply", "--fg", fg, "--bg", bg, "-o", out, "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream file(out);
    std::string first, second, third;
    std::getline(file, first);
    std::getline(file, second);
    std::getline(file, third);
    EXPECT_EQ(first, "mtllib ../fg/walls.mtl");
    EXPECT_EQ(second, "mtllib ../bg/stones.mtl");
    // The third line already has to be a point, which shows that no further mtllib line was
    // written.
    EXPECT_EQ(third.rfind("v ", 0), 0u) << third;
}

// ---- Background surfaces in an LWO2 result ------------------------------------

std::string Sub(const char *id, const std::string &body) {
    // An LWO2 subchunk has a size of two bytes, where a chunk has four. The size counts the body
    // without the zero that pads an odd one to an even length.
    return std::string(id, 4) + U2(uint32_t(body.size())) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}
// The index comes first, in four bytes, then the file's name in a STIL subchunk. MaterialsOf reads
// both back at fixed offsets, so the two must change together.
std::string Clip(uint32_t index, const std::string &file) { return Chunk("CLIP", U4(index) + Sub("STIL", S0(file))); }
// A surface of one colour, with an image block naming CLIP `image` (0: none).
std::string Surf(const std::string &name, float red, uint32_t image) {
    // Only the red part of the colour differs from call to call, so two surfaces with the same
    // name, red and image come out byte for byte alike.
    std::string body = S0(name) + S0("") + Sub("COLR", F4(red) + F4(0.5f) + F4(0.5f) + U2(0));
    // The image is named by its CLIP's index, not by its file, so the number means something only
    // next to the CLIP chunks of the same object.
    if (image) body += Sub("BLOK", Sub("IMAP", S0("\x80") + Sub("CHAN", "COLR")) + Sub("IMAG", U2(image)));
    return Chunk("SURF", body);
}

// The CLIP and SURF chunks an object kept, in order, and the IMAG index in
// each SURF (0: none), by its name.
struct Materials {
    std::vector<std::string> surfaces;
    std::vector<std::pair<uint32_t, std::string>> clips;  // index, file
    std::map<std::string, uint32_t> images;
};

Materials MaterialsOf(const tool::LwoObject &object) {
    Materials found;
    // Chunks are kept in two places: before the layers, and after each layer. Both are gathered,
    // in that order, so a chunk is found wherever the reader put it.
    std::vector<std::string> chunks = object.keptBefore;
    for (const tool::LwoLayer &layer : object.layers)
        chunks.insert(chunks.end(), layer.keptAfter.begin(), layer.keptAfter.end());
    for (const std::string &chunk : chunks) {
        if (chunk.compare(0, 4, "CLIP") == 0) {
            // The index takes bytes 8 to 11, highest first, and the lower two are enough for the
            // small numbers used here. The casts keep a byte above 127 from turning negative.
            const uint32_t index = uint32_t(uint8_t(chunk[11])) | uint32_t(uint8_t(chunk[10])) << 8;
            // The name starts at byte 18: 8 for the chunk's header, 4 for the index and 6 for the
            // header of STIL. It ends at its terminating zero.
            found.clips.emplace_back(index, std::string(chunk.c_str() + 18));
        } else if (chunk.compare(0, 4, "SURF") == 0) {
            const std::string name(chunk.c_str() + 8);
            found.surfaces.push_back(name);
            // A plain search of the bytes, which will do because no name in these tests contains
            // "IMAG". The index follows the four letters and two bytes of size, so it stands at +6
            // and +7.
            const size_t imag = chunk.find("IMAG");
            found.images[name] =
                imag == std::string::npos ? 0 : uint32_t(uint8_t(chunk[imag + 6])) << 8 | uint8_t(chunk[imag + 7]);
        }
    }
    return found;
}

TEST(BackgroundSurfaces, TheCopiesSurfacesAndImagesAreCarried) {
    TempFolder folder("readers");
    ASSERT_FALSE(folder.path.empty());
    std::string bytes, error;
    {
        sim::Document document;
        const uint32_t layer = document.AddLayer(sim::LayerRole::None, 1);
        for (const auto &p : kFivePoints) document.AddPoint(layer, {p[0], p[1], p[2]});
        document.AddPolygon(layer, {0, 1, 2, 3}, "Stone");
        tool::LwoObject object = tool::SingleLayerObject(layer);
        // The CLIP and SURF chunks are put in by hand as kept chunks, which the writer passes on.
        // The foreground's Stone uses its image 1, a.png, and Same has no image.
        object.layers[0].keptAfter = {Clip(1, "a.png"), Surf("Stone", 0.1f, 1), Surf("Same", 0.3f, 0)};
        ASSERT_TRUE(tool::FormatLwo(document, object, bytes, error)) << error;
    }
    const std::string fg = folder.Write("fg.lwo", bytes);
    {
        sim::Document document;
        const uint32_t layer = document.AddLayer(sim::LayerRole::None, 1);
        const uint32_t uv = document.AddVMap(LWVMAP_TXUV, "UV", 2);
        for (int k = 0; k < 5; ++k) {
            // The points zigzag, with every second one raised by 0.05, so any three in a row make
            // a triangle that is not flat.
            document.AddPoint(layer, {0.1 * k, 0.05 * (k % 2), 0});
            document.SetPointValue(uv, layer, uint32_t(k), {float(k) / 4, 0});
        }
        document.AddPolygon(layer, {0, 1, 2}, "Stone");
        document.AddPolygon(layer, {1, 2, 3}, "Moss");
        document.AddPolygon(layer, {2, 3, 4}, "Same");
        tool::LwoObject object = tool::SingleLayerObject(layer);
        // One surface for each way a background surface can go: Stone has a foreground namesake
        // with other settings, Moss is new, Same equals the foreground's, and no polygon uses
        // Unused.
        object.layers[0].keptAfter = {Clip(1, "b.png"), Surf("Stone", 0.2f, 1), Surf("Moss", 0.4f, 1),
                                      Surf("Same", 0.3f, 0), Surf("Unused", 0.5f, 1)};
        ASSERT_TRUE(tool::FormatLwo(document, object, bytes, error)) << error;
    }
    const std::string bg = folder.Write("bg.lwo", bytes);
    const std::string out = (folder.path / "out.lwo").string();
    // Run without --quiet, unlike the other runs here, because the warning on the error output is
    // part of the check.
    const tooltest::ToolRun run = RunInProcess({"apply", "--fg", fg, "--bg", bg, "-o", out});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("quorvane: warning: the background's surface \"Stone\" has other settings than the "
                           "foreground's of that name: the copies carry it as \"Stone (background)\"\n"),
              std::string::npos)
        << run.err;

    std::ifstream file(out, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    sim::Document document;
    tool::LwoObject object;
    ASSERT_TRUE(tool::ParseLwo(written, "out.lwo", document, object, error)) << error;
    const Materials materials = MaterialsOf(object);
    // The foreground's surfaces come first, then the background's Stone under its new name and
    // Moss. Same is not written twice, and Unused is left out because no copied polygon needs it.
    EXPECT_EQ(materials.surfaces, (std::vector<std::string>{"Stone", "Same", "Stone (background)", "Moss"}));
    // The background's image 1 is another file than the foreground's 1: it becomes 2.
    EXPECT_EQ(materials.clips, (std::vector<std::pair<uint32_t, std::string>>{{1, "a.png"}, {2, "b.png"}}));
    // Stone (background) and Moss both pointed to image 1 in their own file, and both must follow
    // b.png to 2. The foreground's Stone stays at 1.
    EXPECT_EQ(materials.images,
              (std::map<std::string, uint32_t>{{"Stone", 1}, {"Same", 0}, {"Stone (background)", 2}, {"Moss", 2}}));
    std::vector<std::string> surfaces;
    const uint32_t layer = object.layers[0].documentLayer;
    for (uint32_t p = 0; p < document.layer(layer).polygonCount(); ++p)
        surfaces.push_back(document.SurfaceOf(layer, p));
    // The foreground's quad, then the background's three triangles in their order. Only the one
    // whose surface was renamed has another name than in its own file.
    EXPECT_EQ(surfaces, (std::vector<std::string>{"Stone", "Stone (background)", "Moss", "Same"}));
}

}  // namespace
