// Materials and layers between inputs and results of every mix of formats:
// what a result cannot hold is warned of with its count, the background's
// surface settings (and the images they name) reach an LWO2 result whatever
// the foreground is, and an OBJ result names both inputs' material
// libraries, each once, never by a path OBJ would read as another.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "cli/cli.h"
#include "cli/material_libraries.h"
#include "formats/lwo/lwo_format.h"
#include "sim/document/document.h"
#include "testkit/mesh_files.h"
#include "tests/formats/gltf/gltf_validator.h"
#include "tests/formats/iff_bytes.h"
#include "tests/cli/in_process_tool.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using namespace tooltest::iff;

// Writes small hand-built OBJ and LWO2 inputs into a temporary folder, runs the tool on them in
// process, and examines its exit status, its warnings and the bytes of its result. The tests on
// this fixture write inputs first, then call Tool, then ask Warned or Read; `err` carries the
// messages from one step to the next and holds the latest run's only. The LWO2 inputs come from
// builders that hand raw chunks to FormatLwo, so a test can search a result for the same bytes.
// The ResultMtllibs and BackgroundSurfaces tests stand outside the fixture: they call the library
// function directly or make their own folder.
struct ResultMaterials : ::testing::Test, tooltest::TempFolder {
    // TempFolder is a base rather than a member, so tests call Write, Read and Path without naming
    // a folder.
    ResultMaterials() : TempFolder("materials") {}
    std::string err;
    // The check sits here because a fatal failure in SetUp keeps the test body from running, so no
    // test goes on to write under an empty path.
    void SetUp() override { ASSERT_FALSE(path.empty()) << "mkdtemp failed"; }
    // Overwrites `err`, so warnings of one run must be checked before the next call.
    int Tool(const std::vector<std::string> &args) {
        const tooltest::ToolRun run = tooltest::RunInProcess(args);
        err = run.err;
        return run.status;
    }
    // A substring search after the fixed prefix: `text` has to begin where the warning's own words
    // begin, but may stop short of its end.
    bool Warned(const std::string &text) const { return err.find("quorvane: warning: " + text) != std::string::npos; }
};

// A unit square in the plane y = 0, with neither mtllib nor usemtl: tests put those lines in front
// of it, or add faces behind it that reuse its four vertices.
const char kQuad[] = "v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nf 1 2 3 4\n";
// Names the material "Stone" but no library. It ends in a newline, so a test can append another
// usemtl and face that use the same vertices and UVs.
const char kLeaf[] = "v 0 0 0\nv 0.1 0 0\nv 0 0.1 0\nvt 0 0\nvt 1 0\nvt 0 1\nusemtl Stone\nf 1/1 2/2 3/3\n";

// Builds the chunk by hand. The name ends in one or two zero bytes, whichever makes its length
// even, and two more zeros are an empty source name. For "Stone" the body is 6 + 2 bytes, then
// COLR's id (4), its size (2, holding 14) and 14 bytes of data: 28 in all. The body is even for a
// name of any length, so no pad byte follows it.
std::string SurfChunk(const std::string &name) {
    std::string body = name + std::string(name.size() % 2 ? 1 : 2, '\0') + std::string(2, '\0') + "COLR" +
                       std::string(1, '\0') + "\x0e" + std::string(14, '\x11');
    return "SURF" + U4(uint32_t(body.size())) + body;
}

