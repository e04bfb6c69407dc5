// What users put in an OBJ file comes back out: groups, smoothing groups
// and object names as polygon tags, vertex colours as a colour map, the
// surfaces as they were (no line added); what cannot be kept is warned of
// with its count, and what is no OBJ text is refused saying what it is.
#include <algorithm>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/cli.h"
#include "formats/lwo/lwo_format.h"
#include "testkit/mesh_files.h"
#include "formats/obj/obj_format.h"
#include "sim/document/document.h"
#include "tests/cli/in_process_tool.h"
#include "tests/formats/obj/obj_parse.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using tooltest::Parse;
using tooltest::ParsedObj;
using tooltest::RunInProcess;
using tooltest::TempFolder;

// The polygon's tag of `type`, or "-" when it has none.
std::string Tag(const ParsedObj &parsed, uint32_t polygon, LWID type) {
    // The first tag of the type wins. The "-" lets a test compare a missing tag as plain text, so
    // no test may use "-" as a real name.
    for (const auto &[tagType, name] : parsed.document.Tags(parsed.layer, polygon))
        if (tagType == type) return name;
    return "-";
}

const char kTriangles[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n";

TEST(ObjTags, GroupsSmoothingAndObjectNamesBecomeTheFacesTags) {
    // Each statement holds until the next of its kind. The two spaces in "Left  Arm" read as one,
    // "s off" and "s 0" both end smoothing, and a bare "g" ends the group but leaves the object
    // name. The l and p elements become polygons too and take the tags in force, so the five
    // elements match the five rows of expected values.
    auto parsed = Parse(std::string(kTriangles) +
                        "f 1 2 3\n"
                        "o Body\ng Left  Arm\ns 1\nf 1 2 3\n"
                        "s off\nf 2 3 4\n"
                        "g\ns 2\nl 1 2\n"
                        "s 0\np 4\n");
    ASSERT_TRUE(parsed->ok) << parsed->error;
    struct Expected {
        const char *object, *part, *smoothing;
    } expected[] = {
        {"-", "-", "-"}, {"Body", "Left Arm", "1"}, {"Body", "Left Arm", "-"}, {"Body", "-", "2"}, {"Body", "-", "-"}};
    ASSERT_EQ(parsed->document.layer(parsed->layer).polygonCount(), 5u);
    for (uint32_t p = 0; p < 5; ++p) {
        // Adds the polygon's index to the message of a check that fails in this pass.
        SCOPED_TRACE(p);
        EXPECT_EQ(Tag(*parsed, p, tool::kObjectTag), expected[p].object);
        EXPECT_EQ(Tag(*parsed, p, tool::kPartTag), expected[p].part);
        EXPECT_EQ(Tag(*parsed, p, tool::kSmoothingTag), expected[p].smoothing);
    }
    EXPECT_EQ(parsed->info.warnings, std::vector<std::string>{});
}

TEST(ObjRoundTrip, TagsColoursAndSurfacesComeBackLineForLine) {
    // No line is added (no `usemtl Default` before the first faces) and none lost.
    const std::vector<std::string> files = {
        std::string(kTriangles) + "f 1 2 3\n",
        "v 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 0 1 0 0 0 0.5\nf 1 2 3\n",
        "v 0 0 0 1 0 0 0.25\nv 1 0 0 0 1 0 1\nv 0 1 0\nf 1 2 3\n",
        std::string(kTriangles) + "f 1 2 3\no Body\ng Arm\nusemtl Skin\ns 1\nf 1 2 3\ns off\nf 2 3 4\n" +
            "g\nusemtl Default\nf 1 2 3\ng Leg\ns 4\nl 1 2\n",
        // Normals per point and, at point 3 of the second face, per polygon; point 4 has no UV.
        std::string(kTriangles) + "vt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\nvn 1 0 0\nf 2/1/1 4//1 3/1/2\n",
    };
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        auto parsed = Parse(file);
        ASSERT_TRUE(parsed->ok) << parsed->error;
        std::string refusal;
        std::vector<std::string> warnings;
        // The empty third argument is the list of material libraries, so no mtllib line is
        // written. A refusal would return an empty text, and its reason is then printed with the
        // failure.
        EXPECT_EQ(tool::FormatObj(parsed->document, parsed->layer, {}, &refusal, &warnings), file) << refusal;
        EXPECT_EQ(warnings, std::vector<std::string>{});
    }
}

