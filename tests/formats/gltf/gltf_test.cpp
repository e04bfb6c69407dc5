// glTF 2.0 in and out: the reader on small files made here (what it takes,
// what it refuses and why), the triangulation, the writer read back by our
// reader, by the Khronos glTF-Validator and by assimp, round trips through
// OBJ, the tool with a .glb background, and assimp's glTF 2.0 test models.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/mesh_input.h"
#include "fuzz/gltf_checks.h"
#include "tests/support/text_of.h"
#include "formats/gltf/gltf_base64.h"
#include "formats/gltf/gltf_format.h"
#include "formats/obj/obj_format.h"
#include "platform/input_file.h"
#include "testkit/mesh_files.h"
#include "sim/document/document.h"
#include "sim/document/triangulation.h"
#include "tests/formats/layer_polygons.h"
#include "tests/cli/tool_fixture.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// ---- Files made here -----------------------------------------------------------

// A glTF document under construction: one buffer, an accessor per call.
struct GltfBuilder {
    json root = {{"asset", {{"version", "2.0"}}}};
    std::string bin;

    template <typename T>
    int Accessor(const std::vector<T> &values, const char *type, int componentType) {
        while (bin.size() % 4) bin.push_back('\0');
        const size_t offset = bin.size();
        bin.append(reinterpret_cast<const char *>(values.data()), values.size() * sizeof(T));
        root["bufferViews"].push_back(
            {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", values.size() * sizeof(T)}});
        const int components = std::string(type) == "SCALAR" ? 1 : type[3] - '0';
        root["accessors"].push_back({{"bufferView", root["bufferViews"].size() - 1},
                                     {"componentType", componentType},
                                     {"count", values.size() / size_t(components)},
                                     {"type", type}});
        return int(root["accessors"].size() - 1);
    }
    int Floats(const std::vector<float> &values, const char *type) { return Accessor(values, type, 5126); }
    int Indices(const std::vector<uint16_t> &values) { return Accessor(values, "SCALAR", 5123); }
    // A mesh of one primitive placed by a node of the scene; the primitive's json to add to.
    json &Mesh(json primitive, json node = json::object()) {
        root["meshes"].push_back({{"primitives", json::array({primitive})}});
        node["mesh"] = root["meshes"].size() - 1;
        root["nodes"].push_back(node);
        root["scenes"] = json::array({{{"nodes", json::array()}}});
        for (size_t i = 0; i < root["nodes"].size(); ++i) root["scenes"][0]["nodes"].push_back(i);
        return root["meshes"].back()["primitives"][0];
    }
    std::string Text() {
        root["buffers"] =
            json::array({{{"byteLength", bin.size()},
                          {"uri", "data:application/octet-stream;base64," + tool::gltf::EncodeBase64(bin)}}});
        return root.dump();
    }
};

// A unit square in z = 0 as two triangles over four vertices.
GltfBuilder Square() {
    GltfBuilder file;
    const int positions = file.Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, "VEC3");
    const int indices = file.Indices({0, 1, 2, 0, 2, 3});
    file.Mesh({{"attributes", {{"POSITION", positions}}}, {"indices", indices}});
    return file;
}

struct Read {
    sim::Document document;
    uint32_t layer = 0;
    tool::GltfInfo info;
    std::string error;
    bool ok = false;
};

std::unique_ptr<Read> ReadGltf(const std::string &bytes, const tool::FileAccess *files = nullptr) {
    auto read = std::make_unique<Read>();
    read->layer = read->document.AddLayer(sim::LayerRole::None);
    read->ok = tool::ParseGltf(bytes, "t.gltf", files, read->document, read->layer, read->info, read->error);
    return read;
}

using tooltest::Polygons;

// The UV polygon p's corner k shows: its own value, else its point's.
std::array<float, 2> UVAt(const sim::Document &document, uint32_t layer, uint32_t map, uint32_t p, uint32_t k) {
    std::array<float, 2> uv{-1, -1};
    if (const float *own = document.CornerValue(map, layer, p, k)) return {own[0], own[1]};
    document.GetPointValue(map, layer, document.layer(layer).corner(p, k), uv.data());
    return uv;
}

std::string Glb(const std::string &jsonText, const std::string &bin) {
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    std::string j = jsonText, b = bin;
    while (j.size() % 4) j.push_back(' ');
    while (b.size() % 4) b.push_back('\0');
    return "glTF" + le32(2) + le32(uint32_t(12 + 8 + j.size() + 8 + b.size())) + le32(uint32_t(j.size())) + "JSON" + j +
           le32(uint32_t(b.size())) + std::string("BIN\0", 4) + b;
}

// ---- Base64 ----------------------------------------------------------------------

// The files made here and the writer's embedded buffers encode by the same
// function the reader decodes by: both are held to RFC 4648's vectors.
TEST(GltfBase64, EncodesAndDecodesTheKnownVectors) {
    struct Case {
        std::string bytes, text;
    };
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\x10\x83\x10\x51\x87\x20\x92\x8b\x30\xd3\x8f\x41\x14\x93\x51\x55\x97\x61\x96\x9b"
                     "\x71\xd7\x9f\x82\x18\xa3\x92\x59\xa7\xa2\x9a\xab\xb2\xdb\xaf\xc3\x1c\xb3\xd3\x5d\xb7"
                     "\xe3\x9e\xbb\xf3\xdf\xbf",
                     48),
         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(tool::gltf::EncodeBase64(c.bytes), c.text) << "bytes of \"" << c.text << "\"";
        std::string decoded;
        EXPECT_TRUE(tool::gltf::DecodeBase64(c.text, decoded)) << c.text;
        EXPECT_EQ(decoded, c.bytes) << c.text;
    }
}