// An LWO2 leaf of surface "Stone" with UVs, and the SURF chunk of "Stone".
std::string LeafObject() {
    // The points are (0, 0), (0.1, 0) and (0, 0.1), with UVs (0, 0), (1, 0) and (0, 1): each
    // comparison yields 1 for one k and 0 for the others.
    sim::Document document;
    const uint32_t layer = document.AddLayer(sim::LayerRole::None, 1);
    const uint32_t uv = document.AddVMap(LWVMAP_TXUV, "UV", 2);
    for (int k = 0; k < 3; ++k) {
        document.AddPoint(layer, {0.1 * (k == 1), 0.1 * (k == 2), 0});
        document.SetPointValue(uv, layer, uint32_t(k), {float(k == 1), float(k == 2)});
    }
    document.AddPolygon(layer, {0, 1, 2}, "Stone");
    tool::LwoObject object = tool::SingleLayerObject(layer);
    // The chunk goes into the object as raw bytes, which lets a test look for exactly
    // SurfChunk("Stone") in a result.
    object.layers[0].keptAfter = {SurfChunk("Stone")};
    std::string bytes, error;
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
    // returning a string cannot do.
    EXPECT_TRUE(tool::FormatLwo(document, object, bytes, error)) << error;
    return bytes;
}

TEST_F(ResultMaterials, AnLwo2BackgroundsSurfacesReachAnLwo2ResultOfAnObjForeground) {
    const std::string fg = Write("fg.obj", kQuad), bg = Write("bg.lwo", LeafObject());
    ASSERT_EQ(Tool({"apply", "--fg", fg, "--bg", bg, "-o", Path("out.lwo"), "--quiet"}), 0) << err;
    // Compares the whole chunk, not just the name: an OBJ foreground brings no SURF chunks, so
    // these bytes can only have come from the background.
    EXPECT_NE(Read("out.lwo").find(SurfChunk("Stone")), std::string::npos);
}

// `id` must have four characters, hence the trailing blank in "KEY ". The size counts the data
// alone; an odd length is followed by a zero byte that the size leaves out, so 3 bytes of data
// give 4 + 2 + 3 + 1 = 10.
std::string Sub(const char *id, const std::string &data) {
    return std::string(id, 4) + U2(uint32_t(data.size())) + data + (data.size() % 2 ? std::string(1, '\0') : "");
}
// An envelope of one key, and a surface whose diffuse level follows envelope `envelope`.
std::string Envelope(uint32_t index, float value) {
    float v = value;
    uint32_t bits;
    // Copies the float's bit pattern so that U4 can write it as an integer; 0.25f becomes
    // 0x3E800000. A cast would convert the value instead and give 0.
    std::memcpy(&bits, &v, 4);
    return Chunk("ENVL", U2(index) + Sub("KEY ", U4(0) + U4(bits)));
}
std::string DiffuseSurface(const std::string &name, uint32_t envelope) {
    // 0x3F000000 is 0.5 as a float. The two bytes after it are the envelope's index, and must be
    // the index given to Envelope for the surface to refer to it.
    return Chunk("SURF", name + std::string(name.size() % 2 ? 1 : 2, '\0') + std::string(2, '\0') +
                             Sub("DIFF", U4(0x3F000000) + U2(envelope)));
}

std::string ObjectWith(const std::string &surface, std::vector<std::string> kept) {
    sim::Document document;
    const uint32_t layer = document.AddLayer(sim::LayerRole::None, 1);
    const uint32_t uv = document.AddVMap(LWVMAP_TXUV, "UV", 2);
    for (int k = 0; k < 4; ++k) {
        // Goes round the same unit square as kQuad: (0, 0, 0), (1, 0, 0), (1, 0, 1), (0, 0, 1).
        document.AddPoint(layer, {double(k == 1 || k == 2), 0, double(k >= 2)});
        document.SetPointValue(uv, layer, uint32_t(k), {float(k), 0});
    }
    document.AddPolygon(layer, {0, 1, 2, 3}, surface);
    tool::LwoObject object = tool::SingleLayerObject(layer);
    // `kept` is written in the order given, so an envelope listed before its surface stands
    // directly before it in the file.
    object.layers[0].keptAfter = std::move(kept);
    std::string bytes, error;
    EXPECT_TRUE(tool::FormatLwo(document, object, bytes, error)) << error;
    return bytes;
}