TEST(ObjColours, RgbAndRgbaBecomeColourMapsOfTheirDimension) {
    // The count of numbers decides the kind: six are a position and RGB, seven a position and
    // RGBA, three a position alone. Here points 0, 1 and 2 are RGB, uncoloured and RGBA.
    auto parsed = Parse("v 0 0 0 0.5 0.25 1\nv 1 0 0\nv 0 1 0 1 1 1 0.5\nf 1 2 3\n");
    ASSERT_TRUE(parsed->ok) << parsed->error;
    const sim::Document &document = parsed->document;
    // Both maps bear the same name and are told apart by their type alone, so a search needs both.
    const int rgb = document.FindVMap(LWVMAP_RGB, tool::kColorMapName);
    const int rgba = document.FindVMap(LWVMAP_RGBA, tool::kColorMapName);
    // A map that is not found gives a negative index, which the casts to uint32_t below would turn
    // into a huge one; the test therefore has to stop here.
    ASSERT_GE(rgb, 0);
    ASSERT_GE(rgba, 0);
    EXPECT_EQ(document.vmaps()[uint32_t(rgb)].dim, 3);
    EXPECT_EQ(document.vmaps()[uint32_t(rgba)].dim, 4);
    float value[4];
    // The components used are exact in binary (0.5, 0.25, 1), so the floats can be compared for
    // equality.
    ASSERT_TRUE(document.GetPointValue(uint32_t(rgb), parsed->layer, 0, value));
    EXPECT_EQ(std::vector<float>(value, value + 3), (std::vector<float>{0.5f, 0.25f, 1}));
    // A point without a colour has no value in the map at all, rather than a default such as black
    // or white.
    EXPECT_FALSE(document.GetPointValue(uint32_t(rgb), parsed->layer, 1, value));
    ASSERT_TRUE(document.GetPointValue(uint32_t(rgba), parsed->layer, 2, value));
    EXPECT_EQ(value[3], 0.5f);
}

TEST(ObjReading, WhatIsDroppedIsWarnedOfWithItsCount) {
    auto parsed = Parse(std::string(kTriangles) +
                        "v 2 2 2 0.5\nv 3 3 3 1\nvn 0 0 1\nvn 0 1 0\nvt 0 0 0.5\nvp 0.5\n"
                        "mg 1\nmg off\nfrobnicate\nf 1 2 3\n");
    ASSERT_TRUE(parsed->ok) << parsed->error;
    EXPECT_EQ(
        parsed->info.warnings,
        (std::vector<std::string>{"t.obj: 1 vertex weights (w) other than 1 dropped: the document holds positions",
                                  "t.obj: 1 texture vertices' third coordinates (w) other than 0 dropped",
                                  "t.obj: 3 statements the tool has no place for, dropped (mg 2, vp 1)",
                                  "t.obj: 1 lines beginning with no OBJ keyword, ignored (the first on line 13)"}));
}

// The normal polygon p's corner k shows: its own value, else its point's.
std::array<float, 3> NormalAt(const ParsedObj &parsed, uint32_t map, uint32_t p, uint32_t k) {
    // No normal in these tests is (-9, -9, -9), so a corner for which neither lookup finds a value
    // fails its comparison instead of passing by chance.
    std::array<float, 3> normal{-9, -9, -9};
    // A null pointer means that this corner has no value of its own, and the value of its point
    // applies.
    if (const float *own = parsed.document.CornerValue(map, parsed.layer, p, k)) return {own[0], own[1], own[2]};
    parsed.document.GetPointValue(map, parsed.layer, parsed.document.layer(parsed.layer).corner(p, k), normal.data());
    return normal;
}

