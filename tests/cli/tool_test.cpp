// The command-line tool on small files: results, files, refusals, cancel.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>

#include "clone/clone_job.h"
#include "sim/document/scene.h"
#include "cli/cli.h"
#include "cli/mesh_input.h"
#include "formats/obj/obj_format.h"
#include "testkit/mesh_files.h"
#include "tests/cli/in_process_tool.h"
#include "tests/support/temp_folder.h"
#include "tests/cli/tool_fixture.h"
#include "tests/support/threads_setting.h"

namespace fs = std::filesystem;

namespace {

// A folder of its own for each test: runs side by side never share one.
struct ToolTest : ::testing::Test, tooltest::TempFolder {
    ToolTest() : TempFolder("tool") {}
    std::string err;

    void SetUp() override { ASSERT_FALSE(path.empty()) << "mkdtemp failed"; }
    int Tool(std::vector<std::string> args, tool::RunHooks hooks = {}) {
        const tooltest::ToolRun run = tooltest::RunInProcess(args, hooks);
        err = run.err;
        return run.status;
    }
    int Apply(const std::string &fg, const std::string &bg, std::vector<std::string> more = {},
              tool::RunHooks hooks = {}) {
        std::vector<std::string> args = {"apply", "--fg", Path(fg), "--bg", Path(bg), "-o", Path("out.obj"), "--quiet"};
        args.insert(args.end(), more.begin(), more.end());
        return Tool(args, hooks);
    }
    // The output read back into a document's foreground layer, its layer 0.
    sim::Document ReadOutput() {
        sim::Document document;
        uint32_t layer = document.AddLayer(sim::LayerRole::Foreground);
        tool::ObjInfo info;
        std::string error;
        EXPECT_TRUE(tool::ReadObj(Path("out.obj"), document, layer, info, error)) << error;
        return document;
    }
};

// Two targets: a quad facing +Y and one facing +X; a triangle with UVs and a
// seam value at its first corner, on two surfaces.
const char kForeground[] =
    "mtllib scene.mtl\n"
    "v 4 1 0\nv 4 1 2\nv 6 1 2\nv 6 1 0\n"
    "v 0 0 0\nv 0 1 0\nv 0 1 1\nv 0 0 1\n"
    "usemtl Ground\nf 1 2 3 4\nusemtl Wall\nf 5 6 7 8\n";
const char kBackground[] =
    "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 -1\n"
    "vt 0 0\nvt 1 0\nvt 0 1\nvt 0.5 0.5\nvt 0.25 0.75\n"
    "usemtl Rock\nf 1/1 2/2 3/3\nusemtl Moss\nf 1/4 3/3 4/5\n";

TEST_F(ToolTest, CopiesLandByThePlacementRuleWithSurfacesAndSeams) {
    Write("fg.obj", kForeground);
    Write("bg.obj", kBackground);
    ASSERT_EQ(Apply("fg.obj", "bg.obj"), 0) << err;
    sim::Document out = ReadOutput();
    const sim::Layer &fg = out.layer(0);
    ASSERT_EQ(fg.pointCount(), 8u + 2 * 4u);
    // On the +Y quad (centroid (5, 1, 1)) the copy is only moved.
    const sim::Vec3 ground[4] = {{5, 1, 1}, {6, 1, 1}, {5, 2, 1}, {5, 1, 0}};
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(fg.position(8 + k), ground[k]);
    // The wall (x = 0) faces +X: +Y turns onto +X, +X onto (world Y × n) = −Z,
    // and +Z onto X' × Y' = −Y, about its centroid (0, 0.5, 0.5).
    const sim::Vec3 wall[4] = {{0, 0.5, 0.5}, {0, 0.5, -0.5}, {1, 0.5, 0.5}, {0, 1.5, 0.5}};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(fg.position(uint32_t(12 + k))[size_t(i)], wall[k][size_t(i)], 1e-15);

    std::vector<std::string> surfaces;
    for (uint32_t p = 0; p < fg.polygonCount(); ++p) surfaces.push_back(out.SurfaceOf(0, p));
    EXPECT_EQ(surfaces, (std::vector<std::string>{"Ground", "Wall", "Rock", "Moss", "Rock", "Moss"}));
    const int uv = out.FindVMap(LWVMAP_TXUV, "UV");
    ASSERT_GE(uv, 0);
    float value[2];
    ASSERT_TRUE(out.GetPolygonValue(uint32_t(uv), 0, 3, 8, value));  // the seam came along on the first copy
    EXPECT_EQ(value[0], 0.5f);
    ASSERT_TRUE(out.GetPointValue(uint32_t(uv), 0, 8, value));
    EXPECT_EQ(value[0], 0.0f);
    EXPECT_NE(Read("out.obj").find("mtllib scene.mtl\n"), std::string::npos);
}

TEST_F(ToolTest, RefusalsReachStandardErrorAndWriteNothing) {
    Write("fg.obj", kForeground);
    Write("bg.obj", kBackground);
    Write("bare.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    struct Case {
        std::string fg, bg, select, message;
    } cases[] = {
        {"fg.obj", "bg.obj", "surface:Nowhere", "Quorvane: Error: No polygons are selected on foreground layer."},
        {"fg.obj", "bare.obj", "all", "Quorvane: Error: The dimension of a vmap cannot treat less than zero."},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Apply(c.fg, c.bg, {"--select", c.select}), 2);
        EXPECT_NE(err.find(c.message + "\n"), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(Path("out.obj")));
    }
}

