// The files an input brings in beside it (a glTF file's external buffers,
// an OBJ's material libraries), tried as a hostile archive or a careless
// script would: symbolic links to a file or a folder outside the input's
// folder, an input named by a descriptor name, an output that is one of the
// buffers, buffers that together pass the input size limit, a count with no
// bytes behind it. Each case runs the real binary.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/cli/tool_fixture.h"

namespace fs = std::filesystem;
using tooltest::Finished;
using tooltest::ToolProcess;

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

// Where the kernel has no openat2, each folder is opened in turn without
// following a link, and every link is refused, the one inside the folder too,
// saying why; a plain file is read.
TEST_F(BesideFilesTest, WithoutOpenat2EveryLinkIsRefusedAndAPlainFileRead) {
    Write("in/buf.bin", OnePointBytes());
    Write("in/data/buf.bin", OnePointBytes());
    fs::create_symlink(outside.path / "buf.bin", work / "in" / "file.bin");
    fs::create_symlink(outside.path, work / "in" / "sub");
    fs::create_symlink("data/buf.bin", work / "in" / "alias.bin");
    fs::create_symlink("data", work / "in" / "inside");
    const std::string everyLink =
        ": goes through a symbolic link, which this system cannot keep inside the glTF file's folder, so none is "
        "followed";
    const struct Case {
        const char *uri, *refusal;  // no refusal: read
    } cases[] = {
        // clang-format off
        {"file.bin",       "in/file.bin"},        // a link to a file outside
        {"sub/buf.bin",    "in/sub/buf.bin"},     // through a link to a folder outside
        {"alias.bin",      "in/alias.bin"},       // a link to a file inside
        {"inside/buf.bin", "in/inside/buf.bin"},  // through a link to a folder inside
        {"data/buf.bin",   nullptr},              // a plain file in a plain folder
        // clang-format on
    };
    ToolProcess::Setup oldKernel;
    oldKernel.withoutOpenat2 = true;
    for (const Case &c : cases) {
        Write("in/m.gltf", OnePointGltf(c.uri));
        const Finished run = Run({"apply", "--fg", "in/m.gltf", "--bg", "bg.obj", "-o", "-", "--quiet"}, oldKernel);
        if (!c.refusal) {
            EXPECT_TRUE(run.exited && run.status == 0) << c.uri << ": " << run.Describe();
            EXPECT_NE(run.out.find("v 1 2 -3"), std::string::npos) << c.uri << ": " << run.out;
            continue;
        }
        EXPECT_TRUE(run.exited && run.status != 0) << c.uri << ": " << run.Describe();
        EXPECT_EQ(run.out, "") << c.uri;
        EXPECT_NE(run.err.find(std::string("in/m.gltf: buffer 0: ") + c.refusal + everyLink), std::string::npos)
            << c.uri << ": " << run.err;
    }
    // An OBJ's libraries alike: none through a link is looked for.
    Write("in/data/real.mtl", "newmtl Stone\n");
    fs::create_symlink("data/real.mtl", work / "in" / "alias.mtl");
    Write("in/m.obj", "mtllib alias.mtl data/real.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const Finished info = Run({"info", "in/m.obj"}, oldKernel);
    EXPECT_TRUE(info.exited && info.status == 0) << info.Describe();
    EXPECT_NE(info.out.find("  mtllib alias.mtl (not looked for: goes through a symbolic link, which this system "
                            "cannot keep inside the OBJ file's folder, so none is followed)\n  mtllib data/real.mtl\n"),
              std::string::npos)
        << info.out;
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

TEST_F(BesideFilesTest, AMaterialLibraryThroughALinkOutOfTheFolderIsNotLookedFor) {
    outside.Write("secret.mtl", "newmtl Secret\n");
    fs::create_symlink(outside.path / "secret.mtl", work / "in" / "file.mtl");
    fs::create_symlink(outside.path / "gone.mtl", work / "in" / "gone.mtl");
    fs::create_symlink(outside.path, work / "in" / "sub");
    Write("in/data/real.mtl", "newmtl Stone\n");
    fs::create_symlink("data/real.mtl", work / "in" / "alias.mtl");
    Write("in/m.obj", "mtllib file.mtl gone.mtl sub/secret.mtl alias.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const Finished run = Run({"info", "in/m.obj"});
    EXPECT_TRUE(run.exited && run.status == 0) << run.Describe();
    // Whether a file outside exists is not told: a link out reads alike whether its target is there or not.
    const std::string out = " (not looked for: leads out of the OBJ file's folder through a symbolic link)\n";
    EXPECT_EQ(run.out.substr(0, run.out.find("  layer")), "in/m.obj: OBJ, 82 bytes, 1 layer\n  mtllib file.mtl" + out +
                                                              "  mtllib gone.mtl" + out + "  mtllib sub/secret.mtl" +
                                                              out + "  mtllib alias.mtl\n");
}

// Buffers named in a .gltf, each file given as one of `files`, each buffer as {file, byteLength}.
std::string BuffersGltf(const std::vector<std::pair<std::string, size_t>> &buffers) {
    nlohmann::json root = nlohmann::json::parse(OnePointGltf("buf.bin"));
    root["buffers"] = nlohmann::json::array();
    for (const auto &[uri, length] : buffers) root["buffers"].push_back({{"uri", uri}, {"byteLength", length}});
    return root.dump();
}

TEST_F(BesideFilesTest, AllTheFilesOfAnInputShareOneSizeLimitEachReadOnceAsFarAsItsBuffersReach) {
    // 30 buffers of 100 bytes in 30 files: each within 2 KiB, all of them not.
    std::vector<std::pair<std::string, size_t>> buffers;
    for (int k = 0; k < 30; ++k) {
        const std::string name = "b" + std::to_string(k) + ".bin";
        Write("in/" + name, OnePointBytes() + std::string(88, '\0'));
        buffers.push_back({name, 100});
    }
    Write("in/m.gltf", BuffersGltf(buffers));
    Finished run = Run({"info", "--max-input-size", "2K", "in/m.gltf"});
    EXPECT_TRUE(run.exited && run.status == 2) << run.Describe();
    EXPECT_NE(run.err.find(": passes the input size limit of 2 KiB, which in/m.gltf and all the files it reads share"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Run({"info", "--max-input-size", "8K", "in/m.gltf"}).status, 0);
    // 30 buffers of 12 bytes in one file of 1 MiB: only its first 12 bytes are read, once.
    Write("in/big.bin", OnePointBytes() + std::string(1 << 20, '\0'));
    Write("in/m.gltf", BuffersGltf(std::vector<std::pair<std::string, size_t>>(30, {"big.bin", 12})));
    run = Run({"info", "--max-input-size", "2K", "in/m.gltf"});
    EXPECT_TRUE(run.exited && run.status == 0) << run.Describe();
    EXPECT_NE(run.out.find("1 point"), std::string::npos) << run.out;
}

TEST_F(BesideFilesTest, ACountWithNoBytesBehindItIsRefusedBeforeAnythingIsReserved) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit here allows";
#endif
    // 2^26 indices without a bufferView claim 2^26 zero-sized triangles' worth of memory from a few hundred bytes.
    nlohmann::json root = nlohmann::json::parse(OnePointGltf("buf.bin"));
    root["accessors"].push_back({{"componentType", 5125}, {"count", 1 << 26}, {"type", "SCALAR"}});
    root["meshes"][0]["primitives"][0]["indices"] = 1;
    root["meshes"][0]["primitives"][0]["mode"] = 4;
    Write("in/m.gltf", root.dump());
    Write("in/buf.bin", OnePointBytes());
    ToolProcess::Setup setup;
    setup.addressSpace = rlim_t(128) << 20;
    const Finished run = Run({"info", "in/m.gltf"}, setup);
    EXPECT_TRUE(run.exited && run.status == 2) << run.Describe();
    EXPECT_NE(run.err.find("in/m.gltf: accessor 1 (indices of mesh 0 primitive 0) has no bufferView and claims "
                           "67108864 elements of 4 bytes, more than the "),
              std::string::npos)
        << run.err;
}

}  // namespace
