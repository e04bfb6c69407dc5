// glTF materials through the tool: a textured material of a glTF input
// reaches glTF outputs as it was (its texture, sampler, extension and image,
// renumbered, the image embedded), is warned of where an output drops it,
// and the image it reads beside the input is covered like the input itself;
// what the reader takes nothing of (skins, morph targets, animations) is
// warned of by apply and info.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/gltf/gltf_base64.h"
#include "picture/png_file.h"
#include "tests/cli/tool_fixture.h"
#include "tests/formats/gltf/gltf_builder.h"
#include "tests/formats/gltf/gltf_validator.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A 2 x 2 picture as PNG: the texture's image.
std::string Png() {
    tool::Image image;
    image.width = image.height = 2;
    // Three bytes a pixel, so 2 x 2 pixels take 12 values. The tests compare Png() byte for byte
    // with what the tool writes, so the picture must come out the same at each call.
    image.rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    std::string bytes, error;
    // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which a function
    // returning a string cannot do.
    EXPECT_TRUE(tool::EncodePng(image, bytes, error)) << error;
    return bytes;
}

// The textured square: material 0 "Brick" samples texture 1 (texture 0 and
// image 0 are there but unused, so the output must renumber), its image a
// file beside the glTF file.
json TexturedSquare(tooltest::GltfBuilder &file) {
    const int positions = file.Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, "VEC3");
    // V is 1 at the corners with y = 0, since glTF's V runs down.
    const int uvs = file.Floats({0, 1, 1, 1, 1, 0, 0, 0}, "VEC2");
    const int indices = file.Indices({0, 1, 2, 0, 2, 3});
    file.Mesh({{"attributes", {{"POSITION", positions}, {"TEXCOORD_0", uvs}}}, {"indices", indices}, {"material", 0}});
    // The factors and the scale are exact in binary (0.5, 2.0), so the tests can compare the
    // written JSON for equality even if a value passes through a float.
    const json brick = {
        {"name", "Brick"},
        {"pbrMetallicRoughness",
         {{"baseColorFactor", {0.5, 0.5, 0.5, 1.0}},
          {"baseColorTexture", {{"index", 1}, {"extensions", {{"KHR_texture_transform", {{"scale", {2.0, 2.0}}}}}}}},
          {"metallicFactor", 0.0}}},
    };
    // json::array is spelled out because a braced list around one value may be taken as a copy of
    // that value, and a list of string-first pairs becomes an object.
    file.root["materials"] = json::array({brick});
    file.root["samplers"] = json::array({{{"magFilter", 9729}}, {{"magFilter", 9728}, {"wrapS", 33648}}});
    // Texture 1 takes sampler 1 and image 1. With the unused entries gone each of the three
    // indices becomes 0, and the samplers differ, so taking the wrong one shows.
    file.root["textures"] = json::array({{{"sampler", 0}, {"source", 0}}, {{"sampler", 1}, {"source", 1}}});
    file.root["images"] = json::array(
        {{{"uri", "data:image/png;base64," + tool::gltf::EncodeBase64(Png())}}, {{"uri", "tex/brick.png"}}});
    file.root["extensionsUsed"] = json::array({"KHR_texture_transform"});
    return brick;
}

struct GltfMaterials : tooltest::ToolFolders {
    json brick;
    void SetUp() override {
        // The override hides the base's SetUp, which gtest then does not run by itself; it comes
        // before the first Write.
        tooltest::ToolFolders::SetUp();
        tooltest::GltfBuilder file;
        brick = TexturedSquare(file);
        Write("square.gltf", file.Text());
        // The path must match the URI of image 1, which is relative to the folder of square.gltf.
        Write("tex/brick.png", Png());
        Write("arrow.obj", "v 0 0 0\nv 0.1 0 0\nv 0 0 0.2\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n");
    }
    std::string Bytes(const std::string &name) const { return Read(name); }
};

// The JSON of a written .gltf or .glb, and a .glb's BIN chunk.
json JsonOf(const std::string &bytes, std::string *bin = nullptr) {
    // rfind with position 0 tests the prefix alone. Text without the GLB magic is parsed whole,
    // and `bin` is left as it was.
    if (bytes.rfind("glTF", 0) != 0) return json::parse(bytes);
    uint32_t length = 0;
    // A GLB has a 12-byte header, then the JSON chunk's length and type at 4 bytes each, so the
    // JSON starts at byte 20. The length is little-endian and is copied as it stands, which needs
    // a little-endian host.
    std::memcpy(&length, bytes.data() + 12, 4);
    // The second chunk's own length and type take 8 bytes: after 100 bytes of JSON its data starts
    // at 128. substr throws if the file ends before that, so ask for `bin` only where a BIN chunk
    // follows.
    if (bin) *bin = bytes.substr(20 + length + 8);
    return json::parse(bytes.substr(20, length));
}