TEST(ObjNormals, VnBecomesTheNormMapPerPointWhereCornersAgreeElsePerPolygon) {
    // Two triangles over the edge 2-3: point 2 has one normal in both, point
    // 3 another in the second (a hard edge); the normals as the file gives
    // them, not scaled. Point 4 has none.
    auto parsed = Parse(std::string(kTriangles) +
                        "vn 0 0 1\nvn 0 0 2\nvn 1 0 0\n"
                        "f 1//1 2//1 3//1\nf 2//1 4 3//3\nf 3//2 2//1 1//1\n");
    // Points 1 and 2 have the same normal wherever one is given, so one value per point is enough.
    // Point 3 has normals 1, 3 and 2 in turn: the first becomes the value of the point, the other
    // two are kept on their polygons. Normals 1 and 2 point the same way but differ in length, and
    // that alone makes them differ.
    ASSERT_TRUE(parsed->ok) << parsed->error;
    EXPECT_EQ(parsed->info.warnings, std::vector<std::string>{});
    const int map = parsed->document.FindVMap(LWVMAP_NORM, "Normal");
    ASSERT_GE(map, 0);
    EXPECT_EQ(parsed->document.vmaps()[uint32_t(map)].dim, 3);
    using N = std::array<float, 3>;
    const N z{0, 0, 1};
    // Corner 2 of polygon 0 is point 3, which shows its point value here, although the later
    // polygons have their own.
    EXPECT_EQ(NormalAt(*parsed, uint32_t(map), 0, 2), z);
    // Corner 0 of polygon 1 is point 2; it has no value of its own, so this goes through the
    // fallback to the point.
    EXPECT_EQ(NormalAt(*parsed, uint32_t(map), 1, 0), z);
    EXPECT_EQ(NormalAt(*parsed, uint32_t(map), 1, 2), (N{1, 0, 0}));
    EXPECT_EQ(NormalAt(*parsed, uint32_t(map), 2, 0), (N{0, 0, 2}));
    float none[3];
    // Index 3 is the file's point 4, given without a normal in a face whose other corners have
    // one. It gets no value, and that face is still accepted.
    EXPECT_FALSE(parsed->document.GetPointValue(uint32_t(map), parsed->layer, 3, none));
    EXPECT_EQ(parsed->document.PointValueCount(uint32_t(map), parsed->layer), 3u);
    EXPECT_EQ(parsed->document.CornerValueCount(uint32_t(map), parsed->layer), 2u);  // point 3, twice
}

TEST(ObjNormals, MalformedOrMissingNormalsAreRefusedWithTheirLine) {
    struct Case {
        const char *text, *error;
    } cases[] = {
        {"vn 0 1\n", "t.obj:5: a vertex normal takes 3 coordinates"},
        {"vn 0 1 x\n", "t.obj:5: malformed number \"x\""},
        {"vn 0 1 1e39\n", "t.obj:5: number \"1e39\" is out of range: beyond 3.4e38, the most it can hold"},
        {"vn 0 1 0\nf 1//2 2//1 3//1\n", "t.obj:6: normal index 2 is out of range (1 defined so far)"},
    };
    for (const Case &c : cases) {
        auto parsed = Parse(std::string(kTriangles) + c.text);
        EXPECT_FALSE(parsed->ok) << c.text;
        EXPECT_EQ(parsed->error, c.error) << c.text;
    }
}

TEST(ObjNormals, LinesAndPointsAreWrittenWithoutThemAndNonFiniteOnesAreRefused) {
    // Points 1 to 3 get the normal from the face. Point 4 is named with a normal only by the line
    // and the point element, so it ends up with none.
    auto parsed = Parse(std::string(kTriangles) + "vn 0 1 0\nf 1//1 2//1 3//1\nl 3//1 4//1\np 4//1\n");
    ASSERT_TRUE(parsed->ok) << parsed->error;
    std::string refusal;
    std::vector<std::string> warnings;
    EXPECT_EQ(tool::FormatObj(parsed->document, parsed->layer, {}, &refusal, &warnings),
              std::string(kTriangles) + "vn 0 1 0\nf 1//1 2//1 3//1\nl 3 4\np 4\n");
    // The reader drops the normals the l and p lines give (they would not come
    // back); the writer still meets point 3's own normal on the line.
    EXPECT_NE(std::find(parsed->info.warnings.begin(), parsed->info.warnings.end(),
                        "t.obj: 2 points and lines (of one or two corners) with normals: the normals dropped, as a "
                        "point or a line has no side to face"),
              parsed->info.warnings.end())
        << ::testing::PrintToString(parsed->info.warnings);
    // The count is 1, not 2: the line touches point 3, which has the face's normal, while the
    // point element uses point 4, which has none.
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "lines and points with normals, written without them (OBJ's l and p take no vn): 1"}));
    // The index needs no check here, as the vn line in the text just compared shows that the map
    // exists.
    const uint32_t map = uint32_t(parsed->document.FindVMap(LWVMAP_NORM, "Normal"));
    parsed->document.SetPolygonValue(map, parsed->layer, 0, 2, {0, NAN, 0});
    // A refusal leaves no partial text: the result is empty and the reason is in the string passed
    // in.
    EXPECT_EQ(tool::FormatObj(parsed->document, parsed->layer, {}, &refusal), "");
    EXPECT_EQ(refusal, "polygon 0: a normal of it is not finite");
    // The NaN set on polygon 0 is still there, yet the refusal names point 1, so the values of
    // points are reported before those of polygons.
    parsed->document.SetPointValue(map, parsed->layer, 1, {INFINITY, 0, 0});
    EXPECT_EQ(tool::FormatObj(parsed->document, parsed->layer, {}, &refusal), "");
    EXPECT_EQ(refusal, "point 1: its normal is not finite");
}