TEST(GltfBase64, DecodesTheUrlSafeAlphabetAndRefusesWhatIsNoBase64) {
    struct Case {
        std::string text;
        bool decodes;
        std::string bytes;
    };
    // clang-format off
    const Case cases[] = {
        {"-_-_", true, "\xfb\xff\xbf"},  // RFC 4648's URL-safe 62 and 63
        {"+/+/", true, "\xfb\xff\xbf"},
        {"Zm9vYg", true, "foob"},  // padding left out
        {"Zm9v YmFy", false, ""},
        {"Zm9v*mFy", false, ""},
        {"Zm9vY", false, ""},  // a lone last digit holds no byte
    };
    // clang-format on
    for (const Case &c : cases) {
        std::string decoded;
        EXPECT_EQ(tool::gltf::DecodeBase64(c.text, decoded), c.decodes) << c.text;
        if (c.decodes) {
            EXPECT_EQ(decoded, c.bytes) << c.text;
        }
    }
}

// ---- The reader ----------------------------------------------------------------

TEST(GltfReader, PrimitiveModesBecomePolygons) {
    using Corners = std::vector<std::vector<uint32_t>>;
    struct Case {
        int mode;
        Corners polygons;  // over the points of vertices 0..4, which lie apart
    } cases[] = {
        {0, {{0}, {1}, {2}, {3}, {4}}},
        {1, {{0, 1}, {2, 3}}},  // the fifth vertex pairs with none
        {2, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}}},
        {3, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
        // Triangles wound the other way for the document's frame, first corner kept.
        {4, {{0, 2, 1}}},
        {5, {{0, 2, 1}, {2, 3, 1}, {2, 4, 3}}},  // every other triangle turned to keep the winding
        {6, {{0, 2, 1}, {0, 3, 2}, {0, 4, 3}}},
    };
    for (const Case &c : cases) {
        GltfBuilder file;
        const int positions = file.Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 2, 0}, "VEC3");
        file.Mesh({{"attributes", {{"POSITION", positions}}}, {"mode", c.mode}});
        auto read = ReadGltf(file.Text());
        ASSERT_TRUE(read->ok) << c.mode << ": " << read->error;
        EXPECT_EQ(Polygons(read->document, read->layer), c.polygons) << "mode " << c.mode;
    }
}

TEST(GltfReader, StripsLoseTheirDegenerateTrianglesAndSayHowMany) {
    GltfBuilder file;
    const int positions = file.Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, "VEC3");
    const int indices = file.Indices({0, 1, 2, 3, 3});  // a repeated index ends the strip with a degenerate triangle
    file.Mesh({{"attributes", {{"POSITION", positions}}}, {"indices", indices}, {"mode", 5}});
    auto read = ReadGltf(file.Text());
    ASSERT_TRUE(read->ok) << read->error;
    EXPECT_EQ(Polygons(read->document, read->layer), (std::vector<std::vector<uint32_t>>{{0, 2, 1}, {2, 3, 1}}));
    EXPECT_EQ(read->info.warnings, std::vector<std::string>{"degenerate triangles of strips and fans, left out: 1"});
}

TEST(GltfReader, NodeTransformsApplyDownTheTreeAndAMirrorKeepsTheWindingOutward) {
    GltfBuilder file;
    const int positions = file.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    file.Mesh({{"attributes", {{"POSITION", positions}}}});
    // node 0 (the mesh) is the child of node 1: scale 2, then a translation; node 1 mirrors x.
    file.root["nodes"][0]["scale"] = {2, 2, 2};
    file.root["nodes"][0]["translation"] = {0, 0, 5};
    file.root["nodes"].push_back({{"children", {0}}, {"matrix", {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1}}});
    file.root["scenes"][0]["nodes"] = {1};
    auto read = ReadGltf(file.Text());
    ASSERT_TRUE(read->ok) << read->error;
    const sim::Layer &layer = read->document.layer(read->layer);
    ASSERT_EQ(layer.pointCount(), 3u);
    // Z inverted into the document's frame; the mirror and the frame change
    // each turn the winding round, so it stays as the file has it.
    EXPECT_EQ(layer.position(0), (sim::Vec3{10, 0, -5}));
    EXPECT_EQ(layer.position(1), (sim::Vec3{8, 0, -5}));
    EXPECT_EQ(layer.position(2), (sim::Vec3{10, 2, -5}));
    EXPECT_EQ(Polygons(read->document, read->layer), (std::vector<std::vector<uint32_t>>{{0, 1, 2}}));
}

TEST(GltfReader, VerticesAtOnePositionAreOnePointWithTheOtherUVsPerPolygon) {
    // Two triangles sharing an edge, each with its own vertices; the shared
    // vertex 2/3 has another UV in the second triangle (a seam).
    GltfBuilder file;
    const int positions = file.Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0}, "VEC3");
    const int uvs = file.Floats({0, 0, 1, 0, 1, 0.25f, 0.5f, 0.5f, 0, 0.25f, 0, 0}, "VEC2");
    const int colours =
        file.Floats({1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0.5f, 0, 0, 1, 0.5f, 1, 1, 1, 1, 1, 0, 0, 1}, "VEC4");
    json &primitive = file.Mesh({{"attributes", {{"POSITION", positions}, {"TEXCOORD_0", uvs}, {"COLOR_0", colours}}}});
    primitive["material"] = 1;
    file.root["materials"] = {{{"name", "Brick"}}, json::object()};
    auto read = ReadGltf(file.Text());
    ASSERT_TRUE(read->ok) << read->error;
    const sim::Document &document = read->document;
    EXPECT_EQ(document.layer(read->layer).pointCount(), 4u);
    EXPECT_EQ(Polygons(document, read->layer), (std::vector<std::vector<uint32_t>>{{0, 2, 1}, {2, 0, 3}}));
    const int uv = document.FindVMap(LWVMAP_TXUV, "UV");
    ASSERT_GE(uv, 0);
    using UV = std::array<float, 2>;
    EXPECT_EQ(UVAt(document, read->layer, uint32_t(uv), 0, 1), (UV{1, 0.75f}));  // V flipped
    EXPECT_EQ(UVAt(document, read->layer, uint32_t(uv), 1, 0), (UV{0.5f, 0.5f}));
    EXPECT_EQ(UVAt(document, read->layer, uint32_t(uv), 1, 1), (UV{0, 1}));
    EXPECT_EQ(document.CornerValueCount(uint32_t(uv), read->layer), 1u);  // only the seam
    const int rgba = document.FindVMap(LWVMAP_RGBA, "Color");
    ASSERT_GE(rgba, 0);
    float colour[4];
    ASSERT_TRUE(document.GetPointValue(uint32_t(rgba), read->layer, 2, colour));
    EXPECT_EQ(colour[3], 0.5f);
    EXPECT_EQ(document.SurfaceOf(read->layer, 0), "Material 1");
}

