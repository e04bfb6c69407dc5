// Materials and layers between inputs and results of every mix of formats:
// what a result cannot hold is warned of with its count, the background's
// surface settings reach an LWO2 result whatever the foreground is, and no
// material library is named by a path OBJ would read as another.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "cli/cli.h"
#include "cli/material_libraries.h"
#include "formats/lwo/lwo_format.h"
#include "sim/document/document.h"
#include "testkit/mesh_files.h"
#include "tests/formats/iff_bytes.h"
#include "tests/cli/in_process_tool.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using namespace tooltest::iff;

struct ResultMaterials : ::testing::Test, tooltest::TempFolder {
    ResultMaterials() : TempFolder("materials") {}
    std::string err;
    void SetUp() override { ASSERT_FALSE(path.empty()) << "mkdtemp failed"; }
    int Tool(const std::vector<std::string> &args) {
        const tooltest::ToolRun run = tooltest::RunInProcess(args);
        err = run.err;
        return run.status;
    }
    bool Warned(const std::string &text) const { return err.find("quorvane: warning: " + text) != std::string::npos; }
};

const char kQuad[] = "v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nf 1 2 3 4\n";
const char kLeaf[] = "v 0 0 0\nv 0.1 0 0\nv 0 0.1 0\nvt 0 0\nvt 1 0\nvt 0 1\nusemtl Stone\nf 1/1 2/2 3/3\n";

std::string SurfChunk(const std::string &name) {
    std::string body = name + std::string(name.size() % 2 ? 1 : 2, '\0') + std::string(2, '\0') + "COLR" +
                       std::string(1, '\0') + "\x0e" + std::string(14, '\x11');
    return "SURF" + U4(uint32_t(body.size())) + body;
}

// An LWO2 leaf of surface "Stone" with UVs, and the SURF chunk of "Stone".
std::string LeafObject() {
    sim::Document document;
    const uint32_t layer = document.AddLayer(sim::LayerRole::None, 1);
    const uint32_t uv = document.AddVMap(LWVMAP_TXUV, "UV", 2);
    for (int k = 0; k < 3; ++k) {
        document.AddPoint(layer, {0.1 * (k == 1), 0.1 * (k == 2), 0});
        document.SetPointValue(uv, layer, uint32_t(k), {float(k == 1), float(k == 2)});
    }
    document.AddPolygon(layer, {0, 1, 2}, "Stone");
    tool::LwoObject object = tool::SingleLayerObject(layer);
    object.layers[0].keptAfter = {SurfChunk("Stone")};
    std::string bytes, error;
    EXPECT_TRUE(tool::FormatLwo(document, object, bytes, error)) << error;
    return bytes;
}

TEST_F(ResultMaterials, AnLwo2BackgroundsSurfacesReachAnLwo2ResultOfAnObjForeground) {
    const std::string fg = Write("fg.obj", kQuad), bg = Write("bg.lwo", LeafObject());
    ASSERT_EQ(Tool({"apply", "--fg", fg, "--bg", bg, "-o", Path("out.lwo"), "--quiet"}), 0) << err;
    EXPECT_NE(Read("out.lwo").find(SurfChunk("Stone")), std::string::npos);
}

std::string Sub(const char *id, const std::string &data) {
    return std::string(id, 4) + U2(uint32_t(data.size())) + data + (data.size() % 2 ? std::string(1, '\0') : "");
}
// An envelope of one key, and a surface whose diffuse level follows envelope `envelope`.
std::string Envelope(uint32_t index, float value) {
    float v = value;
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return Chunk("ENVL", U2(index) + Sub("KEY ", U4(0) + U4(bits)));
}
std::string DiffuseSurface(const std::string &name, uint32_t envelope) {
    return Chunk("SURF", name + std::string(name.size() % 2 ? 1 : 2, '\0') + std::string(2, '\0') +
                             Sub("DIFF", U4(0x3F000000) + U2(envelope)));
}

std::string ObjectWith(const std::string &surface, std::vector<std::string> kept) {
    sim::Document document;
    const uint32_t layer = document.AddLayer(sim::LayerRole::None, 1);
    const uint32_t uv = document.AddVMap(LWVMAP_TXUV, "UV", 2);
    for (int k = 0; k < 4; ++k) {
        document.AddPoint(layer, {double(k == 1 || k == 2), 0, double(k >= 2)});
        document.SetPointValue(uv, layer, uint32_t(k), {float(k), 0});
    }
    document.AddPolygon(layer, {0, 1, 2, 3}, surface);
    tool::LwoObject object = tool::SingleLayerObject(layer);
    object.layers[0].keptAfter = std::move(kept);
    std::string bytes, error;
    EXPECT_TRUE(tool::FormatLwo(document, object, bytes, error)) << error;
    return bytes;
}

TEST_F(ResultMaterials, ACarriedSurfaceTakesItsEnvelopeRenumberedWhereTheForegroundsHoldsAnother) {
    const std::string fg = Write("fg.lwo", ObjectWith("Stone", {Envelope(1, 0.25f), DiffuseSurface("Stone", 1)}));
    const std::string bg = Write("bg.lwo", ObjectWith("Moss", {Envelope(1, 0.75f), DiffuseSurface("Moss", 1)}));
    ASSERT_EQ(Tool({"apply", "--fg", fg, "--bg", bg, "-o", Path("out.lwo"), "--quiet"}), 0) << err;
    const std::string out = Read("out.lwo");
    EXPECT_NE(out.find(Envelope(1, 0.25f) + DiffuseSurface("Stone", 1)), std::string::npos);
    EXPECT_NE(out.find(Envelope(2, 0.75f) + DiffuseSurface("Moss", 2)), std::string::npos);
}