TEST(ObjReading, LineEndsLfCrLfAndCrReadAlike) {
    // The comment comes first on purpose of the lone CR case: a reader that did not end a line at
    // CR would take the whole text for one comment and find no points.
    const std::string lf = "# a comment first\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Rock\ng Top\nf 1 2 3\n";
    auto reference = Parse(lf);
    ASSERT_TRUE(reference->ok) << reference->error;
    for (const char *end : {"\r\n", "\r"}) {
        std::string text;
        // Both branches are made strings because the end may be two characters while the others
        // are single ones.
        for (char c : lf) text += c == '\n' ? std::string(end) : std::string(1, c);
        auto parsed = Parse(text);
        ASSERT_TRUE(parsed->ok) << parsed->error;
        // Equal descriptions show that the documents match; the written texts are then compared as
        // well.
        EXPECT_EQ(sim::DescribeDocument(parsed->document), sim::DescribeDocument(reference->document));
        EXPECT_EQ(tool::FormatObj(parsed->document, parsed->layer, {}),
                  tool::FormatObj(reference->document, reference->layer, {}));
    }
}

TEST(ObjReading, TextThatIsNoObjAndColoursNoFloatHoldsAreRefused) {
    // The explicit length of 6 keeps the zero bytes, at the first of which a plain C string would
    // end. The literals are split because "\0" followed by the digit 0 would be read as one octal
    // escape. Neither text has a byte order mark, so the encoding has to show from where the zeros
    // stand.
    const std::string u16le(
        "v\0 \0"
        "0\0",
        6),
        u16be = std::string(
            "\0v\0 \0"
            "0",
            6);
    // Some texts share their beginning: the UTF-32 mark FF FE 00 00 starts with the UTF-16 mark FF
    // FE, so the longer pattern has to win. For plain text the share of unknown lines decides: 2
    // of 3 in the letter refuse the file, whereas a single unknown line among many valid ones only
    // brings a warning. These texts stand alone, without kTriangles, so their lines count from 1.
    struct Case {
        std::string text, error;
    } cases[] = {
        {"\xFF\xFEv\0", "t.obj: UTF-16 text: save it as UTF-8"},
        {"\xFE\xFF\0v", "t.obj: UTF-16 text: save it as UTF-8"},
        {u16le, "t.obj: UTF-16 text: save it as UTF-8"},
        {u16be, "t.obj: UTF-16 text: save it as UTF-8"},
        {std::string("\xFF\xFE\0\0v\0\0\0", 8), "t.obj: UTF-32 text: save it as UTF-8"},
        {std::string("v\0\0\0 \0\0\0", 8), "t.obj: UTF-32 text: save it as UTF-8"},
        {"  {\"asset\": {\"version\": \"2.0\"}}\n", "t.obj: JSON text, not OBJ"},
        {"<?xml version=\"1.0\"?>\n<COLLADA/>\n", "t.obj: XML or HTML text, not OBJ"},
        {"newmtl Rock\nKd 1 0 0\nKa 0 0 0\n",
         "t.obj: this seems to be a material library (MTL), not OBJ: give the .obj file that names it (3 of 3 "
         "lines; the first on line 1)"},
        {"v 0 0 0 1e39 0 0\n",
         "t.obj:1: the colour value \"1e39\" is beyond the range of 32-bit floats, which hold it"},
        {"Dear user,\nthis is a letter.\nv 0 0 0\n",
         "t.obj: this seems to be no OBJ: most of its lines begin with no OBJ keyword (2 of 3 lines; the first on "
         "line 1)"},
    };
    for (const Case &c : cases) {
        auto parsed = Parse(c.text);
        EXPECT_FALSE(parsed->ok) << c.error;
        EXPECT_EQ(parsed->error, c.error);
    }
    // An empty file, or comments only, is an empty OBJ.
    for (const char *empty : {"", "# nothing\n\n"}) EXPECT_TRUE(Parse(empty)->ok) << empty;
}