TEST_F(ToolTest, FileErrorsNameTheFileAndLine) {
    Write("fg.obj", kForeground);
    struct Case {
        std::string text, message;
    } cases[] = {
        {"v 0 0 0\nf 1 0 1\n", "bad.obj:2: vertex index 0: OBJ indices start at 1"},
        {"v 0 0 0\nv 1 0 0\nf 1 2 3\n", "bad.obj:3: vertex index 3 is out of range (2 defined so far)"},
        {"v 0 0 0\nf -2 1 1\n", "bad.obj:2: vertex index -2 is out of range (1 defined so far)"},
        {"# x\nv 0 0x1 0\n", "bad.obj:2: malformed number \"0x1\""},
        {"v 0 nan 0\n", "bad.obj:1: \"nan\" is not a finite number"},
        {"v 0 0 0\nvt 0.5 inf\n", "bad.obj:2: \"inf\" is not a finite number"},
        {"v 0 1e309 0\n", "bad.obj:1: number \"1e309\" is out of range: beyond 1.8e308, the most it can hold"},
        {"v 0 -1e-400 0\n",
         "bad.obj:1: number \"-1e-400\" is out of range: nearer zero than 4.9e-324, the least it can hold"},
        {"v 0 0 0\nvt 1e39 0\n", "bad.obj:2: number \"1e39\" is out of range: beyond 3.4e38, the most it can hold"},
        {"v 0 0 0\nf\n", "bad.obj:2: a face needs at least one corner"},
        {"v 0 0 0\nvt 0 0\nf 1/2\n", "bad.obj:3: texture vertex index 2 is out of range (1 defined so far)"},
    };
    for (const Case &c : cases) {
        Write("bad.obj", c.text);
        EXPECT_EQ(Apply("fg.obj", "bad.obj"), 2);
        EXPECT_NE(err.find(Path(c.message)), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(Path("out.obj")));
    }
    EXPECT_EQ(Apply("missing.obj", "fg.obj"), 2);
    EXPECT_NE(err.find(Path("missing.obj") + ": cannot be opened"), std::string::npos) << err;
}