TEST_F(ResultMaterials, ACarriedSurfaceTakesItsEnvelopeRenumberedWhereTheForegroundsHoldsAnother) {
    // Both inputs number their envelope 1 but give its key another value, so the two cannot share
    // the index in one result.
    const std::string fg = Write("fg.lwo", ObjectWith("Stone", {Envelope(1, 0.25f), DiffuseSurface("Stone", 1)}));
    const std::string bg = Write("bg.lwo", ObjectWith("Moss", {Envelope(1, 0.75f), DiffuseSurface("Moss", 1)}));
    ASSERT_EQ(Tool({"apply", "--fg", fg, "--bg", bg, "-o", Path("out.lwo"), "--quiet"}), 0) << err;
    const std::string out = Read("out.lwo");
    // The foreground's pair keeps its number. Searching for envelope and surface joined also
    // requires them to stay next to each other.
    EXPECT_NE(out.find(Envelope(1, 0.25f) + DiffuseSurface("Stone", 1)), std::string::npos);
    // The background's envelope moves to 2, the next free index, and the reference inside "Moss"
    // moves with it. Were only the ENVL renumbered, "Moss" would follow the foreground's envelope,
    // 0.25 instead of 0.75.
    EXPECT_NE(out.find(Envelope(2, 0.75f) + DiffuseSurface("Moss", 2)), std::string::npos);
}

TEST_F(ResultMaterials, WhatAResultCannotHoldIsWarnedOfWithItsCount) {
    // An OBJ result of an LWO2 object: its other layers and its surface settings.
    const fs::path hierarchy = "/usr/share/assimp/models/LWO/LWO2/hierarchy.lwo";
    // The model comes from an installed package, not from this folder; without it the test fails
    // with a hint rather than being skipped.
    ASSERT_TRUE(fs::exists(hierarchy)) << "install assimp-testmodels (script/bootstrap does)";
    const std::string leaf = Write("leaf.obj", kLeaf);
    ASSERT_EQ(Tool({"apply", "--fg", hierarchy.string(), "--bg", leaf, "-o", Path("out.obj")}), 0) << err;
    EXPECT_TRUE(Warned(Path("out.obj") + ": the foreground object's other layers left out, OBJ holds one: 3 (layers " +
                       "4, 2, 1)"))
        << err;
    // All 3 are the foreground's: the OBJ leaf names a surface but has no SURF chunk to count.
    EXPECT_TRUE(
        Warned(Path("out.obj") + ": surface settings (LWO2 SURF chunks) left out, OBJ keeps their names only: 3"))
        << err;
    // An LWO2 background's settings for the copies, into OBJ.
    ASSERT_EQ(
        Tool({"apply", "--fg", Write("fg.obj", kQuad), "--bg", Write("bg.lwo", LeafObject()), "-o", Path("out.obj")}),
        0)
        << err;
    // Here the foreground is the OBJ and the one SURF chunk is the background's, so the count
    // covers the copies' surfaces too.
    EXPECT_TRUE(Warned(Path("out.obj") +
                       ": surface settings (LWO2 SURF chunks) left out, OBJ keeps their names only: 1 "
                       "(Stone)"))
        << err;
    // An LWO2 result of OBJ inputs with material libraries.
    const std::string fg = Write("fg.obj", "mtllib walls.mtl\n" + std::string(kQuad));
    // The leaf has no mtllib line, so the count of 1 is the foreground's. walls.mtl itself does
    // not exist here, and the run still has to succeed.
    ASSERT_EQ(Tool({"apply", "--fg", fg, "--bg", leaf, "-o", Path("out.lwo")}), 0) << err;
    EXPECT_TRUE(Warned(Path("out.lwo") + ": material libraries (mtllib) left out, LWO2 names none: 1 (mtllib "
                                         "walls.mtl); the surfaces keep their names"))
        << err;
}