TEST(ObjWriting, NamesThatWouldReadBackOtherwiseAreRefusedNamingThePolygon) {
    // Each name here would come back from an OBJ file changed, cut short or not at all, so the
    // writer refuses it rather than alter it.
    struct Case {
        std::string surface, reason;
    } cases[] = {
        {"Metal #1", "it holds a '#', which begins a comment in OBJ"},
        {" Lead", "it begins or ends with a space, which OBJ readers drop"},
        {"Trail ", "it begins or ends with a space, which OBJ readers drop"},
        {"Two  spaces", "it holds two spaces in a row, which OBJ reads as one"},
        {"", "it is empty, and an OBJ line cannot name nothing"},
    };
    for (const Case &c : cases) {
        sim::Document document;
        const uint32_t layer = document.AddLayer(sim::LayerRole::None);
        // Gives (0,0), (1,1) and (2,0), a triangle with an area; both polygons below use these
        // same three points.
        for (int i = 0; i < 3; ++i) document.AddPoint(layer, {double(i), double(i % 2), 0});
        // Polygon 0 has a good name, so the refusal must find and name polygon 1 and not simply
        // the first.
        document.AddPolygon(layer, {0, 1, 2}, "Fine");
        document.AddPolygon(layer, {0, 1, 2}, c.surface);
        std::string refusal;
        EXPECT_EQ(tool::FormatObj(document, layer, {}, &refusal), "");
        EXPECT_EQ(refusal, "polygon 1: the surface name \"" + c.surface +
                               "\" cannot be an OBJ usemtl name: " + c.reason + "; rename the surface");
        // A group name likewise.
        document.SetSurface(layer, 1, "Fine");
        // The surface has its good name again by now, so a refusal can come only from the tag. An
        // empty tag is refused as well, not taken for the absence of a group.
        document.SetTags(layer, 1, {{tool::kPartTag, c.surface}});
        EXPECT_EQ(tool::FormatObj(document, layer, {}, &refusal), "");
        EXPECT_EQ(refusal, "polygon 1: the PART tag \"" + c.surface + "\" cannot be an OBJ \"g\" name: " + c.reason);
    }
}

TEST(ObjWriting, TagsObjHasNoLineForAreWarnedOfWithTheirCount) {
    sim::Document document;
    const uint32_t layer = document.AddLayer(sim::LayerRole::None);
    for (int i = 0; i < 3; ++i) document.AddPoint(layer, {double(i), double(i % 2), 0});
    for (int i = 0; i < 3; ++i) document.AddPolygon(layer, {0, 1, 2});
    // COLR stands for a tag type without an OBJ statement. It is on polygons 0 and 2, hence the
    // count of 2, and the PART tag beside it on polygon 0 must still be written.
    document.SetTags(layer, 0, {{LWID_('C', 'O', 'L', 'R'), "7"}, {tool::kPartTag, "Arm"}});
    document.SetTags(layer, 2, {{LWID_('C', 'O', 'L', 'R'), "7"}});
    std::vector<std::string> warnings;
    // The group of polygon 0 has to be closed by a bare "g" before polygon 1, or a reader would
    // put the rest in Arm too. Polygon 2 has no group either, so nothing is repeated for it.
    // Polygons added without a surface get no usemtl line.
    EXPECT_EQ(tool::FormatObj(document, layer, {}, nullptr, &warnings),
              "v 0 0 0\nv 1 1 0\nv 2 0 0\ng Arm\nf 1 2 3\ng\nf 1 2 3\nf 1 2 3\n");
    EXPECT_EQ(warnings, std::vector<std::string>{"polygon tags OBJ has no line for, left out: 2 (COLR 2; OBJ holds "
                                                 "one group, smoothing group and object name per polygon)"});
}

// ---- The copies ------------------------------------------------------------

