// The files a glTF input brings in beside it (its external buffers), tried
// as a hostile archive or a careless script would: symbolic links to a file
// or a folder outside the input's folder, an input named by a descriptor
// name, an output that is one of the buffers. Each case runs the real binary.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "tests/cli/tool_fixture.h"

namespace fs = std::filesystem;
using tooltest::Finished;

namespace {

// One point (1, 2, 3) of three floats in the external buffer `uri`.
std::string OnePointGltf(const std::string &uri) {
    return R"({"asset":{"version":"2.0"},"buffers":[{"uri":")" + uri +
           R"(","byteLength":12}],"bufferViews":[{"buffer":0,"byteLength":12}],)"
           R"("accessors":[{"bufferView":0,"componentType":5126,"count":1,"type":"VEC3",)"
           R"("min":[1,2,3],"max":[1,2,3]}],"meshes":[{"primitives":[{"attributes":{"POSITION":0},"mode":0}]}],)"
           R"("nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}],"scene":0})";
}

std::string OnePointBytes() {
    const float point[3] = {1, 2, 3};
    std::string bytes(sizeof point, '\0');
    std::memcpy(bytes.data(), point, sizeof point);
    return bytes;
}

struct BesideFilesTest : tooltest::ToolFolders {
    TempFolder outside{"outside"};
    void SetUp() override {
        ToolFolders::SetUp();
        ASSERT_FALSE(outside.path.empty());
        outside.Write("buf.bin", OnePointBytes());
        fs::create_directory(work / "in");
        Write("bg.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n");
    }
};

TEST_F(BesideFilesTest, ALinkOutOfTheFolderIsRefusedNamingTheBuffer) {
    const fs::path outsideFile = outside.path / "buf.bin";
    fs::create_symlink(outsideFile, work / "in" / "file.bin");
    fs::create_symlink(outside.path, work / "in" / "sub");
    const struct Case {
        const char *uri, *name;
    } cases[] = {{"file.bin", "in/file.bin"}, {"sub/buf.bin", "in/sub/buf.bin"}};
    for (const Case &c : cases) {
        Write("in/m.gltf", OnePointGltf(c.uri));
        const std::string refusal = std::string("in/m.gltf: buffer 0: ") + c.name +
                                    ": leads out of the glTF file's folder through a symbolic link";
        for (const std::vector<std::string> &args :
             {std::vector<std::string>{"apply", "--fg", "in/m.gltf", "--bg", "bg.obj", "-o", "out.obj", "--quiet"},
              std::vector<std::string>{"info", "in/m.gltf"}}) {
            const Finished run = Run(args);
            EXPECT_TRUE(run.exited && run.status != 0) << c.uri << " " << args[0] << ": " << run.Describe();
            EXPECT_NE(run.err.find(refusal), std::string::npos) << c.uri << " " << args[0] << ": " << run.err;
        }
    }
    EXPECT_FALSE(fs::exists(work / "out.obj"));
}

TEST_F(BesideFilesTest, ALinkThatStaysInsideTheFolderIsFollowed) {
    Write("in/data/buf.bin", OnePointBytes());
    fs::create_symlink("data/buf.bin", work / "in" / "alias.bin");
    Write("in/m.gltf", OnePointGltf("alias.bin"));
    const Finished run = Run({"apply", "--fg", "in/m.gltf", "--bg", "bg.obj", "-o", "-", "--quiet"});
    EXPECT_TRUE(run.exited && run.status == 0) << run.Describe();
    // The buffer's point (1, 2, 3) in glTF's frame is (1, 2, -3) in the document's.
    EXPECT_NE(run.out.find("v 1 2 -3"), std::string::npos) << run.out;
}

TEST_F(BesideFilesTest, AnInputReadFromADescriptorNameHasTheCurrentFolderAsItsFolder) {
    Write("buf.bin", OnePointBytes());
    Write("m.gltf", OnePointGltf("buf.bin"));
    Write("fg.obj", "mtllib fg.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    Write("fg.mtl", "newmtl Stone\n");
    for (const char *name : {"-", "/dev/stdin", "/dev/fd/0", "/proc/self/fd/0"}) {
        const Finished info = Run({"info", name}, {Path("m.gltf")});
        EXPECT_TRUE(info.exited && info.status == 0) << name << ": " << info.Describe();
        EXPECT_NE(info.out.find("1 point"), std::string::npos) << name << ": " << info.out;
        // An OBJ result beside the current folder names the library as it stands.
        const Finished apply =
            Run({"apply", "--fg", name, "--bg", "bg.obj", "-o", "out.obj", "--quiet"}, {Path("fg.obj")});
        EXPECT_TRUE(apply.exited && apply.status == 0) << name << ": " << apply.Describe();
        EXPECT_NE(Read("out.obj").find("mtllib fg.mtl\n"), std::string::npos) << name << ": " << Read("out.obj");
    }
}

TEST_F(BesideFilesTest, AnOutputThatIsABufferOfAnInputIsRefusedAndKept) {
    Write("in/buf.bin", OnePointBytes());
    Write("in/m.gltf", OnePointGltf("buf.bin"));
    for (const char *option : {"--fg", "--bg"}) {
        const std::vector<std::string> inputs = option == std::string("--fg")
                                                    ? std::vector<std::string>{"--fg", "in/m.gltf", "--bg", "bg.obj"}
                                                    : std::vector<std::string>{"--fg", "bg.obj", "--bg", "in/m.gltf"};
        std::vector<std::string> args{"apply"};
        args.insert(args.end(), inputs.begin(), inputs.end());
        args.insert(args.end(), {"-o", "in/buf.bin", "--format", "obj", "--quiet"});
        const Finished run = Run(args);
        EXPECT_TRUE(run.exited && run.status == 2) << option << ": " << run.Describe();
        EXPECT_EQ(run.err, "quorvane: -o in/buf.bin names an input file (in/buf.bin, which in/m.gltf reads)\n")
            << option;
        EXPECT_EQ(Read("in/buf.bin"), OnePointBytes()) << option;
    }
}

}  // namespace