TEST(GltfReader, RefusesWhatItCannotTakeNamingTheElement) {
    struct Case {
        const char *what;
        std::function<void(GltfBuilder &)> spoil;
        const char *message;
    } cases[] = {
        {"draco", [](GltfBuilder &f) { f.root["extensionsRequired"] = {"KHR_draco_mesh_compression"}; },
         "requires the extension KHR_draco_mesh_compression (compressed meshes)"},
        {"meshopt", [](GltfBuilder &f) { f.root["extensionsRequired"] = {"EXT_meshopt_compression"}; },
         "EXT_meshopt_compression"},
        {"sparse",
         [](GltfBuilder &f) {
             f.root["accessors"][0]["sparse"] = {{"count", 1}};
         },
         "accessor 0 (POSITION of mesh 0 primitive 0) is sparse"},
        {"index out of range", [](GltfBuilder &f) { f.root["accessors"][0]["count"] = 2; },
         "accessor 1 (indices of mesh 0 primitive 0): index 2 at element 2 is out of range (POSITION has 2 vertices)"},
        {"view past its buffer", [](GltfBuilder &f) { f.root["bufferViews"][0]["byteLength"] = 4000; },
         "bufferView 0 spans 4000 bytes from byte 0 of buffer 0, which holds 60"},
        {"view at an offset near 2^64", [](GltfBuilder &f) { f.root["bufferViews"][0]["byteOffset"] = UINT64_MAX - 7; },
         "bufferView 0 spans 48 bytes from byte 18446744073709551608 of buffer 0, which holds 60"},
        {"accessor at an offset near 2^64",
         [](GltfBuilder &f) { f.root["accessors"][0]["byteOffset"] = UINT64_MAX - 7; },
         "accessor 0 (POSITION of mesh 0 primitive 0) starts at byte 18446744073709551608 of bufferView 0, which "
         "holds 48"},
        {"indices without a view, more than the file could hold",
         [](GltfBuilder &f) {
             f.root["accessors"][1].erase("bufferView");
             f.root["accessors"][1]["count"] = 1 << 26;
         },
         "accessor 1 (indices of mesh 0 primitive 0) has no bufferView and claims 67108864 elements of 2 bytes, "
         "more than the "},
        {"NaN UV",
         [](GltfBuilder &f) {
             f.root["meshes"][0]["primitives"][0]["attributes"]["TEXCOORD_0"] =
                 f.Floats({0, 0, 1, 0, 1, NAN, 0, 1}, "VEC2");
             f.Text();
         },
         "accessor 2 (TEXCOORD_0 of mesh 0 primitive 0): element 2 holds nan, not a finite number"},
        {"infinite colour",
         [](GltfBuilder &f) {
             f.root["meshes"][0]["primitives"][0]["attributes"]["COLOR_0"] =
                 f.Floats({1, 1, 1, 1, 1, 1, 1, 1, 1, -INFINITY, 1, 1}, "VEC3");
             f.Text();
         },
         "accessor 2 (COLOR_0 of mesh 0 primitive 0): element 3 holds -inf, not a finite number"},
        {"accessor past its view", [](GltfBuilder &f) { f.root["accessors"][0]["count"] = 5; },
         "accessor 0 (POSITION of mesh 0 primitive 0) needs 60 bytes of bufferView 0, which holds 48"},
        {"stride below the element", [](GltfBuilder &f) { f.root["bufferViews"][0]["byteStride"] = 8; },
         "byteStride 8"},
        {"missing accessor", [](GltfBuilder &f) { f.root["meshes"][0]["primitives"][0]["indices"] = 9; },
         "the accessor of indices of mesh 0 primitive 0 names accessors 9, which the file lacks"},
        {"not a tree", [](GltfBuilder &f) { f.root["nodes"][0]["children"] = {0}; }, "node 0 is reached twice"},
        {"component type", [](GltfBuilder &f) { f.root["accessors"][0]["componentType"] = 1; },
         "componentType 1 is not glTF's"},
        {"float indices", [](GltfBuilder &f) { f.root["accessors"][1]["componentType"] = 5126; },
         "indices must be unsigned integers"},
        {"version 1", [](GltfBuilder &f) { f.root["asset"]["version"] = "1.0"; }, "only glTF 2.x is read"},
        {"infinite translation",
         [](GltfBuilder &f) {
             f.root["nodes"][0]["translation"] = {0, "INF", 0};
         },
         "not valid JSON: number overflow parsing '1e999'"},
        {"absolute buffer", [](GltfBuilder &f) { f.root["buffers"][0]["uri"] = "/etc/passwd"; }, "is absolute"},
        {"buffer above", [](GltfBuilder &f) { f.root["buffers"][0]["uri"] = "a/../../x.bin"; }, "leads out"},
        {"buffer by URL", [](GltfBuilder &f) { f.root["buffers"][0]["uri"] = "https://example.com/x.bin"; },
         "has a scheme"},
        {"short buffer", [](GltfBuilder &f) { f.root["buffers"][0]["byteLength"] = 1000; },
         "buffer 0 declares 1000 bytes but holds 60"},
    };
    for (const Case &c : cases) {
        GltfBuilder file = Square();
        file.Text();  // the buffer entry, for the cases that spoil it
        c.spoil(file);
        std::string text = file.root.dump();
        if (const size_t at = text.find("\"INF\""); at != std::string::npos) text.replace(at, 5, "1e999");
        auto read = ReadGltf(text);
        EXPECT_FALSE(read->ok) << c.what;
        EXPECT_NE(read->error.find(c.message), std::string::npos) << c.what << ": " << read->error;
        EXPECT_EQ(read->error.rfind("t.gltf: ", 0), 0u) << read->error;
    }
}