// The bytes of image `index` of a written file.
std::string ImageBytes(const json &root, const std::string &bin, size_t index) {
    const json &image = root["images"][index];
    // An embedded .gltf has the image as a data URI; a .glb has it in a buffer view, and `bin` is
    // used only for that.
    if (image.contains("uri")) {
        const std::string uri = image["uri"];
        std::string bytes;
        EXPECT_EQ(uri.rfind("data:image/png;base64,", 0), 0u) << uri;
        EXPECT_TRUE(tool::gltf::DecodeBase64(uri.substr(uri.find(',') + 1), bytes));
        return bytes;
    }
    EXPECT_EQ(image["mimeType"], "image/png");
    const json &view = root["bufferViews"][size_t(image["bufferView"])];
    // Both keys must be present, though glTF lets byteOffset be left out when it is 0: operator[]
    // on a const json does not supply a missing key.
    return bin.substr(size_t(view["byteOffset"]), size_t(view["byteLength"]));
}

TEST_F(GltfMaterials, ATexturedMaterialReachesGltfOutputsAsItWasWithItsImageEmbedded) {
    for (const char *out : {"out.glb", "out.gltf"}) {
        const tooltest::Finished run = Run({"apply", "--fg", "square.gltf", "--bg", "arrow.obj", "-o", out});
        ASSERT_EQ(run.status, 0) << run.Describe();
        // These outputs can hold all of the material, so a warning of any kind is a failure.
        EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
        std::string bin;
        const json root = JsonOf(Bytes(out), &bin);
        // Only the texture's index may change. The factors, the name and the extension nested in
        // baseColorTexture are compared along with it.
        json expected = brick;
        expected["pbrMetallicRoughness"]["baseColorTexture"]["index"] = 0;  // the one texture written
        ASSERT_TRUE(root.contains("materials")) << root.dump();
        EXPECT_EQ(root["materials"][0], expected) << out;
        EXPECT_EQ(root["textures"], json::parse(R"([{"sampler": 0, "source": 0}])")) << out;
        EXPECT_EQ(root["samplers"], json::parse(R"([{"magFilter": 9728, "wrapS": 33648}])")) << out;
        ASSERT_EQ(root["images"].size(), 1u) << out;
        EXPECT_EQ(ImageBytes(root, bin, 0), Png()) << out;
        EXPECT_EQ(root["extensionsUsed"], json::array({"KHR_texture_transform"})) << out;
        // The copies' surface, from OBJ, has a material of its name alone.
        EXPECT_EQ(root["materials"][1]["name"], "Default") << out;
    }
    // Read back from the .glb, whose image is in a buffer view: the same material and image again.
    const tooltest::Finished again = Run({"apply", "--fg", "out.glb", "--bg", "arrow.obj", "-o", "again.gltf"});
    ASSERT_EQ(again.status, 0) << again.Describe();
    // Both files are .gltf, so they can be compared directly. The indices were already 0 in
    // out.glb, so this second pass has nothing to renumber.
    const json first = JsonOf(Bytes("out.gltf")), second = JsonOf(Bytes("again.gltf"));
    EXPECT_EQ(second["materials"][0], first["materials"][0]);
    EXPECT_EQ(second["textures"], first["textures"]);
    // No BIN chunk is needed here, since again.gltf embeds its image as a data URI.
    EXPECT_EQ(ImageBytes(second, "", 0), Png());
    tooltest::ExpectValid({Path("out.glb"), Path("out.gltf"), Path("again.gltf")});
}