TEST_F(ToolTest, AFailedOrCancelledRunLeavesAnExistingOutputUntouched) {
    Write("fg.obj", kForeground);
    Write("bg.obj", kBackground);
    Write("out.obj", "precious\n");
    EXPECT_EQ(Apply("fg.obj", "bg.obj", {"--select", "poly:7"}), 2);  // selects nothing
    EXPECT_EQ(Read("out.obj"), "precious\n");

    tool::RunHooks cancel;
    cancel.prepare = [](sim::Host &host) { host.faults.cancelAtStep = 5; };
    EXPECT_EQ(Apply("fg.obj", "bg.obj", {}, cancel), 130);
    EXPECT_EQ(Read("out.obj"), "precious\n");
    EXPECT_NE(err.find("cancelled"), std::string::npos);
    fs::remove(Path("out.obj"));
    EXPECT_EQ(Apply("fg.obj", "bg.obj", {}, cancel), 130);
    EXPECT_FALSE(fs::exists(Path("out.obj")));
    EXPECT_EQ(std::distance(fs::directory_iterator(path), fs::directory_iterator()), 2) << "no temporary file left";
}

TEST_F(ToolTest, OutputNamingAnInputIsRefusedBeforeAnythingRuns) {
    Write("fg.obj", kForeground);
    Write("bg.obj", kBackground);
    EXPECT_EQ(Tool({"apply", "--fg", Path("fg.obj"), "--bg", Path("bg.obj"), "-o", Path("./bg.obj")}), 2);
    EXPECT_NE(err.find("names an input file"), std::string::npos);
    EXPECT_EQ(Read("bg.obj"), kBackground);
}

TEST_F(ToolTest, SelectionsPickPolygonsByIndexAndSurface) {
    Write("fg.obj", std::string(kForeground) + "v 9 9 9\nv 9 9 10\nv 10 9 10\nf 9 10 11\n");
    Write("bg.obj", kBackground);
    struct Case {
        std::string select;
        size_t copies;
    } cases[] = {{"all", 3}, {"poly:0", 1}, {"poly:0-1", 2}, {"poly:0,2,9", 2}, {"surface:Wall", 2}};
    for (const Case &c : cases) {
        ASSERT_EQ(Apply("fg.obj", "bg.obj", {"--select", c.select}), 0) << c.select << err;
        EXPECT_EQ(ReadOutput().layer(0).pointCount(), 11 + 4 * c.copies) << c.select;
    }
    EXPECT_EQ(Apply("fg.obj", "bg.obj", {"--select", "poly:3-1"}), 2);
    EXPECT_NE(err.find("rising range"), std::string::npos);
}

TEST_F(ToolTest, ObjNormalsAreReadAndTurnWithEachCopy) {
    // The background's triangle points its normals up (+Y); the ground's copy
    // stays upright, the wall's is turned onto the wall's normal (along X).
    Write("fg.obj", kForeground);
    Write("bg.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 1 0\nf 1//1 2//1 3//1\n");
    ASSERT_EQ(Tool({"apply", "--fg", Path("fg.obj"), "--bg", Path("bg.obj"), "-o", Path("out.lwo")}), 0) << err;
    EXPECT_EQ(err.find("vn"), std::string::npos) << err;  // nothing of the normals dropped
    sim::Document out;
    tool::MeshFile file;
    std::string error;
    ASSERT_TRUE(tool::LoadMesh(Path("out.lwo"), tool::kDefaultMaxInputBytes, out, file, error)) << error;
    const int map = out.FindVMap(LWVMAP_NORM, "Normal");
    ASSERT_GE(map, 0);
    const sim::Layer &layer = out.layer(0);
    ASSERT_EQ(layer.pointCount(), 8u + 2 * 3);
    std::vector<std::array<float, 3>> copies;  // each copy's normal, the same at its three points
    for (uint32_t point = 8; point < layer.pointCount(); ++point) {
        std::array<float, 3> normal;
        ASSERT_TRUE(out.GetPointValue(uint32_t(map), 0, point, normal.data())) << point;
        if ((point - 8) % 3 == 0) copies.push_back(normal);
        else EXPECT_EQ(normal, copies.back()) << point;
    }
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0], (std::array<float, 3>{0, 1, 0}));
    EXPECT_NEAR(std::fabs(copies[1][0]), 1, 1e-6);
    EXPECT_NEAR(copies[1][1], 0, 1e-6);
    EXPECT_NEAR(copies[1][2], 0, 1e-6);
}