// glTF writes every layer and names its materials: what it loses is the
// surface settings and the material libraries, said in its own name.
TEST_F(ResultMaterials, AGltfResultIsWarnedOfWhatGltfCannotHold) {
    const fs::path hierarchy = "/usr/share/assimp/models/LWO/LWO2/hierarchy.lwo";
    ASSERT_TRUE(fs::exists(hierarchy)) << "install assimp-testmodels (script/bootstrap does)";
    // Only the line is written, not leaf.mtl: a library that cannot be found is still counted in
    // the warning and does not fail the run.
    const std::string leaf = Write("leaf.obj", "mtllib leaf.mtl\n" + std::string(kLeaf));
    for (const char *out : {"out.gltf", "out.glb"}) {
        ASSERT_EQ(Tool({"apply", "--fg", hierarchy.string(), "--bg", leaf, "-o", Path(out)}), 0) << err;
        // The warnings name the format by the result's extension, so the expected title changes
        // with each pass.
        const std::string title = std::strcmp(out, "out.gltf") == 0 ? "glTF" : "GLB";
        // The same foreground whose 3 other layers an OBJ result leaves out: here no such warning
        // may appear.
        EXPECT_EQ(err.find("other layers"), std::string::npos) << err;
        EXPECT_TRUE(Warned(Path(out) + ": surface settings (LWO2 SURF chunks) left out, " + title +
                           " keeps their names and colours (COLR) only: 3"))
            << err;
        EXPECT_TRUE(Warned(Path(out) + ": material libraries (mtllib) left out, " + title +
                           " names none: 1 (mtllib leaf.mtl); the surfaces keep their names and colours (Kd)"))
            << err;
    }
    // An LWO2 background's settings for the copies, into glTF.
    ASSERT_EQ(
        Tool({"apply", "--fg", Write("fg.obj", kQuad), "--bg", Write("bg.lwo", LeafObject()), "-o", Path("out.gltf")}),
        0)
        << err;
    EXPECT_TRUE(Warned(Path("out.gltf") +
                       ": surface settings (LWO2 SURF chunks) left out, glTF keeps their names and colours (COLR) "
                       "only: 1 (Stone)"))
        << err;
}

// Each surface of a glTF result takes the colour its input gives it: the
// foreground's from its OBJ library (Kd), the copies' from the LWO2
// background's SURF (COLR); a surface neither colours keeps its name alone.
TEST_F(ResultMaterials, AGltfResultColoursEachSurfaceAsItsInputDoes) {
    // "Wall" has two Kd lines, and the later one counts. "Other" is defined but used by no face.
    Write("fg/walls.mtl", "newmtl Other\nKd 1 1 1\nnewmtl Wall\nKd 0.1 0.1 0.1\nKd 0.25 0.5 1\n");
    const std::string fg =
        Write("fg/fg.obj", "mtllib walls.mtl\nusemtl Wall\n" + std::string(kQuad) + "usemtl Bare\nf 1 2 3\n");
    // Powers of two are exact as floats, so the colours can be compared for equality after passing
    // through binary and JSON.
    const std::string colr = Sub("COLR", F4(0.5f) + F4(0.25f) + F4(0.125f) + U2(0));
    const std::string bg = Write("bg.lwo", ObjectWith("Stone", {Chunk("SURF", S0("Stone") + S0("") + colr)}));
    ASSERT_EQ(Tool({"apply", "--fg", fg, "--bg", bg, "-o", Path("out.gltf")}), 0) << err;
    std::map<std::string, nlohmann::json> materials;
    const nlohmann::json root = nlohmann::json::parse(Read("out.gltf"));
    for (const nlohmann::json &material : root["materials"])
        materials[material["name"].get<std::string>()] = material["pbrMetallicRoughness"];
    // The fourth number is the opacity that glTF adds to the colour.
    EXPECT_EQ(materials["Wall"]["baseColorFactor"], nlohmann::json::parse("[0.25, 0.5, 1, 1]"));
    EXPECT_EQ(materials["Stone"]["baseColorFactor"], nlohmann::json::parse("[0.5, 0.25, 0.125, 1]"));
    // Compares the whole object, so a baseColorFactor on a surface that has no colour would fail
    // here.
    EXPECT_EQ(materials["Bare"], nlohmann::json::parse(R"({"metallicFactor": 0})"));
    // The lookups above insert a name that is missing, so this count cannot reveal one; it catches
    // extra materials, such as the unused "Other".
    EXPECT_EQ(materials.size(), 3u);
    tooltest::ExpectValid({Path("out.gltf")});
    // The library is read beside the foreground: no output may replace it.
    EXPECT_EQ(Tool({"apply", "--fg", fg, "--bg", bg, "-o", Path("fg/walls.mtl"), "--format", "obj"}), 2);
    // The command line never names this library; it counts as an input because the foreground's
    // mtllib line does.
    EXPECT_NE(err.find("names an input file (" + Path("fg/walls.mtl")), std::string::npos) << err;
}