TEST(GltfReader, RefusesBrokenContainersAndText) {
    const std::string square = Square().Text();
    GltfBuilder glbFile = Square();
    glbFile.Text();
    glbFile.root["buffers"][0].erase("uri");
    const std::string glb = Glb(glbFile.root.dump(), glbFile.bin);
    struct Case {
        std::string bytes;
        const char *message;
    } cases[] = {
        {glb.substr(0, glb.size() - 4), "the GLB header gives a length of"},
        {glb.substr(0, 16), "a GLB header and first chunk take 20 bytes"},
        {"{\"asset\": {\"version\": \"2.0\"}, \"x\": " + std::string(200, '[') + std::string(200, ']') + "}",
         "nests deeper than"},
        {square.substr(0, square.size() - 1), "not valid JSON"},
        {"{\"scenes\": []}", "no \"asset\" object"},
        {"{\"asset\": {\"version\": \"2.0\"}}", "the scene places no mesh"},
    };
    for (const Case &c : cases) {
        auto read = ReadGltf(c.bytes);
        EXPECT_FALSE(read->ok) << c.message;
        EXPECT_NE(read->error.find(c.message), std::string::npos) << c.message << " / " << read->error;
    }
    auto read = ReadGltf(glb);  // the same file whole is read
    EXPECT_TRUE(read->ok) << read->error;
    EXPECT_EQ(read->document.layer(read->layer).polygonCount(), 2u);
}

TEST(GltfReader, NonFinitePositionsAreRefused) {
    GltfBuilder file;
    const int positions = file.Floats({0, 0, 0, NAN, 0, 0, 0, 1, 0}, "VEC3");
    file.Mesh({{"attributes", {{"POSITION", positions}}}});
    auto read = ReadGltf(file.Text());
    EXPECT_FALSE(read->ok);
    EXPECT_NE(read->error.find("accessor 0 (POSITION of mesh 0 primitive 0): element 1 is not a finite position"),
              std::string::npos)
        << read->error;
}

// The files beside the glTF file, as the caller hands them: asked by the
// URI's decoded name and a length, each question kept.
struct FilesInMemory : tool::FileAccess {
    std::map<std::string, std::string> files;
    mutable std::vector<std::string> asked;
    mutable std::vector<uint64_t> lengths;
    bool Read(const std::string &name, uint64_t length, std::string &bytes, std::string &error) const override {
        asked.push_back(name);
        lengths.push_back(length);
        const auto found = files.find(name);
        if (found == files.end()) return error = name + ": not here", false;
        bytes = found->second.substr(0, size_t(std::min<uint64_t>(length, found->second.size())));
        return true;
    }
};

TEST(GltfReader, ExternalBuffersComeThroughTheCallersFileAccessAlone) {
    GltfBuilder file = Square();
    file.Text();
    file.root["buffers"][0]["uri"] = "sub/my%20square.bin";
    FilesInMemory files;
    files.files["sub/my square.bin"] = file.bin + std::string(8, '\0');  // more than it declares is fine
    auto read = ReadGltf(file.root.dump(), &files);
    ASSERT_TRUE(read->ok) << read->error;
    EXPECT_EQ(read->document.layer(read->layer).polygonCount(), 2u);
    EXPECT_EQ(files.asked, std::vector<std::string>{"sub/my square.bin"});
    // The caller's refusal, or no file access at all, refuses the buffer.
    files.files.clear();
    EXPECT_EQ(ReadGltf(file.root.dump(), &files)->error, "t.gltf: buffer 0: sub/my square.bin: not here");
    EXPECT_EQ(ReadGltf(file.root.dump())->error, "t.gltf: buffer 0: external buffers cannot be read here");
    // A file that several buffers name is asked for once, as far as the longest reaches.
    files.files["sub/my square.bin"] = file.bin;
    file.root["buffers"] = json::array({{{"uri", "sub/my%20square.bin"}, {"byteLength", 1}},
                                        {{"uri", "sub//./my square.bin"}, {"byteLength", file.bin.size()}},
                                        {{"uri", "sub\\my square.bin"}, {"byteLength", 2}}});
    for (json &view : file.root["bufferViews"]) view["buffer"] = 1;
    files.asked.clear();
    read = ReadGltf(file.root.dump(), &files);
    ASSERT_TRUE(read->ok) << read->error;
    EXPECT_EQ(files.asked, std::vector<std::string>{"sub/my square.bin"});
    EXPECT_EQ(files.lengths.back(), file.bin.size());
    // A URI refused by its text is never asked for.
    file.root["buffers"][0]["uri"] = "sub/../../x.bin";
    files.asked.clear();
    EXPECT_FALSE(ReadGltf(file.root.dump(), &files)->ok);
    EXPECT_TRUE(files.asked.empty());
}

// The fuzzer's seeds for the reader's limits each reach the check they were
// made for (a seed refused earlier would fuzz nothing of it), and hold the
// fuzzer's promises.
TEST(GltfReader, TheFuzzersSeedsForItsLimitsReachTheirChecks) {
    const struct Seed {
        const char *file, *error;  // error: empty when the seed is read
    } seeds[] = {
        {"thirty_buffers.gltf", ""},
        {"accessor_without_view.gltf",
         "accessor 2 (indices of mesh 0 primitive 1) has no bufferView and claims "
         "67108864 elements"},
        {"sparse_accessors.gltf", "accessor 0 (POSITION of mesh 0 primitive 0) is sparse"},
        {"nan_uvs.gltf", "accessor 1 (TEXCOORD_0 of mesh 0 primitive 0): element 1 holds nan"},
        {"huge_offsets.gltf", "accessor 0 (POSITION of mesh 0 primitive 0) starts at byte 18446744073709551608"},
    };
    for (const Seed &seed : seeds) {
        const std::string bytes = tooltest::FileText(fs::path(QUORVANE_SOURCE_DIR) / "fuzz/corpus/gltf" / seed.file);
        const MadeUpFiles files;
        auto read = ReadGltf(bytes, &files);
        EXPECT_EQ(read->ok, *seed.error == '\0') << seed.file << ": " << read->error;
        EXPECT_NE(read->error.find(seed.error), std::string::npos) << seed.file << ": " << read->error;
        EXPECT_EQ(CheckGltfBytes(bytes), nullptr) << seed.file;
    }
}