TEST_F(ResultMaterials, WhatAResultCannotHoldIsWarnedOfWithItsCount) {
    // An OBJ result of an LWO2 object: its other layers and its surface settings.
    const fs::path hierarchy = "/usr/share/assimp/models/LWO/LWO2/hierarchy.lwo";
    ASSERT_TRUE(fs::exists(hierarchy)) << "install assimp-testmodels (script/bootstrap does)";
    const std::string leaf = Write("leaf.obj", kLeaf);
    ASSERT_EQ(Tool({"apply", "--fg", hierarchy.string(), "--bg", leaf, "-o", Path("out.obj")}), 0) << err;
    EXPECT_TRUE(Warned(Path("out.obj") + ": the foreground object's other layers left out, OBJ holds one: 3 (layers " +
                       "4, 2, 1)"))
        << err;
    EXPECT_TRUE(
        Warned(Path("out.obj") + ": surface settings (LWO2 SURF chunks) left out, OBJ keeps their names only: 3"))
        << err;
    // An LWO2 background's settings for the copies, into OBJ.
    ASSERT_EQ(
        Tool({"apply", "--fg", Write("fg.obj", kQuad), "--bg", Write("bg.lwo", LeafObject()), "-o", Path("out.obj")}),
        0)
        << err;
    EXPECT_TRUE(Warned(Path("out.obj") +
                       ": surface settings (LWO2 SURF chunks) left out, OBJ keeps their names only: 1 "
                       "(Stone)"))
        << err;
    // An LWO2 result of OBJ inputs with material libraries.
    const std::string fg = Write("fg.obj", "mtllib walls.mtl\n" + std::string(kQuad));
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
    const std::string leaf = Write("leaf.obj", "mtllib leaf.mtl\n" + std::string(kLeaf));
    for (const char *out : {"out.gltf", "out.glb"}) {
        ASSERT_EQ(Tool({"apply", "--fg", hierarchy.string(), "--bg", leaf, "-o", Path(out)}), 0) << err;
        const std::string title = std::strcmp(out, "out.gltf") == 0 ? "glTF" : "GLB";
        EXPECT_EQ(err.find("other layers"), std::string::npos) << err;
        EXPECT_TRUE(Warned(Path(out) + ": surface settings (LWO2 SURF chunks) left out, " + title +
                           " keeps their names only: 3"))
            << err;
        EXPECT_TRUE(Warned(Path(out) + ": material libraries (mtllib) left out, " + title +
                           " names none: 1 (mtllib leaf.mtl); the surfaces keep their names"))
            << err;
    }
    // An LWO2 background's settings for the copies, into glTF.
    ASSERT_EQ(Tool({"apply", "--fg", Write("fg.obj", kQuad), "--bg", Write("bg.lwo", LeafObject()), "-o",
                    Path("out.gltf")}),
              0)
        << err;
    EXPECT_TRUE(Warned(Path("out.gltf") +
                       ": surface settings (LWO2 SURF chunks) left out, glTF keeps their names only: 1 (Stone)"))
        << err;
}

TEST_F(ResultMaterials, OneMaterialNameInTwoLibrariesIsRenamedOnTheCopiesWithAWarning) {
    Write("fg/walls.mtl", "newmtl Stone\nKd 1 0 0\nnewmtl Same\nKd 0 0 1\n");
    Write("bg/leaf.mtl", "newmtl Stone\nKd 0 1 0\n\nnewmtl  Same \nKd  0 0 1\n");
    const std::string fg = Write("fg/fg.obj", "mtllib walls.mtl\nusemtl Stone\n" + std::string(kQuad));
    const std::string leaf = std::string(kLeaf) + "usemtl Same\nf 1/1 2/2 3/3\n";
    const std::string bg = Write("bg/bg.obj", "mtllib leaf.mtl\n" + leaf);
    ASSERT_EQ(Tool({"apply", "--fg", fg, "--bg", bg, "-o", Path("out.obj")}), 0) << err;
    EXPECT_TRUE(Warned("the background's material \"Stone\" (leaf.mtl of " + bg +
                       ") is not the foreground's of that name (walls.mtl): the copies carry it as \"Stone "
                       "(background)\", which no library defines yet\n"))
        << err;
    const std::string out = Read("out.obj");
    EXPECT_NE(out.find("usemtl Stone\nf 1 2 3 4\n"), std::string::npos) << out;
    EXPECT_NE(out.find("usemtl Stone (background)\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Same ("), std::string::npos) << "defined alike: one material" << out;
}

TEST(ResultMtllibs, APathObjWouldReadAsOtherNamesIsLeftOutWithAWarning) {
    // From /m/out, the library in "/m/my stuff" is "../my stuff/a.mtl": two names to OBJ.
    const std::vector<std::string> fg = {"mtllib a.mtl b#1.mtl"}, bg = {"mtllib c.mtl"};
    std::vector<std::string> warnings;
    EXPECT_EQ(tool::ResultMtllibs({{"/m/my stuff/fg.obj", &fg}, {"/m/bg/bg.obj", &bg}}, "/m/out/result.obj", &warnings),
              (std::vector<std::string>{"mtllib ../bg/c.mtl"}));
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0],
              "the material library \"a.mtl\" of /m/my stuff/fg.obj left out: from the result's folder its path "
              "(\"/m/my stuff/a.mtl\") holds a blank or '#', which OBJ would read as other names; put the library "
              "beside the result");
    // Beside the result, the same names need no rewriting and are kept as written.
    warnings.clear();
    EXPECT_EQ(tool::ResultMtllibs({{"/m/my stuff/fg.obj", &fg}}, "/m/my stuff/out.obj", &warnings), fg);
    EXPECT_TRUE(warnings.empty());
}

}  // namespace