TEST_F(ResultMaterials, OneMaterialNameInTwoLibrariesIsRenamedOnTheCopiesWithAWarning) {
    Write("fg/walls.mtl", "newmtl Stone\nKd 1 0 0\nnewmtl Same\nKd 0 0 1\n");
    // "Stone" is green here and red in the foreground's library, a true clash. "Same" differs from
    // the other definition in blanks only and must count as equal.
    Write("bg/leaf.mtl", "newmtl Stone\nKd 0 1 0\n\nnewmtl  Same \nKd  0 0 1\n");
    const std::string fg = Write("fg/fg.obj", "mtllib walls.mtl\nusemtl Stone\n" + std::string(kQuad));
    // Adds a second face, so the copies use both the clashing material and the shared one.
    const std::string leaf = std::string(kLeaf) + "usemtl Same\nf 1/1 2/2 3/3\n";
    const std::string bg = Write("bg/bg.obj", "mtllib leaf.mtl\n" + leaf);
    ASSERT_EQ(Tool({"apply", "--fg", fg, "--bg", bg, "-o", Path("out.obj")}), 0) << err;
    EXPECT_TRUE(Warned("the background's material \"Stone\" (leaf.mtl of " + bg +
                       ") is not the foreground's of that name (walls.mtl): the copies carry it as \"Stone "
                       "(background)\", which no library defines yet\n"))
        << err;
    const std::string out = Read("out.obj");
    // The foreground keeps the plain name; only the copies' faces change theirs.
    EXPECT_NE(out.find("usemtl Stone\nf 1 2 3 4\n"), std::string::npos) << out;
    EXPECT_NE(out.find("usemtl Stone (background)\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Same ("), std::string::npos) << "defined alike: one material" << out;
}

// Libraries are read beneath their OBJ file's folder only: one reached
// through a link out of it is not read for its materials or colours.
TEST_F(ResultMaterials, ALibraryThroughALinkOutOfItsFolderIsNotReadForClashes) {
    Write("outside/walls.mtl", "newmtl Stone\nKd 1 0 0\n");
    // Creating a symlink does not create its parent folder, so that has to exist first.
    fs::create_directories(Path("fg"));
    fs::create_symlink("../outside/walls.mtl", Path("fg/walls.mtl"));
    // The same red and green "Stone" that causes a renaming when both libraries are read. Any sign
    // of a clash below would therefore show that the link was followed.
    Write("bg/leaf.mtl", "newmtl Stone\nKd 0 1 0\n");
    const std::string fg = Write("fg/fg.obj", "mtllib walls.mtl\nusemtl Stone\n" + std::string(kQuad));
    const std::string bg = Write("bg/bg.obj", "mtllib leaf.mtl\n" + std::string(kLeaf));
    ASSERT_EQ(Tool({"apply", "--fg", fg, "--bg", bg, "-o", Path("out.obj")}), 0) << err;
    EXPECT_EQ(err.find("is not the foreground's of that name"), std::string::npos) << err;
    EXPECT_EQ(Read("out.obj").find("Stone (background)"), std::string::npos);
    // The second run covers colours: a GLB keeps its JSON as plain text, so a search through the
    // bytes can find the red of the outside library.
    ASSERT_EQ(Tool({"apply", "--fg", fg, "--bg", bg, "-o", Path("out.glb")}), 0) << err;
    const std::string glb = Read("out.glb");
    EXPECT_EQ(glb.find("[1.0,0.0,0.0,1.0]"), std::string::npos) << "the outside library's colour";
}

