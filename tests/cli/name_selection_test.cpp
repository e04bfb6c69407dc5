// --select by group and by several selectors at once, on OBJ, LWO2 and glTF
// foregrounds made of the same polygons: exactly the polygons any selector
// names get a copy, and a name that matches nothing is told with the names
// the file holds.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "formats/gltf/gltf_format.h"
#include "formats/lwo/lwo_object.h"
#include "sim/document/document.h"
#include "testkit/mesh_files.h"
#include "tests/cli/in_process_tool.h"
#include "tests/support/temp_folder.h"

namespace {

// Six quads facing up, polygon i at x = 2i, on surfaces and groups that
// cross: a group spans two surfaces, a surface three groups, one polygon is
// in no group, and a group's name holds a space, a colon and a comma.
const char kForeground[] =
    "v 0 0 0\nv 0 0 1\nv 1 0 1\nv 1 0 0\n"
    "v 2 0 0\nv 2 0 1\nv 3 0 1\nv 3 0 0\n"
    "v 4 0 0\nv 4 0 1\nv 5 0 1\nv 5 0 0\n"
    "v 6 0 0\nv 6 0 1\nv 7 0 1\nv 7 0 0\n"
    "v 8 0 0\nv 8 0 1\nv 9 0 1\nv 9 0 0\n"
    "v 10 0 0\nv 10 0 1\nv 11 0 1\nv 11 0 0\n"
    "usemtl Ground\ng Yard\nf 1 2 3 4\n"
    "usemtl Roof\ng House\nf 5 6 7 8\n"
    "g Shed\nf 9 10 11 12\n"
    "usemtl Wall\ng House\nf 13 14 15 16\n"
    "usemtl Ground\ng\nf 17 18 19 20\n"
    "g Front door:a,b\nf 21 22 23 24\n";
// A triangle whose first point is its origin: each copy's first point is its target's centroid.
const char kBackground[] = "v 0 0 0\nv 0.1 0 0\nv 0 0.1 0\nvt 0 0\nf 1/1 2/1 3/1\n";

struct NameSelectionTest : ::testing::Test, tooltest::TempFolder {
    NameSelectionTest() : TempFolder("names") {}
    void SetUp() override {
        ASSERT_FALSE(path.empty());
        Write("fg.obj", kForeground);
        Write("bg.obj", kBackground);
        // The same polygons as an LWO2 object: the OBJ groups become PART tags.
        sim::Document document;
        const uint32_t layer = document.AddLayer(sim::LayerRole::None);
        tool::ObjInfo info;
        std::string error, bytes;
        ASSERT_TRUE(tool::ReadObj(Path("fg.obj"), document, layer, info, error)) << error;
        ASSERT_TRUE(tool::FormatLwo(document, tool::SingleLayerObject(layer), bytes, error)) << error;
        Write("fg.lwo", bytes);
        // And as glTF: each group a named mesh, read back as PART tags (each quad two triangles).
        bytes.clear();
        ASSERT_TRUE(tool::WriteGltf(document, {layer}, tool::GltfContainer::Glb, [&](std::string_view piece) {
            bytes.append(piece);
            return true;
        })) << "the foreground as .glb";
        Write("fg.glb", bytes);
    }
    tooltest::ToolRun Apply(const std::string &fg, const std::vector<std::string> &more) {
        std::vector<std::string> args = {"apply", "--fg", Path(fg), "--bg", Path("bg.obj"), "-o", Path("out.obj")};
        args.insert(args.end(), more.begin(), more.end());
        return tooltest::RunInProcess(args);
    }
    // The foreground polygons that got a copy, told by where each copy's origin
    // landed (in the quad at x = 2i to 2i + 1, or in one of its triangles).
    std::set<int> Copied() {
        sim::Document document;
        const uint32_t layer = document.AddLayer(sim::LayerRole::Foreground);
        tool::ObjInfo info;
        std::string error;
        EXPECT_TRUE(tool::ReadObj(Path("out.obj"), document, layer, info, error)) << error;
        std::set<int> copied;
        for (uint32_t p = 24; p < document.layer(layer).pointCount(); p += 3)
            copied.insert(int(std::floor(document.layer(layer).position(p)[0] / 2)));
        return copied;
    }
};

TEST_F(NameSelectionTest, GroupsAndSeveralSelectorsSelectExactlyTheirPolygons) {
    struct Case {
        std::vector<std::string> selectors;
        std::set<int> copied;
    } cases[] = {
        {{"group:House"}, {1, 3}},
        {{"group:Yard"}, {0}},
        {{"group:Front door:a,b"}, {5}},
        {{"surface:Ground"}, {0, 4, 5}},
        {{"group:Shed", "surface:Ground"}, {0, 2, 4, 5}},
        {{"group:House", "surface:Roof"}, {1, 2, 3}},
        {{"group:House", "group:Yard", "poly:4"}, {0, 1, 3, 4}},
        {{"poly:5", "poly:0-1"}, {0, 1, 5}},
        {{"group:Shed", "all"}, {0, 1, 2, 3, 4, 5}},
    };
    for (const char *fg : {"fg.obj", "fg.lwo", "fg.glb"})
        for (const Case &c : cases) {
            std::vector<std::string> args;
            bool byNumber = false;
            for (const std::string &selector : c.selectors) {
                args.insert(args.end(), {"--select", selector});
                byNumber |= selector.rfind("poly:", 0) == 0;
            }
            // glTF's polygons are the quads' triangles, so poly: numbers name others there.
            if (byNumber && std::string(fg) == "fg.glb") continue;
            SCOPED_TRACE(std::string(fg) + ": " + ::testing::PrintToString(c.selectors));
            const tooltest::ToolRun run = Apply(fg, args);
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(Copied(), c.copied);
        }
}

TEST_F(NameSelectionTest, ANameThatMatchesNothingIsToldWithTheNamesTheFileHolds) {
    const std::string groups = "its groups: \"Yard\", \"House\", \"Shed\", \"Front door:a,b\"";
    for (const char *fg : {"fg.obj", "fg.lwo"}) {
        SCOPED_TRACE(fg);
        tooltest::ToolRun run = Apply(fg, {"--select", "group:Barn"});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(std::string(fg) + " has no polygon in group \"Barn\"; " + groups + "\n"),
                  std::string::npos)
            << run.err;
        // Beside a selector that matches, a warning; under --strict, a refusal.
        run = Apply(fg, {"--select", "surface:Roof", "--select", "group:Barn", "--select", "surface:Tile"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Copied(), (std::set<int>{1, 2}));
        EXPECT_NE(run.err.find("quorvane: warning: --select group:Barn: " + Path(fg) +
                               " has no polygon in group \"Barn\"; " + groups + "\n"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("quorvane: warning: --select surface:Tile: " + Path(fg) +
                               " has no polygon of surface \"Tile\"; its surfaces: \"Ground\", \"Roof\", \"Wall\"\n"),
                  std::string::npos)
            << run.err;
        run = Apply(fg, {"--select", "surface:Roof", "--select", "group:Barn", "--strict"});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("has no polygon in group \"Barn\"; " + groups + " (refused under --strict)"),
                  std::string::npos)
            << run.err;
    }
    Write("plain.obj", "v 0 0 0\nv 0 0 1\nv 1 0 1\nf 1 2 3\n");
    const tooltest::ToolRun run = Apply("plain.obj", {"--select", "group:Yard"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("plain.obj has no polygon in group \"Yard\"; its polygons are in no group"),
              std::string::npos)
        << run.err;
}

TEST_F(NameSelectionTest, InfoListsTheGroupsWithTheirPolygonCounts) {
    for (const char *fg : {"fg.obj", "fg.lwo"}) {
        SCOPED_TRACE(fg);
        const tooltest::ToolRun run = tooltest::RunInProcess({"info", Path(fg)});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("    surface \"Wall\": 1 polygon\n"
                               "    group \"Yard\": 1 polygon\n"
                               "    group \"House\": 2 polygons\n"
                               "    group \"Shed\": 1 polygon\n"
                               "    group \"Front door:a,b\": 1 polygon\n"),
                  std::string::npos)
            << run.out;
    }
}

}  // namespace