TEST(ObjCopies, CarryTheBackgroundsGroupsSmoothingAndColours) {
    TempFolder folder("fidelity");
    ASSERT_FALSE(folder.path.empty());
    // The foreground has neither groups nor colours, so whatever of these the output holds came
    // from the background.
    const std::string fg = folder.Write("fg.obj", "v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nf 1 2 3 4\n");
    const std::string bg = folder.Write("bg.obj",
                                        "v 0 0 0 1 0 0\nv 0.1 0 0 0 1 0\nv 0 0.1 0 0 0 1\nvt 0 0\nvt 1 0\nvt 0 1\n"
                                        "g Leaf\ns 3\nf 1/1 2/2 3/3\n");
    const tooltest::ToolRun run =
        RunInProcess({"apply", "--fg", fg, "--bg", bg, "-o", (folder.path / "out.obj").string(), "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    auto parsed = Parse(folder.Read("out.obj"));
    ASSERT_TRUE(parsed->ok) << parsed->error;
    // The foreground quad and one copy of the background triangle, in that order; the checks below
    // rely on it.
    ASSERT_EQ(parsed->document.layer(parsed->layer).polygonCount(), 2u);
    EXPECT_EQ(Tag(*parsed, 0, tool::kPartTag), "-");
    EXPECT_EQ(Tag(*parsed, 1, tool::kPartTag), "Leaf");
    EXPECT_EQ(Tag(*parsed, 1, tool::kSmoothingTag), "3");
    const int rgb = parsed->document.FindVMap(LWVMAP_RGB, tool::kColorMapName);
    ASSERT_GE(rgb, 0);
    // Only the three points of the copy are coloured; the four of the quad have no value.
    EXPECT_EQ(parsed->document.PointValueCount(uint32_t(rgb), parsed->layer), 3u);
}

// ---- assimp's spider ------------------------------------------------------------

size_t LinesStarting(const std::string &text, const std::string &keyword) {
    std::istringstream lines(text);
    size_t count = 0;
    // The added space keeps "v" from counting vt and vn lines, and it also leaves out a bare "g".
    // Searching backwards from position 0 can match only at the start of the line, and the
    // resulting bool adds 0 or 1.
    for (std::string line; std::getline(lines, line);) count += line.rfind(keyword + " ", 0) == 0;
    return count;
}

TEST(ObjRoundTrip, AssimpsSpiderKeepsItsGroupsAndSmoothingThroughObjAndLwo2) {
    const fs::path spider = "/usr/share/assimp/models/OBJ/spider.obj";
    ASSERT_TRUE(fs::exists(spider)) << "install assimp-testmodels (script/bootstrap does)";
    std::ifstream file(spider, std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto parsed = Parse(original);
    ASSERT_TRUE(parsed->ok) << parsed->error;
    // The names of the material libraries are kept in the reader's info and not in the document,
    // so they are handed to the writer separately.
    const std::string obj = tool::FormatObj(parsed->document, parsed->layer, parsed->info.mtllibs);
    EXPECT_EQ(LinesStarting(obj, "g"), 19u);
    EXPECT_EQ(LinesStarting(obj, "s"), 169u);
    // The file repeats `usemtl` after each `g` where the material stays; the
    // result says it where it changes, which reads back the same.
    for (const char *keyword : {"g", "s", "mtllib", "f", "v", "vt", "vn"})
        EXPECT_EQ(LinesStarting(obj, keyword), LinesStarting(original, keyword)) << keyword;
    auto again = Parse(obj);
    ASSERT_TRUE(again->ok) << again->error;
    // Compared inside EXPECT_TRUE, so a failure does not print two descriptions of a whole model.
    EXPECT_TRUE(sim::DescribeDocument(again->document) == sim::DescribeDocument(parsed->document));

    // Through LWO2 (PART and SMGP tags) and back: the same OBJ but for the
    // positions, which LWO2 rounds to 32-bit floats.
    std::string lwo, error;
    ASSERT_TRUE(tool::FormatLwo(parsed->document, tool::SingleLayerObject(parsed->layer), lwo, error)) << error;
    sim::Document document;
    tool::LwoObject object;
    ASSERT_TRUE(tool::ParseLwo(lwo, "spider.lwo", document, object, error)) << error;
    // Drops only the lines that begin with "v " and keeps vt and vn, so UVs and normals still have
    // to match as text. The line feed that getline removes is put back.
    const auto withoutPositions = [](const std::string &text) {
        std::istringstream lines(text);
        std::string kept;
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("v ", 0) != 0) kept += line + "\n";
        return kept;
    };
    const std::string back = tool::FormatObj(document, object.layers[0].documentLayer, parsed->info.mtllibs);
    // The positions themselves are left out of the next comparison, so their number is checked
    // here; a lost or doubled point would otherwise show only through the face indexes.
    EXPECT_EQ(LinesStarting(back, "v"), LinesStarting(obj, "v"));
    EXPECT_TRUE(withoutPositions(back) == withoutPositions(obj));
}

}  // namespace
