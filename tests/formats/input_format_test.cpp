// The input's format told by its content, not its name, for every format
// the tool reads; what is no mesh refused saying why; an LWOB foreground
// written as LWO2 with its surfaces.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "cli/mesh_input.h"
#include "formats/lwo/lwo_format.h"
#include "formats/lwob/lwob_format.h"
#include "platform/input_file.h"
#include "sim/document/document.h"
#include "testkit/mesh_files.h"
#include "tests/cli/in_process_tool.h"
#include "tests/formats/lwob/lwob_sample.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace tooltest::lwob;
using tooltest::RunInProcess;
using tooltest::TempFolder;

// The fourth point is in none of the faces the tests add, so a reader that dropped unused points
// would give 3 instead of the expected 4.
const char *const kFourPoints = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

// One quad on points 0 to 3 leaves the fifth point loose, hence the 5 points and 1 polygon
// expected of it below. The check on FormatLwo is an EXPECT because a fatal ASSERT can't be used
// in a function that returns a value; on failure the bytes are still returned.
std::string SmallLwo2() {
    sim::Document document;
    const uint32_t layer = document.AddLayer(sim::LayerRole::None, 1);
    for (const auto &p : kFivePoints) document.AddPoint(layer, {p[0], p[1], p[2]});
    document.AddPolygon(layer, {0, 1, 2, 3}, "Green");
    std::string bytes, error;
    EXPECT_TRUE(tool::FormatLwo(document, tool::SingleLayerObject(layer), bytes, error)) << error;
    return bytes;
}

// The same bytes go in under unlike names, with a misleading extension or none, and must give the
// same format and counts each time.
TEST(InputFormat, TheContentDecidesNotTheName) {
    TempFolder folder("readers");
    ASSERT_FALSE(folder.path.empty());
    const std::string obj = std::string(kFourPoints) + "f 1 2 3\n";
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
        // Fresh for each case, so that the counts below hold one file's points and polygons only.
        sim::Document document;
        tool::MeshFile input;
        std::string error;
        ASSERT_TRUE(tool::LoadMesh(folder.Write(c.name, c.bytes), tool::kDefaultMaxInputBytes, document, input, error))
            << c.name << ": " << error;
        // Fatal, as the next two checks read through the pointer.
        ASSERT_NE(input.format, nullptr) << c.name;
        EXPECT_EQ(input.format->title, c.format) << c.name;
        EXPECT_EQ(input.format->numberedLayers, c.format != "OBJ") << c.name;
        // Also fatal, since layers[0] is read next.
        ASSERT_EQ(input.layers.size(), 1u) << c.name;
        const sim::Layer &layer = document.layer(input.layers[0].documentLayer);
        EXPECT_EQ(layer.pointCount(), c.points) << c.name;
        EXPECT_EQ(layer.polygonCount(), c.polygons) << c.name;
    }
}

// The two binary files hold the same 8 bytes, yet the one named .lwo must also be told that no
// FORM was found: here the name shapes the message, not the outcome.
TEST(InputFormat, WhatIsNoObjectIsRefusedSayingWhy) {
    TempFolder folder("readers");
    ASSERT_FALSE(folder.path.empty());
    struct Case {
        const char *name;
        // The NUL cases pass a length of 8, seven characters and the zero; without it the string
        // would end before the NUL.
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
        // A message that names the file twice has {} at the second place, filled in here because
        // the path is known only once the file is written.
        if (const size_t at = expected.find("{}"); at != std::string::npos) expected.replace(at, 2, path);
        EXPECT_EQ(error, expected);
    }
}

TEST(InputFormat, AnLwobForegroundWritesAsLwo2WithItsSurfaces) {
    TempFolder folder("readers");
    ASSERT_FALSE(folder.path.empty());
    // The quad's surface number 2 counts from 1 in the names, so it means Blue, the second, as
    // checked at the end.
    const std::string fg =
        folder.Write("fg.dat", Form("LWOB", kSurfaceNames + Pnts(kFivePoints) + Chunk("POLS", Entry({0, 1, 2, 3}, 2))));
    const std::string bg =
        folder.Write("bg.obj", "v 0 0 0\nv 0.1 0 0\nv 0 0.1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n");
    const std::string out = (folder.path / "out.lwo").string();
    const tooltest::ToolRun run = RunInProcess({"apply", "--fg", fg, "--bg", bg, "-o", out, "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream file(out, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(tool::IsForm(written, LWID_('L', 'W', 'O', '2')));
    sim::Document document;
    tool::LwoObject object;
    std::string error;
    ASSERT_TRUE(tool::ParseLwo(written, "out.lwo", document, object, error)) << error;
    ASSERT_EQ(object.layers.size(), 1u);
    const uint32_t layer = object.layers[0].documentLayer;
    // The background's three points join the foreground's five in the one layer.
    EXPECT_EQ(document.layer(layer).pointCount(), 5u + 3u);
    ASSERT_EQ(document.layer(layer).polygonCount(), 2u);
    // Polygon 0 is the foreground's quad, ahead of the background's triangle.
    EXPECT_EQ(document.SurfaceOf(layer, 0), "Blue");
    EXPECT_EQ(object.tags[0], "Red");  // SRFS names first, in their order
    EXPECT_EQ(object.tags[1], "Blue");
}

}  // namespace