TEST(ResultMtllibs, APathObjWouldReadAsOtherNamesIsLeftOutWithAWarning) {
    // From /m/out, the library in "/m/my stuff" is "../my stuff/a.mtl": two names to OBJ.
    const std::vector<std::string> fg = {"mtllib a.mtl b#1.mtl"}, bg = {"mtllib c.mtl"};
    // Messages are appended to this list, hence the clear before the second call.
    std::vector<std::string> warnings;
    // The foreground's line vanishes altogether, since both its names would gain the folder's
    // blank; the background's is still rewritten, from /m/bg to ../bg.
    EXPECT_EQ(tool::ResultMtllibs({{"/m/my stuff/fg.obj", &fg}, {"/m/bg/bg.obj", &bg}}, "/m/out/result.obj", &warnings),
              (std::vector<std::string>{"mtllib ../bg/c.mtl"}));
    // One warning for each library left out, a.mtl and b#1.mtl, though they share a line.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0],
              "the material library \"a.mtl\" of /m/my stuff/fg.obj left out: from the result's folder its path "
              "(\"/m/my stuff/a.mtl\") holds a blank or '#', which OBJ would read as other names; put the library "
              "beside the result");
    // Beside the result, the same names need no rewriting and are kept as written.
    warnings.clear();
    // No folder enters the names here, so neither the blank in "my stuff" nor the '#' in b#1.mtl
    // matters and the line comes back unchanged.
    EXPECT_EQ(tool::ResultMtllibs({{"/m/my stuff/fg.obj", &fg}}, "/m/my stuff/out.obj", &warnings), fg);
    EXPECT_TRUE(warnings.empty());
}

// ---- Material libraries of an OBJ result ---------------------------------------