// ---- Triangulation ----------------------------------------------------------------

double Area2(const sim::Vec3 &a, const sim::Vec3 &b, const sim::Vec3 &c) {  // signed, in z = 0, doubled
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// A star of `tips` tips (concave at every other corner) in z = 0, counter-clockwise.
std::vector<sim::Vec3> Star(int tips, double inner) {
    std::vector<sim::Vec3> corners;
    for (int i = 0; i < 2 * tips; ++i) {
        const double angle = M_PI * i / tips, r = i % 2 ? inner : 1.0;
        corners.push_back({r * std::cos(angle), r * std::sin(angle), 0});
    }
    return corners;
}

TEST(Triangulation, ConcavePolygonsAreCoveredExactlyWithTheirOwnWinding) {
    const std::vector<std::vector<sim::Vec3>> polygons = {
        {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}},  // an L
        {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {2, 1, 0}, {0, 3, 0}},  // a notch at the top, where a fan from 0 spills
        Star(50, 0.3),                                            // 100 corners
        Star(5, 0.5),
    };
    sim::Triangulator triangulator;
    for (const auto &polygon : polygons) {
        double area = 0;
        for (size_t i = 0; i < polygon.size(); ++i)
            area += Area2({0, 0, 0}, polygon[i], polygon[(i + 1) % polygon.size()]);
        const auto &triangles = triangulator.Triangulate(uint32_t(polygon.size()),
                                                         [&](uint32_t k) -> const sim::Vec3 & { return polygon[k]; });
        ASSERT_EQ(triangles.size(), polygon.size() - 2);
        double covered = 0;
        for (const auto &t : triangles) {
            const double a = Area2(polygon[t[0]], polygon[t[1]], polygon[t[2]]);
            EXPECT_GT(a, 0) << "a triangle turned over or flat in a polygon of " << polygon.size();
            covered += std::fabs(a);
        }
        // No overlap and nothing outside: the triangles' areas add up to the polygon's.
        EXPECT_NEAR(covered, area, 1e-9 * area) << polygon.size() << " corners";
    }
}

TEST(Triangulation, APolygonWithoutAreaOrCrossingItselfStillGetsAllItsTriangles) {
    const std::vector<std::vector<sim::Vec3>> polygons = {
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}},  // on a line
        {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}},  // a bow tie
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    sim::Triangulator triangulator;
    for (const auto &polygon : polygons) {
        const auto &triangles = triangulator.Triangulate(uint32_t(polygon.size()),
                                                         [&](uint32_t k) -> const sim::Vec3 & { return polygon[k]; });
        EXPECT_EQ(triangles.size(), polygon.size() - 2);
        std::vector<int> uses(polygon.size(), 0);
        for (const auto &t : triangles)
            for (uint32_t k : t) ++uses[k];
        for (int u : uses) EXPECT_GT(u, 0);  // every corner is in a triangle
    }
}

// ---- The writer, read back ---------------------------------------------------------

// A layer with what the writer must handle: two surfaces, a concave polygon,
// a 100-corner star, a quad with a UV seam, a point, a line, a weight map, a
// second UV map and a subdivision patch.
struct Sample {
    sim::Document document;
    uint32_t layer;
    Sample() {
        layer = document.AddLayer(sim::LayerRole::Foreground);
        const uint32_t uv = document.AddVMap(LWVMAP_TXUV, "UV", 2);
        auto polygon = [&](const std::vector<sim::Vec3> &corners, const char *surface, LWID type = LWPOLTYPE_FACE) {
            std::vector<uint32_t> points;
            for (const sim::Vec3 &c : corners) {
                points.push_back(document.AddPoint(layer, c));
                document.SetPointValue(uv, layer, points.back(), {float(c[0] / 4), float(c[1] / 4)});
            }
            return document.AddPolygon(layer, points, surface, type);
        };
        polygon({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}, "Wall");
        std::vector<sim::Vec3> star = Star(50, 0.3);
        for (sim::Vec3 &c : star) c[2] = 3;
        polygon(star, "Roof");
        const uint32_t seam = polygon({{5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5, 1, 0}}, "Wall");
        document.SetPolygonValue(uv, layer, seam, document.layer(layer).corner(seam, 2), {0.9f, 0.1f});
        polygon({{8, 0, 0}}, "Wall");
        polygon({{9, 0, 0}, {9, 1, 0}}, "Roof");
        polygon({{0, 5, 0}, {1, 5, 0}, {1, 6, 0}}, "Roof", LWPOLTYPE_SUBD);
        document.SetPointValue(document.AddVMap(LWVMAP_WGHT, "Weight", 1), layer, 0, {0.5f});
        document.SetPointValue(document.AddVMap(LWVMAP_TXUV, "Second", 2), layer, 0, {0.5f, 0.5f});
    }
};

std::string Written(const sim::Document &document, std::vector<uint32_t> layers, tool::GltfContainer container,
                    std::vector<std::string> *warnings = nullptr) {
    std::string out, refusal;
    EXPECT_TRUE(tool::WriteGltf(
        document, layers, container, [&](std::string_view piece) { return out.append(piece), true; }, &refusal,
        warnings))
        << refusal;
    return out;
}