TEST_F(ToolTest, CopiesMissingForNoReasonInTheDocumentAreWarnedOfToo) {
    // The host answers no normal for polygon 1, which has one: the tool cannot tell why.
    Write("fg.obj", kForeground);
    Write("bg.obj", kBackground);
    tool::RunHooks hooks;
    hooks.prepare = [](sim::Host &host) { host.faults.polyNormalMissing.insert({0, 1}); };
    std::vector<std::string> run = {"apply", "--fg", Path("fg.obj"), "--bg", Path("bg.obj"), "-o", Path("out.obj")};
    ASSERT_EQ(Tool(run, hooks), 0) << err;
    EXPECT_NE(err.find("quorvane: warning: 1 more selected polygon got no copy, for no reason the tool can see\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("quorvane: 1 copy:"), std::string::npos) << err;
    run.push_back("--strict");
    fs::remove(Path("out.obj"));
    EXPECT_EQ(Tool(run, hooks), 2) << err;
    EXPECT_FALSE(fs::exists(Path("out.obj")));
}

// The command's own refusal for want of memory (its workspace could not be
// made) is followed by the tool's out-of-memory line, whether the command
// runs once or in slices; nothing is written.
TEST_F(ToolTest, TheCommandOutOfMemoryIsSaidAsTheToolsOutOfMemory) {
    Write("fg.obj", kForeground);
    Write("bg.obj", kBackground);
    for (const char *threads : {"1", "4"}) {
        const tooltest::ThreadsSetting setting(threads);
        SetCloneJobAllocator([](size_t, size_t) -> void * { return nullptr; }, nullptr);
        const int status = Apply("fg.obj", "bg.obj");
        SetCloneJobAllocator(nullptr, nullptr);
        EXPECT_EQ(status, 2) << threads << " threads: " << err;
        EXPECT_NE(err.find("The memory isn't enough for so many objects."), std::string::npos) << err;
        EXPECT_NE(err.find("quorvane: out of memory while running the command on "), std::string::npos) << err;
        EXPECT_NE(err.find("; nothing written\n"), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(Path("out.obj"))) << threads << " threads";
    }
}

// The tool takes the command's outcome from its edits as the host kept them,
// whatever edits the host saw before the command: an edit the front end made
// first is not the command's, and a host error the command meets without a
// message (a survey or the build stopped by the host) fails the run.
TEST_F(ToolTest, TheCommandsOutcomeIsItsOwnEditsNotTheirCount) {
    Write("fg.obj", kForeground);
    Write("bg.obj", kBackground);
    ASSERT_EQ(Apply("fg.obj", "bg.obj"), 0) << err;
    const std::string alone = Read("out.obj");
    enum class Before { Nothing, CleanEdit, FailedEdit };
    struct Case {
        const char *name;
        Before before;
        int scanErrorInEdit;  // of the command's edits, from 1 (0: none); the background survey is 2, the build 4
        int status;
        const char *err;
    } cases[] = {
        {"a clean edit first", Before::CleanEdit, 0, 0, ""},
        {"a failed edit first", Before::FailedEdit, 0, 0, ""},
        {"the background survey stopped", Before::Nothing, 2, 2, "quorvane: the command's edit failed; nothing written\n"},
        {"the build stopped", Before::Nothing, 4, 2, "quorvane: the command's edit failed; nothing written\n"},
        {"a clean edit first, the build stopped", Before::CleanEdit, 4, 2,
         "quorvane: the command's edit failed; nothing written\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(Path("out.obj"));
        tool::RunHooks hooks;
        hooks.prepare = [&c](sim::Host &host) {
            const int editsBefore = c.before == Before::Nothing ? 0 : 1;
            if (c.before != Before::Nothing) {
                sim::Host::Binding binding(&host);
                MeshEditOp *edit = host.command()->editBegin(0, 0, OPSEL_GLOBAL);
                edit->done(edit->state, c.before == Before::CleanEdit ? EDERR_NONE : EDERR_BADARGS, 0);
            }
            if (c.scanErrorInEdit)
                host.faults.scanErrors.push_back({{sim::Op::PolyScan, editsBefore + c.scanErrorInEdit, 1}});
        };
        EXPECT_EQ(Apply("fg.obj", "bg.obj", {}, hooks), c.status) << err;
        EXPECT_EQ(err, c.err);
        if (c.status == 0) EXPECT_EQ(Read("out.obj"), alone);
        else EXPECT_FALSE(fs::exists(Path("out.obj")));
    }
}

// Refusals the counts show in advance come before the command: were it to
// run, its first progress step would cancel the run (and the 17 million
// points of the LWO2 job would take seconds and a gigabyte).
TEST_F(ToolTest, AResultTheOutputCannotHoldIsRefusedBeforeTheCommand) {
    Write("fg.obj", tooltest::QuadGrid(65, 1.0));   // 4,225 quads, 4,356 points
    Write("bg.obj", tooltest::QuadGrid(63, 0.01));  // 4,096 points
    tool::RunHooks cancelAtOnce;
    cancelAtOnce.prepare = [](sim::Host &host) { host.faults.cancelAtStep = 1; };
    auto apply = [&](const std::string &out, std::vector<std::string> more) {
        std::vector<std::string> args = {"apply", "--fg", Path("fg.obj"), "--bg", Path("bg.obj"), "-o", Path(out)};
        args.insert(args.end(), more.begin(), more.end());
        return Tool(args, cancelAtOnce);
    };
    EXPECT_EQ(apply("out.lwo", {}), 2);
    EXPECT_EQ(err, "quorvane: " + Path("out.lwo") +
                       ": layer 1: 17309956 points: LWO2 numbers at most 16777216 in a layer; nothing written\n");
    EXPECT_FALSE(fs::exists(Path("out.lwo")));
    // Bounded by the selection: 4,094 copies fit (4,356 + 4,094 x 4,096 = 16,773,380), so the command runs.
    EXPECT_EQ(apply("out.lwo", {"--select", "poly:0-4093"}), 130) << err;
    EXPECT_EQ(apply("out.lwo", {"--select", "poly:0-4094"}), 2);
    EXPECT_NE(err.find("16777476 points: LWO2 numbers at most 16777216"), std::string::npos) << err;
    // OBJ has no such limit.
    EXPECT_EQ(apply("out.obj", {}), 130) << err;

    // Under --strict, a selected polygon that can get no copy is known in advance too.
    Write("fg.obj", tooltest::QuadGrid(1, 1.0) + "f 1/1 2/1 1/1\n");
    EXPECT_EQ(apply("out.obj", {"--strict"}), 2);
    EXPECT_EQ(err,
              "quorvane: 1 of 2 selected polygons gets no copy: no area, so no normal (polygon 1)\n"
              "quorvane: refused under --strict; nothing written\n");
    EXPECT_EQ(apply("out.obj", {"--strict", "--select", "poly:0"}), 130) << err;
}

TEST_F(ToolTest, DemoWritesItsSampleAndSummary) {
    ASSERT_EQ(Tool({"demo", "-o", Path("demo.obj")}), 0) << err;
    EXPECT_NE(err.find("20 copies: 100 points and 100 polygons added"), std::string::npos) << err;
    EXPECT_TRUE(fs::exists(Path("demo.obj")));
    EXPECT_EQ(Tool({"--version"}), 0);
    EXPECT_EQ(Tool({"frobnicate"}), 2);
}

}  // namespace