TEST(ResultMtllibs, BothInputsLibrariesOnceEachNamedFromTheResultsFolder) {
    using Lines = std::vector<std::string>;
    // A line is kept to the letter, double blank and carriage return included, when its names need
    // no change; otherwise it is rebuilt from the names that remain. Libraries are compared by the
    // file they lead to, not by spelling: ../lib/a.mtl from /m/fg and a.mtl from /m/lib are both
    // /m/lib/a.mtl, listed once as lib/a.mtl for a result in /m. A line left with no names is
    // dropped, as is a bare "mtllib".
    struct Case {
        const char *what;
        Lines fg, bg;
        // Relative names are resolved from the folder of the input that holds them, then written
        // relative to the output's folder.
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
    // The foreground is passed first, so its lines lead and a library named by both stays on its
    // line.
    for (const Case &c : cases)
        EXPECT_EQ(tool::ResultMtllibs({{c.fgPath, &c.fg}, {c.bgPath, &c.bg}}, c.output), c.expected) << c.what;
}

TEST(ResultMtllibs, AnObjResultListsTheLibrariesOfBothInputs) {
    tooltest::TempFolder folder("materials");
    ASSERT_FALSE(folder.path.empty());
    fs::create_directories(folder.path / "fg");
    fs::create_directories(folder.path / "bg");
    // Three sibling folders make every library's path change in the result, so an unchanged line
    // cannot pass by accident.
    fs::create_directories(folder.path / "out");
    const std::string fg = folder.Write("fg/fg.obj", "mtllib walls.mtl\n" + std::string(kQuad));
    // The second name is the foreground's library seen from bg/, so only stones.mtl may remain of
    // this line.
    const std::string bg = folder.Write("bg/bg.obj",
                                        "mtllib stones.mtl ../fg/walls.mtl\nv 0 0 0\nv 0.1 0 0\nv 0 0.1 0\n"
                                        "vt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n");
    const std::string out = (folder.path / "out" / "result.obj").string();
    const tooltest::ToolRun run = tooltest::RunInProcess({"apply", "--fg", fg, "--bg", bg, "-o", out, "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream file(out);
    std::string first, second, third;
    std::getline(file, first);
    std::getline(file, second);
    std::getline(file, third);
    EXPECT_EQ(first, "mtllib ../fg/walls.mtl");
    EXPECT_EQ(second, "mtllib ../bg/stones.mtl");
    // Tests that the third line starts with "v ": the vertices follow directly and no further
    // mtllib line was written.
    EXPECT_EQ(third.rfind("v ", 0), 0u) << third;
}

// ---- Background surfaces in an LWO2 result ------------------------------------

std::string Clip(uint32_t index, const std::string &file) { return Chunk("CLIP", U4(index) + Sub("STIL", S0(file))); }
// A surface of one colour, with an image block naming CLIP `image` (0: none).
std::string Surf(const std::string &name, float red, uint32_t image) {
    // Only `red` varies between surfaces, so two of the same name have equal settings exactly when
    // `red` and `image` agree.
    std::string body = S0(name) + S0("") + Sub("COLR", F4(red) + F4(0.5f) + F4(0.5f) + U2(0));
    // The image block is nested: BLOK holds the IMAP header, with its ordinal and channel, and
    // then IMAG with the clip's two-byte index.
    if (image) body += Sub("BLOK", Sub("IMAP", S0("\x80") + Sub("CHAN", "COLR")) + Sub("IMAG", U2(image)));
    return Chunk("SURF", body);
}

// The CLIP and SURF chunks an object kept, in order, and the IMAG index in
// each SURF (0: none), by its name.
struct Materials {
    // A list, so a surface written twice shows up twice; the map below would hide it.
    std::vector<std::string> surfaces;
    std::vector<std::pair<uint32_t, std::string>> clips;  // index, file
    std::map<std::string, uint32_t> images;
};

// Reads fixed offsets and takes the first IMAG in a chunk, so it suits chunks shaped like those of
// Clip and Surf, with at most one image block each.
Materials MaterialsOf(const tool::LwoObject &object) {
    Materials found;
    // The chunks before the layers come first, then those after each layer, which keeps the order
    // of the file.
    std::vector<std::string> chunks = object.keptBefore;
    for (const tool::LwoLayer &layer : object.layers)
        chunks.insert(chunks.end(), layer.keptAfter.begin(), layer.keptAfter.end());
    for (const std::string &chunk : chunks) {
        if (chunk.compare(0, 4, "CLIP") == 0) {
            // A chunk's body starts at byte 8, after id and size. The four-byte index fills bytes
            // 8 to 11, of which the low two are read. The casts to uint8_t keep a byte of 0x80 or
            // more from turning negative where char is signed.
            const uint32_t index = uint32_t(uint8_t(chunk[11])) | uint32_t(uint8_t(chunk[10])) << 8;
            // The name starts at 18: 8 for the chunk's header, 4 for the index, 6 for STIL's id
            // and size. Reading as a C string drops the zero padding.
            found.clips.emplace_back(index, std::string(chunk.c_str() + 18));
        } else if (chunk.compare(0, 4, "SURF") == 0) {
            const std::string name(chunk.c_str() + 8);
            found.surfaces.push_back(name);
            // The index lies 6 bytes past the start of "IMAG", after its id (4) and size (2).
            const size_t imag = chunk.find("IMAG");
            found.images[name] =
                imag == std::string::npos ? 0 : uint32_t(uint8_t(chunk[imag + 6])) << 8 | uint8_t(chunk[imag + 7]);
        }
    }
    return found;
}

TEST(BackgroundSurfaces, TheCopiesSurfacesAndImagesAreCarried) {
    tooltest::TempFolder folder("materials");
    ASSERT_FALSE(folder.path.empty());
    std::string bytes, error;
    {
        sim::Document document;
        const uint32_t layer = document.AddLayer(sim::LayerRole::None, 1);
        for (const auto &p : {sim::Vec3{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}) document.AddPoint(layer, p);
        document.AddPolygon(layer, {0, 1, 2, 3}, "Stone");
        tool::LwoObject object = tool::SingleLayerObject(layer);
        // "Stone" will clash with the background's, while "Same" is identical in both.
        object.layers[0].keptAfter = {Clip(1, "a.png"), Surf("Stone", 0.1f, 1), Surf("Same", 0.3f, 0)};
        ASSERT_TRUE(tool::FormatLwo(document, object, bytes, error)) << error;
    }
    const std::string fg = folder.Write("fg.lwo", bytes);
    {
        sim::Document document;
        const uint32_t layer = document.AddLayer(sim::LayerRole::None, 1);
        const uint32_t uv = document.AddVMap(LWVMAP_TXUV, "UV", 2);
        for (int k = 0; k < 5; ++k) {
            // A zigzag strip: the height alternates between 0 and 0.05, so each three neighbouring
            // points form a triangle with an area.
            document.AddPoint(layer, {0.1 * k, 0.05 * (k % 2), 0});
            document.SetPointValue(uv, layer, uint32_t(k), {float(k) / 4, 0});
        }
        document.AddPolygon(layer, {0, 1, 2}, "Stone");
        document.AddPolygon(layer, {1, 2, 3}, "Moss");
        document.AddPolygon(layer, {2, 3, 4}, "Same");
        tool::LwoObject object = tool::SingleLayerObject(layer);
        // Clip 1 is another file here than in the foreground. "Unused" has settings but no
        // polygon, so it should not reach the result.
        object.layers[0].keptAfter = {Clip(1, "b.png"), Surf("Stone", 0.2f, 1), Surf("Moss", 0.4f, 1),
                                      Surf("Same", 0.3f, 0), Surf("Unused", 0.5f, 1)};
        ASSERT_TRUE(tool::FormatLwo(document, object, bytes, error)) << error;
    }
    const std::string bg = folder.Write("bg.lwo", bytes);
    const std::string out = (folder.path / "out.lwo").string();
    const tooltest::ToolRun run = tooltest::RunInProcess({"apply", "--fg", fg, "--bg", bg, "-o", out});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("quorvane: warning: the background's surface \"Stone\" has other settings than the "
                           "foreground's of that name: the copies carry it as \"Stone (background)\"\n"),
              std::string::npos)
        << run.err;

    std::ifstream file(out, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    sim::Document document;
    tool::LwoObject object;
    ASSERT_TRUE(tool::ParseLwo(written, "out.lwo", document, object, error)) << error;
    const Materials materials = MaterialsOf(object);
    // The foreground's surfaces come first, then what the copies add. "Same" stands once because
    // both define it alike, and "Unused" is gone.
    EXPECT_EQ(materials.surfaces, (std::vector<std::string>{"Stone", "Same", "Stone (background)", "Moss"}));
    // The background's image 1 is another file than the foreground's 1: it becomes 2.
    EXPECT_EQ(materials.clips, (std::vector<std::pair<uint32_t, std::string>>{{1, "a.png"}, {2, "b.png"}}));
    // Both carried surfaces that pointed to image 1 must now point to 2; left at 1 they would show
    // a.png.
    EXPECT_EQ(materials.images,
              (std::map<std::string, uint32_t>{{"Stone", 1}, {"Same", 0}, {"Stone (background)", 2}, {"Moss", 2}}));
    std::vector<std::string> surfaces;
    // The parser says which document layer it filled for the object's first layer; the polygons
    // are read from there.
    const uint32_t layer = object.layers[0].documentLayer;
    for (uint32_t p = 0; p < document.layer(layer).polygonCount(); ++p)
        surfaces.push_back(document.SurfaceOf(layer, p));
    // The foreground's one polygon, then the three of a single copy in their own order: the
    // renaming must reach the polygons as well as the chunks.
    EXPECT_EQ(surfaces, (std::vector<std::string>{"Stone", "Stone (background)", "Moss", "Same"}));
}

}  // namespace