TEST(GltfWriter, ReadsBackWithTheSamePolygonsTrianglesAndUVs) {
    const Sample sample;
    for (tool::GltfContainer container : {tool::GltfContainer::Glb, tool::GltfContainer::Embedded}) {
        const std::string bytes = Written(sample.document, {sample.layer}, container);
        EXPECT_EQ(bytes, Written(sample.document, {sample.layer}, container));  // the same every time
        auto read = ReadGltf(bytes);
        ASSERT_TRUE(read->ok) << read->error;
        const sim::Layer &back = read->document.layer(read->layer);
        // 4 + 98 + 2 + 1 triangles, a point and a line.
        ASSERT_EQ(back.polygonCount(), 4u + 98 + 2 + 1 + 1 + 1);
        std::map<std::string, size_t> surfaces;
        size_t points = 0, lines = 0;
        for (uint32_t p = 0; p < back.polygonCount(); ++p) {
            ++surfaces[read->document.SurfaceOf(read->layer, p)];
            points += back.cornerCount(p) == 1, lines += back.cornerCount(p) == 2;
        }
        EXPECT_EQ(points, 1u);
        EXPECT_EQ(lines, 1u);
        EXPECT_EQ(surfaces, (std::map<std::string, size_t>{{"Wall", 4 + 2 + 1}, {"Roof", 98 + 1 + 1}}));
        // The seam: the quad's third corner shows its own UV, the others their points'.
        const int uv = read->document.FindVMap(LWVMAP_TXUV, "UV");
        ASSERT_GE(uv, 0);
        std::map<std::array<float, 3>, std::array<float, 2>> uvAt;  // quad corners by position
        for (uint32_t p = 0; p < back.polygonCount(); ++p)
            for (uint32_t k = 0; k < back.cornerCount(p); ++k) {
                const sim::Vec3 &at = back.position(back.corner(p, k));
                if (at[0] < 5 || at[0] > 6 || at[2] != 0) continue;
                uvAt[{float(at[0]), float(at[1]), float(at[2])}] =
                    UVAt(read->document, read->layer, uint32_t(uv), p, k);
            }
        // V goes to 1 - v and back, which may move it by a float's last bit.
        const std::array<float, 2> seam = uvAt[{6, 1, 0}], plain = uvAt[{5, 1, 0}];
        EXPECT_EQ(seam[0], 0.9f);
        EXPECT_FLOAT_EQ(seam[1], 0.1f);
        EXPECT_EQ(plain, (std::array<float, 2>{1.25f, 0.25f}));
    }
}

TEST(GltfWriter, WarnsOfWhatGltfCannotHoldWithCounts) {
    const Sample sample;
    std::vector<std::string> warnings;
    Written(sample.document, {sample.layer}, tool::GltfContainer::Glb, &warnings);
    const std::vector<std::string> expected = {
        "UV maps beyond the first, left out (glTF output holds TEXCOORD_0 only): 1 (TXUV \"Second\")",
        "vertex maps glTF has no place for, left out: 1 (WGHT \"Weight\")",
        "polygons of types glTF cannot hold, written as plain triangles, lines or points: 1",
    };
    EXPECT_EQ(warnings, expected);
}

TEST(GltfWriter, RefusesPositionsBeyondA32BitFloat) {
    sim::Document document;
    const uint32_t layer = document.AddLayer(sim::LayerRole::Foreground);
    document.AddPolygon(layer, {document.AddPoint(layer, {0, 1e300, 0})});
    std::string refusal;
    bool called = false;
    EXPECT_FALSE(tool::WriteGltf(
        document, {layer}, tool::GltfContainer::Glb, [&](std::string_view) { return called = true; }, &refusal));
    EXPECT_FALSE(called);
    EXPECT_EQ(refusal, "point 0 of layer 1 has a position glTF cannot hold (beyond a finite 32-bit float)");
}

// ---- Outside readers ------------------------------------------------------------------

struct GltfFiles : tooltest::ToolFolders {};

std::string Output(const std::string &command, int &status) {
    std::string text;
    if (FILE *pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
        status = pclose(pipe);
    } else {
        status = -1;
    }
    return text;
}

// The Khronos glTF-Validator (npm gltf-validator, which script/test installs)
// finds no error in the files; without it the check is skipped, unless
// QUORVANE_REQUIRE_GLTF_VALIDATOR is set (script/test sets it).
void ExpectValid(const std::vector<std::string> &files) {
    const std::string validator = QUORVANE_GLTF_VALIDATOR;
    if (!fs::exists(validator + "/package.json")) {
        if (std::getenv("QUORVANE_REQUIRE_GLTF_VALIDATOR"))
            FAIL() << "no glTF-Validator at " << validator << " (script/test installs it with npm)";
        GTEST_SKIP() << "no glTF-Validator at " << validator;
    }
    std::string command = "node '" QUORVANE_SOURCE_DIR "/tests/formats/gltf/gltf_validate.js' '" + validator + "'";
    for (const std::string &file : files) command += " '" + file + "'";
    int status = 0;
    const std::string report = Output(command, status);
    EXPECT_EQ(status, 0) << report;
}

// assimp's count of faces in the file, or -1 when it cannot read it.
long AssimpFaces(const std::string &file) {
    int status = 0;
    const std::string report = Output("assimp info '" + file + "'", status);
    const size_t at = report.find("\nFaces:");
    return status == 0 && at != std::string::npos ? std::atol(report.c_str() + at + 7) : -1;
}

TEST_F(GltfFiles, EveryFileWrittenIsValidAndAssimpReadsIt) {
    const Sample sample;
    // Two layers (the sample and a cube of the demo's kind) as one file too.
    sim::Document two;
    const uint32_t a = two.AddLayer(sim::LayerRole::Foreground), b = two.AddLayer(sim::LayerRole::Background);
    for (uint32_t layer : {a, b}) {
        std::vector<uint32_t> points;
        for (int i = 0; i < 4; ++i)
            points.push_back(two.AddPoint(layer, {double(i & 1), double(i >> 1), double(layer)}));
        two.AddPolygon(layer, {points[0], points[1], points[3], points[2]}, layer ? "B" : "A");
    }
    std::vector<std::string> files;
    for (const auto &[name, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"sample.glb", Written(sample.document, {sample.layer}, tool::GltfContainer::Glb)},
             {"sample.gltf", Written(sample.document, {sample.layer}, tool::GltfContainer::Embedded)},
             {"layers.glb", Written(two, {a, b}, tool::GltfContainer::Glb)},
             {"empty.gltf", Written(sim::Document(), {}, tool::GltfContainer::Embedded)},
         }) {
        Write(name, bytes);
        files.push_back(Path(name));
    }
    // The tool's own: the demo as both containers.
    for (const char *name : {"demo.glb", "demo.gltf"}) {
        const tooltest::Finished run = Run({"demo", "-o", name});
        ASSERT_EQ(run.status, 0) << run.Describe();
        files.push_back(Path(name));
    }
    ExpectValid(files);
    // assimp: the sample's 105 triangles, 1 line and 1 point; the layers' 4 triangles.
    EXPECT_EQ(AssimpFaces(Path("sample.glb")), 107);
    EXPECT_EQ(AssimpFaces(Path("sample.gltf")), 107);
    EXPECT_EQ(AssimpFaces(Path("layers.glb")), 4);
    EXPECT_GT(AssimpFaces(Path("demo.glb")), 0);
}