TEST_F(GltfMaterials, AnOutputThatDropsTheMaterialSettingsSaysHowMany) {
    for (const char *out : {"out.obj", "out.lwo"}) {
        const tooltest::Finished run = Run({"apply", "--fg", "square.gltf", "--bg", "arrow.obj", "-o", out});
        ASSERT_EQ(run.status, 0) << run.Describe();
        // `out` is a char pointer, so == would compare addresses and not the text.
        const std::string title = std::strcmp(out, "out.obj") == 0 ? "OBJ" : "LWO2";
        EXPECT_NE(run.err.find("quorvane: warning: " + std::string(out) +
                               ": glTF material settings (factors, textures, images) left out, " + title +
                               " keeps their names only: 1 (Brick)\n"),
                  std::string::npos)
            << run.err;
    }
    // The background's material, on the copies.
    Write("fg.obj", tooltest::kTwoSurfaces);
    const tooltest::Finished run = Run({"apply", "--fg", "fg.obj", "--bg", "square.gltf", "-o", "bg.obj"});
    ASSERT_EQ(run.status, 0) << run.Describe();
    EXPECT_NE(run.err.find("left out, OBJ keeps their names only: 1 (Brick)\n"), std::string::npos) << run.err;
}

TEST_F(GltfMaterials, TheImageReadBesideTheInputIsNoOutputAndAMissingOneIsLeftOutWithAWarning) {
    // The format is given outright, so that the refusal is about the name being an input and not
    // about its .png ending.
    const tooltest::Finished onto =
        Run({"apply", "--fg", "square.gltf", "--bg", "arrow.obj", "-o", "tex/brick.png", "--format", "glb"});
    EXPECT_EQ(onto.status, 2) << onto.Describe();
    EXPECT_NE(onto.err.find("names an input file (tex/brick.png, which square.gltf reads)"), std::string::npos)
        << onto.err;
    // The refusal must come before the output is opened for writing, or the input image would be
    // lost.
    EXPECT_EQ(Bytes("tex/brick.png"), Png());

    fs::remove(Path("tex/brick.png"));
    const tooltest::Finished run = Run({"apply", "--fg", "square.gltf", "--bg", "arrow.obj", "-o", "out.glb"});
    ASSERT_EQ(run.status, 0) << run.Describe();
    // The image has its number in the input, 1. The system's reason follows the colon and varies,
    // so the message is checked in two parts around it.
    EXPECT_NE(run.err.find("image 1: tex/brick.png: cannot be opened: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("; the textures of it are left out\n"), std::string::npos) << run.err;
    const json root = JsonOf(Bytes("out.glb"));
    // Only the reference to the texture goes; the material and its colour factor stay.
    EXPECT_FALSE(root["materials"][0]["pbrMetallicRoughness"].contains("baseColorTexture")) << root.dump();
    EXPECT_EQ(root["materials"][0]["pbrMetallicRoughness"]["baseColorFactor"],
              brick["pbrMetallicRoughness"]["baseColorFactor"]);
    // The keys themselves must be absent, since glTF allows no empty top-level arrays.
    EXPECT_FALSE(root.contains("textures")) << root.dump();
    EXPECT_FALSE(root.contains("images")) << root.dump();
    tooltest::ExpectValid({Path("out.glb")});
}

TEST_F(GltfMaterials, SkinsMorphTargetsAndAnimationsAreWarnedOfWithCountsByApplyAndInfo) {
    tooltest::GltfBuilder file;
    TexturedSquare(file);
    json &primitive = file.root["meshes"][0]["primitives"][0];
    // One offset for each of the square's four vertices, as a morph target must have as many
    // elements as POSITION.
    const int offsets = file.Floats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3");
    // Two targets share one accessor, so the expected 2 counts targets and not accessors.
    primitive["targets"] = json::array({{{"POSITION", offsets}}, {{"POSITION", offsets}}});
    file.root["skins"] = json::array({{{"joints", {0}}}});
    file.root["animations"] = json::array({json::object(), json::object(), json::object()});
    Write("rigged.gltf", file.Text());
    // The counts 1, 2 and 3 differ, so a count given for the wrong kind would fail.
    const std::vector<std::string> expected = {
        "skins (joints and weights) left out, the tool reads none: 1",
        "morph targets left out, the tool reads none: 2",
        "animations left out, the tool reads none: 3",
    };
    const tooltest::Finished apply = Run({"apply", "--fg", "rigged.gltf", "--bg", "arrow.obj", "-o", "out.obj"});
    const tooltest::Finished info = Run({"info", "rigged.gltf"});
    // Both commands must succeed and name the input file in each warning, whether or not they
    // write an output.
    for (const tooltest::Finished *run : {&apply, &info}) {
        ASSERT_EQ(run->status, 0) << run->Describe();
        for (const std::string &warning : expected)
            EXPECT_NE(run->err.find("warning: rigged.gltf: " + warning + "\n"), std::string::npos) << run->err;
    }
}

}  // namespace