// The tool reads a buffer beside the file as it reads its inputs: from the
// file's folder, within --max-input-size, naming the file when it cannot.
TEST_F(GltfFiles, ExternalBuffersAreReadBesideTheFileWithinTheInputSizeLimit) {
    GltfBuilder file = Square();
    file.Text();
    file.root["buffers"][0]["uri"] = "square.bin";
    Write("models/square.gltf", file.root.dump());
    Write("models/square.bin", file.bin + std::string(4096, '\0'));  // larger than the JSON
    // Only the bytes the buffer declares are read: the rest of the file is not held to the limit.
    for (const char *limit : {"4G", "2K"}) {
        const tooltest::Finished read = Run({"info", "--max-input-size", limit, "models/square.gltf"});
        ASSERT_EQ(read.status, 0) << limit << ": " << read.Describe();
        EXPECT_NE(read.out.find("layer 1: 4 points, 2 polygons"), std::string::npos) << read.out;
    }
    file.root["buffers"][0]["byteLength"] = file.bin.size() + 4096;
    Write("models/square.gltf", file.root.dump());
    const tooltest::Finished limited = Run({"info", "--max-input-size", "2K", "models/square.gltf"});
    EXPECT_EQ(limited.status, 2) << limited.Describe();
    EXPECT_NE(limited.err.find("models/square.gltf: buffer 0: models/square.bin: passes the input size limit of 2 KiB, "
                               "which models/square.gltf and all the files it reads share (--max-input-size raises "
                               "it)"),
              std::string::npos)
        << limited.err;
    fs::remove(Path("models/square.bin"));
    const tooltest::Finished missing = Run({"info", "models/square.gltf"});
    EXPECT_EQ(missing.status, 2) << missing.Describe();
    EXPECT_NE(missing.err.find("models/square.gltf: buffer 0: models/square.bin: cannot be opened: "),
              std::string::npos)
        << missing.err;
}

TEST_F(GltfFiles, ObjThroughGltfBackToObjKeepsPointsTrianglesUVsAndSurfaces) {
    // A seam: the square's corner 3 has two UVs; a point and a line.
    Write("in.obj",
          "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 3 0 0\n"
          "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvt 0.5 0.5\n"
          "usemtl Red\nf 1/1 2/2 3/3\nf 1/1 3/5 4/4\nusemtl Blue\np 5\nl 5 6\n");
    sim::Document document;
    tool::MeshFile input;
    std::string error;
    ASSERT_TRUE(tool::LoadMesh(Path("in.obj"), tool::kDefaultMaxInputBytes, document, input, error)) << error;
    Write("mid.glb", Written(document, {0}, tool::GltfContainer::Glb));
    sim::Document back;
    tool::MeshFile backInput;
    ASSERT_TRUE(tool::LoadMesh(Path("mid.glb"), tool::kDefaultMaxInputBytes, back, backInput, error)) << error;
    EXPECT_STREQ(backInput.format->name, "glb");
    EXPECT_EQ(tool::FormatObj(back, 0, {}),
              "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 3 0 0\n"
              "usemtl Red\nvt 0 0\nvt 1 0\nvt 1 1\nf 1/1 2/2 3/3\nvt 0.5 0.5\nvt 0 1\nf 1/1 3/4 4/5\n"
              "usemtl Blue\np 5\nl 5 6\n");
}

TEST_F(GltfFiles, AGlbBackgroundCarriesItsUVsOntoTheCopies) {
    // The background: a textured triangle as .glb, made by our writer from OBJ.
    Write("bg.obj", "v 0 0 0\nv 1 0 0\nv 0 0 1\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 3/3 2/2\n");
    sim::Document document;
    tool::MeshFile input;
    std::string error;
    ASSERT_TRUE(tool::LoadMesh(Path("bg.obj"), tool::kDefaultMaxInputBytes, document, input, error)) << error;
    Write("bg.glb", Written(document, {0}, tool::GltfContainer::Glb));
    Write("fg.obj", tooltest::kTwoSurfaces);
    const tooltest::Finished run = Run({"apply", "--fg", "fg.obj", "--bg", "bg.glb", "-o", "out.obj"});
    ASSERT_EQ(run.status, 0) << run.Describe();
    std::ifstream in(Path("out.obj"));
    const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Two copies of one textured triangle, each face naming the background's three UVs.
    size_t texturedFaces = 0;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        texturedFaces += line.rfind("f ", 0) == 0 && line.find('/') != std::string::npos;
    EXPECT_EQ(texturedFaces, 2u) << out;
    EXPECT_NE(out.find("vt 0 0\nvt 0 1\nvt 1 0\n"), std::string::npos) << out;
}

// ---- The frame ----------------------------------------------------------------------------

// The corners of a .glb's first primitive, triangle by triangle, as the file
// holds them (no reader between): its indexed POSITION values.
std::vector<std::array<float, 3>> GlbCorners(const std::string &glb) {
    uint32_t jsonLength;
    std::memcpy(&jsonLength, glb.data() + 12, 4);
    const json root = json::parse(glb.substr(20, jsonLength));
    const std::string bin = glb.substr(20 + jsonLength + 8);
    const json &primitive = root["meshes"][0]["primitives"][0];
    auto viewAt = [&](const json &accessor) {
        return size_t(root["bufferViews"][size_t(accessor["bufferView"])]["byteOffset"]);
    };
    const json &positions = root["accessors"][size_t(primitive["attributes"]["POSITION"])];
    const json &indices = root["accessors"][size_t(primitive["indices"])];
    EXPECT_EQ(indices["componentType"], 5123);
    std::vector<std::array<float, 3>> corners;
    for (size_t i = 0; i < size_t(indices["count"]); ++i) {
        uint16_t index;
        std::memcpy(&index, bin.data() + viewAt(indices) + 2 * i, 2);
        std::array<float, 3> at;
        std::memcpy(at.data(), bin.data() + viewAt(positions) + 12 * size_t(index), 12);
        corners.push_back(at);
    }
    return corners;
}

// An arrow in the document's frame: its tip at +Z, its barb at +X; UVs give
// the command a map to take.
constexpr const char *kArrowObj = "v 0 0 0\nv 1 0 0\nv 0 0 2\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n";

TEST_F(GltfFiles, AnArrowWrittenAsGlbHasItsZInvertedAndItsTriangleWoundTheOtherWay) {
    Write("arrow.obj", kArrowObj);
    sim::Document document;
    tool::MeshFile input;
    std::string error;
    ASSERT_TRUE(tool::LoadMesh(Path("arrow.obj"), tool::kDefaultMaxInputBytes, document, input, error)) << error;
    Write("arrow.glb", Written(document, {0}, tool::GltfContainer::Glb));
    std::ifstream in(Path("arrow.glb"), std::ios::binary);
    const std::string glb((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    using P = std::array<float, 3>;
    EXPECT_EQ(GlbCorners(glb), (std::vector<P>{{0, 0, 0}, {0, 0, -2}, {1, 0, 0}}));
    ExpectValid({Path("arrow.glb")});
}

TEST_F(GltfFiles, AGlbBackgroundGivesTheCopiesItsArrowUnmirrored) {
    // The arrow of kArrowObj as glTF states it: tip at -Z, wound the other way.
    GltfBuilder file;
    const int positions = file.Floats({0, 0, 0, 1, 0, 0, 0, 0, -2}, "VEC3");
    const int uvs = file.Floats({0, 1, 1, 1, 0, 0}, "VEC2");  // glTF's V runs down
    const int indices = file.Indices({0, 2, 1});
    file.Mesh({{"attributes", {{"POSITION", positions}, {"TEXCOORD_0", uvs}}}, {"indices", indices}});
    file.Text();
    Write("arrow.glb", Glb(file.root.dump(), file.bin));
    Write("arrow.obj", kArrowObj);
    Write("fg.obj", tooltest::kTwoSurfaces);
    for (const char *bg : {"arrow.glb", "arrow.obj"}) {
        const tooltest::Finished run = Run({"apply", "--fg", "fg.obj", "--bg", bg, "-o", std::string(bg) + ".out.lwo"});
        ASSERT_EQ(run.status, 0) << run.Describe();
    }
    sim::Document fromGlb, fromObj;
    tool::MeshFile a, b;
    std::string error;
    ASSERT_TRUE(tool::LoadMesh(Path("arrow.glb.out.lwo"), tool::kDefaultMaxInputBytes, fromGlb, a, error)) << error;
    ASSERT_TRUE(tool::LoadMesh(Path("arrow.obj.out.lwo"), tool::kDefaultMaxInputBytes, fromObj, b, error)) << error;
    const sim::Layer &copies = fromGlb.layer(0), &reference = fromObj.layer(0);
    ASSERT_EQ(copies.pointCount(), reference.pointCount());
    ASSERT_GT(copies.pointCount(), 0u);
    for (uint32_t point = 0; point < copies.pointCount(); ++point)
        EXPECT_EQ(copies.position(point), reference.position(point)) << "point " << point;
    EXPECT_EQ(Polygons(fromGlb, 0), Polygons(fromObj, 0));
}

TEST(GltfFrame, GltfThroughTheToolBackToGltfKeepsPositionsAndWinding) {
    GltfBuilder file = Square();
    auto first = ReadGltf(file.Text());
    ASSERT_TRUE(first->ok) << first->error;
    const std::string once = Written(first->document, {first->layer}, tool::GltfContainer::Glb);
    using P = std::array<float, 3>;
    EXPECT_EQ(GlbCorners(once), (std::vector<P>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    auto second = ReadGltf(once);
    ASSERT_TRUE(second->ok) << second->error;
    EXPECT_EQ(Written(second->document, {second->layer}, tool::GltfContainer::Glb), once);
}

// ---- assimp's test models ---------------------------------------------------------------

// Every glTF 2.0 model of assimp-testmodels is read with polygons, or refused
// with a reason naming the element at fault.
TEST(GltfModels, AssimpTestModelsAreReadOrRefusedWithAReason) {
    const fs::path models = "/usr/share/assimp/models/glTF2";
    if (!fs::exists(models)) GTEST_SKIP() << "assimp-testmodels is not installed";
    size_t read = 0, refused = 0;
    for (const auto &entry : fs::recursive_directory_iterator(models)) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".gltf" && extension != ".glb") continue;
        sim::Document document;
        tool::MeshFile input;
        std::string error;
        if (tool::LoadMesh(entry.path().string(), tool::kDefaultMaxInputBytes, document, input, error)) {
            ++read;
            EXPECT_GT(document.layer(0).polygonCount(), 0u) << entry.path();
            continue;
        }
        ++refused;
        const char *elements[] = {"accessor", "buffer", "node", "mesh", "scene", "extension", "GLB", "JSON"};
        bool named = false;
        for (const char *element : elements) named |= error.find(element) != std::string::npos;
        EXPECT_TRUE(named) << error;
    }
    EXPECT_GT(read, 25u);
    EXPECT_GT(refused, 0u);
}

}  // namespace
