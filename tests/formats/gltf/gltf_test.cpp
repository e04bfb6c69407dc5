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
#include <functional>
#include <limits>
#include <map>
#include <set>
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
#include "formats/polygon_tags.h"
#include "platform/input_file.h"
#include "testkit/mesh_files.h"
#include "sim/document/document.h"
#include "sim/document/triangulation.h"
#include "tests/formats/gltf/gltf_builder.h"
#include "tests/formats/gltf/gltf_parse.h"
#include "tests/formats/gltf/gltf_validator.h"
#include "tests/formats/layer_polygons.h"
#include "tests/cli/tool_fixture.h"
#include "tests/support/text_of.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// ---- Files made here -----------------------------------------------------------

using Read = tooltest::GltfRead;
using tooltest::ReadGltf;

using tooltest::ExpectValid;
using tooltest::Glb;
using tooltest::GltfBuilder;
using tooltest::Square;
using tooltest::Output;
using tooltest::Polygons;

// The UV polygon p's corner k shows: its own value, else its point's.
std::array<float, 2> UVAt(const sim::Document &document, uint32_t layer, uint32_t map, uint32_t p, uint32_t k) {
    std::array<float, 2> uv{-1, -1};
    if (const float *own = document.CornerValue(map, layer, p, k)) return {own[0], own[1]};
    document.GetPointValue(map, layer, document.layer(layer).corner(p, k), uv.data());
    return uv;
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
    EXPECT_EQ(read->info.warnings, std::vector<std::string>{"t.gltf: degenerate triangles of strips and fans, left out: 1"});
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

// The value polygon p's corner k shows in a map of dimension 3: its own, else its point's.
std::array<float, 3> Value3At(const sim::Document &document, uint32_t layer, uint32_t map, uint32_t p, uint32_t k) {
    std::array<float, 3> value{-9, -9, -9};
    if (const float *own = document.CornerValue(map, layer, p, k)) return {own[0], own[1], own[2]};
    document.GetPointValue(map, layer, document.layer(layer).corner(p, k), value.data());
    return value;
}

TEST(GltfReader, NormalsBecomeANormMapTurnedByTheNodeAndIntoTheDocumentsFrame) {
    // Two triangles folded along the edge (1, 0, 0)-(0, 1, 0): each with its
    // own three vertices and its own normal, so the edge's two points hold
    // the other triangle's normal per polygon. The node turns the mesh a
    // quarter about Y and scales it unevenly (normals scale inversely).
    GltfBuilder file;
    const int positions = file.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 1, 0, 1, 0}, "VEC3");
    const int normals = file.Floats({0, 0, 2, 0, 0, 2, 0, 0, 2, 0.6f, 0, 0.8f, 0.6f, 0, 0.8f, 0.6f, 0, 0.8f}, "VEC3");
    file.Mesh({{"attributes", {{"POSITION", positions}, {"NORMAL", normals}}}},
              {{"rotation", {0, std::sqrt(0.5), 0, std::sqrt(0.5)}}, {"scale", {1, 1, 4}}});
    auto read = ReadGltf(file.Text());
    ASSERT_TRUE(read->ok) << read->error;
    const sim::Document &document = read->document;
    const int map = document.FindVMap(LWVMAP_NORM, "Normal");
    ASSERT_GE(map, 0);
    EXPECT_EQ(document.vmaps()[uint32_t(map)].dim, 3);
    EXPECT_EQ(document.layer(read->layer).pointCount(), 4u);
    // The first triangle's +Z (scaled by 1/4 and made unit again) turned to
    // +X by the quarter turn; the document's frame inverts Z. The second's
    // (0.6, 0, 0.8) scales to (0.6, 0, 0.2), is turned to (0.2, 0, -0.6),
    // and inverted to (0.2, 0, 0.6), at unit length.
    const float a = float(0.2 / std::sqrt(0.4)), b = float(0.6 / std::sqrt(0.4));
    using N = std::array<float, 3>;
    for (uint32_t k = 0; k < 3; ++k) {
        const N first = Value3At(document, read->layer, uint32_t(map), 0, k);
        EXPECT_NEAR(first[0], 1, 1e-6);
        EXPECT_NEAR(first[1], 0, 1e-6);
        EXPECT_NEAR(first[2], 0, 1e-6);
        const N second = Value3At(document, read->layer, uint32_t(map), 1, k);
        EXPECT_NEAR(second[0], a, 1e-6) << k;
        EXPECT_NEAR(second[1], 0, 1e-6) << k;
        EXPECT_NEAR(second[2], b, 1e-6) << k;
    }
    // Per point where the point's vertices agree; the fold's two points hold
    // the second triangle's per polygon.
    EXPECT_EQ(document.PointValueCount(uint32_t(map), read->layer), 4u);
    EXPECT_EQ(document.CornerValueCount(uint32_t(map), read->layer), 2u);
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

// A grid of more points than 16-bit indices hold, with a UV per point: its
// buffer passes a mebibyte, so it reaches the sink in several pieces (its
// base64 too), and reads back whole.
TEST(GltfWriter, AMeshOfSeveralMebibytesStreamsInPiecesAndReadsBackWhole) {
    constexpr uint32_t kSide = 260;  // (kSide + 1)^2 = 68,121 points
    sim::Document document;
    const uint32_t layer = document.AddLayer(sim::LayerRole::Foreground);
    const uint32_t uv = document.AddVMap(LWVMAP_TXUV, "UV", 2);
    for (uint32_t z = 0; z <= kSide; ++z)
        for (uint32_t x = 0; x <= kSide; ++x) {
            const uint32_t point = document.AddPoint(layer, {double(x), 0, double(z)});
            document.SetPointValue(uv, layer, point, {float(x) / kSide, float(z) / kSide});
        }
    for (uint32_t z = 0; z < kSide; ++z)
        for (uint32_t x = 0; x < kSide; ++x) {
            const uint32_t a = z * (kSide + 1) + x;
            document.AddPolygon(layer, {a, a + kSide + 1, a + kSide + 2, a + 1});
        }
    for (tool::GltfContainer container : {tool::GltfContainer::Glb, tool::GltfContainer::Embedded}) {
        std::string bytes;
        size_t pieces = 0;
        ASSERT_TRUE(tool::WriteGltf(document, {layer}, container, [&](std::string_view piece) {
            EXPECT_FALSE(piece.empty());
            EXPECT_LE(piece.size(), size_t(1) << 20);
            return ++pieces, bytes.append(piece), true;
        }));
        EXPECT_GT(pieces, 2u);
        auto read = ReadGltf(bytes);
        ASSERT_TRUE(read->ok) << read->error;
        const sim::Layer &back = read->document.layer(read->layer);
        ASSERT_EQ(back.pointCount(), (kSide + 1) * (kSide + 1));
        ASSERT_EQ(back.polygonCount(), 2 * kSide * kSide);
        const int backUV = read->document.FindVMap(LWVMAP_TXUV, "UV");
        ASSERT_GE(backUV, 0);
        for (uint32_t p = 0; p < back.polygonCount(); ++p)
            for (uint32_t k = 0; k < back.cornerCount(p); ++k) {
                const sim::Vec3 &at = back.position(back.corner(p, k));
                ASSERT_EQ(at[1], 0.0);
                ASSERT_TRUE(at[0] == std::floor(at[0]) && at[2] == std::floor(at[2])) << at[0] << " " << at[2];
                const std::array<float, 2> value = UVAt(read->document, read->layer, uint32_t(backUV), p, k);
                ASSERT_EQ(value[0], float(at[0]) / kSide) << "polygon " << p;
                // V goes to 1 - v and back: near 0 that moves it by up to 1 - v's last bit.
                ASSERT_NEAR(value[1], float(at[2]) / kSide, 1e-7) << "polygon " << p;
            }
    }
}

// A grid of many blocks of polygons and of vertices (the writer's threads
// take them in turn) with all that splits its points and its primitives:
// two surfaces, two parts and a tag glTF leaves out, UVs with seams,
// normals and colours on some regions (a few colours clamped), points,
// lines and a concave polygon among the quads.
struct ManyBlocks {
    static constexpr uint32_t kSide = 150;  // 22,500 quads
    sim::Document document;
    uint32_t layer = document.AddLayer(sim::LayerRole::Foreground);
    ManyBlocks() {
        const uint32_t uv = document.AddVMap(LWVMAP_TXUV, "UV", 2), normal = document.AddVMap(LWVMAP_NORM, "Normal", 3);
        const uint32_t colour = document.AddVMap(LWVMAP_RGB, "Color", 3);
        for (uint32_t z = 0; z <= kSide; ++z)
            for (uint32_t x = 0; x <= kSide; ++x) {
                const uint32_t point = document.AddPoint(layer, {double(x), double((x * z) % 5) * 0.25, double(z)});
                document.SetPointValue(uv, layer, point, {float(x) / kSide, float(z) / kSide});
                if (z % 40 < 25) document.SetPointValue(normal, layer, point, {0, 1, float(x % 3) * 0.5f});
                if (x % 50 < 20) document.SetPointValue(colour, layer, point, {float(x % 7) * 0.2f, 0.5f, 1});
            }
        const uint32_t partA = document.InternTags({{tool::kPartTag, "A"}});
        const uint32_t partB = document.InternTags({{tool::kPartTag, "B"}, {tool::kSmoothingTag, "1"}});
        for (uint32_t z = 0; z < kSide; ++z)
            for (uint32_t x = 0; x < kSide; ++x) {
                const uint32_t a = z * (kSide + 1) + x;
                const uint32_t polygon = document.AddPolygon(layer, {a, a + kSide + 1, a + kSide + 2, a + 1},
                                                             (x / 30) % 2 ? "Stone" : "Moss");
                if (z % 60 >= 30) document.SetTagSet(layer, polygon, (x + z) % 3 ? partA : partB);
                if ((x * 7 + z) % 11 == 0) document.SetPolygonValue(uv, layer, polygon, a + 1, {0.5f, 0.25f});
                if (x % 37 == 0) document.AddPolygon(layer, {a});
                if (z % 41 == 0) document.AddPolygon(layer, {a, a + 1}, "Stone");
            }
        const uint32_t last = (kSide + 1) * (kSide + 1);
        for (const sim::Vec3 &c : std::vector<sim::Vec3>{{0, 9, 0}, {2, 9, 0}, {2, 10, 0}, {1, 10, 0}, {1, 11, 0}, {0, 11, 0}})
            document.AddPoint(layer, c);
        document.AddPolygon(layer, {last, last + 1, last + 2, last + 3, last + 4, last + 5});
    }
};

// The bytes and the warnings are the same on any number of threads, as
// .glb and as .gltf (whose base64 is made in pieces too).
TEST(GltfWriter, TheBytesDoNotDependOnTheThreadCount) {
    const ManyBlocks mesh;
    for (tool::GltfContainer container : {tool::GltfContainer::Glb, tool::GltfContainer::Embedded}) {
        const auto write = [&](unsigned threads, std::vector<std::string> &warnings) {
            std::string out, refusal;
            EXPECT_TRUE(tool::WriteGltf(
                mesh.document, {mesh.layer}, container, [&](std::string_view piece) { return out.append(piece), true; },
                &refusal, &warnings, {}, threads))
                << refusal;
            return out;
        };
        std::vector<std::string> oneWarnings;
        const std::string one = write(1, oneWarnings);
        // Read back: each (surface, part) has the triangles, lines and points it was given.
        auto read = ReadGltf(one);
        ASSERT_TRUE(read->ok) << read->error;
        const auto kinds = [](const sim::Document &document, uint32_t layer, bool triangulate) {
            std::map<std::string, size_t> count;
            for (uint32_t p = 0; p < document.layer(layer).polygonCount(); ++p) {
                std::string part;
                for (const auto &[type, name] : document.Tags(layer, p))
                    if (type == tool::kPartTag) part = name;
                const uint32_t corners = document.layer(layer).cornerCount(p);
                count[document.SurfaceOf(layer, p) + "/" + part + "/" + std::to_string(std::min(corners, 3u))] +=
                    triangulate && corners > 3 ? corners - 2 : 1;
            }
            return count;
        };
        EXPECT_EQ(kinds(read->document, read->layer, false), kinds(mesh.document, mesh.layer, true));
        ASSERT_EQ(oneWarnings.size(), 3u);  // the smoothing tags, the corners without normals, the clamped colours
        for (unsigned threads : {2u, 3u, 8u}) {
            std::vector<std::string> warnings;
            EXPECT_TRUE(write(threads, warnings) == one) << threads << " threads wrote other bytes";
            EXPECT_EQ(warnings, oneWarnings) << threads << " threads";
        }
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

// Of several faults in a layer looked through in ranges on threads, the
// first in order is the one named: a position, else a point's UV, else a
// polygon's own UV.
TEST(GltfWriter, NamesTheFirstFaultOnAnyNumberOfThreads) {
    const auto refusal = [](double far, bool pointUVs, unsigned threads) {
        sim::Document document;
        const uint32_t layer = document.AddLayer(sim::LayerRole::Foreground);
        const uint32_t uv = document.AddVMap(LWVMAP_TXUV, "UV", 2);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (uint32_t i = 0; i < 300000; ++i) {
            const bool faulty = i == 150001 || i == 200000 || i == 280000;
            const uint32_t point = document.AddPoint(layer, {double(i), faulty ? far : 0.0, 0});
            document.AddPolygon(layer, {point});
            if (pointUVs) document.SetPointValue(uv, layer, point, {faulty ? nan : 0.5f, 0.5f});
            else if (faulty) document.SetPolygonValue(uv, layer, point, point, {0.5f, nan});
        }
        std::string refused;
        EXPECT_FALSE(tool::WriteGltf(
            document, {layer}, tool::GltfContainer::Glb, [](std::string_view) { return true; }, &refused, nullptr, {},
            threads));
        return refused;
    };
    for (unsigned threads : {1u, 3u, 8u}) {
        EXPECT_EQ(refusal(1e300, false, threads),
                  "point 150001 of layer 1 has a position glTF cannot hold (beyond a finite 32-bit float)");
        EXPECT_EQ(refusal(std::numeric_limits<double>::infinity(), false, threads),
                  "point 150001 of layer 1 has a position glTF cannot hold (not a finite 32-bit float)");
        EXPECT_EQ(refusal(0, true, threads), "point 150001 of layer 1 has a UV that is not finite");
        EXPECT_EQ(refusal(0, false, threads), "polygon 150001 of layer 1 has a UV that is not finite");
    }
}

// ---- Outside readers ------------------------------------------------------------------

struct GltfFiles : tooltest::ToolFolders {};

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

// ---- Shared vertices and normals ------------------------------------------------------

// The JSON of a .glb as written.
json GlbJson(const std::string &glb) {
    uint32_t jsonLength;
    std::memcpy(&jsonLength, glb.data() + 12, 4);
    return json::parse(glb.substr(20, jsonLength));
}

// How many vertices the file's primitives hold, and how many of them have NORMAL.
std::pair<size_t, size_t> VerticesAndNormals(const json &root) {
    size_t vertices = 0, normals = 0;
    for (const json &mesh : root["meshes"])
        for (const json &primitive : mesh["primitives"]) {
            const size_t count = root["accessors"][size_t(primitive["attributes"]["POSITION"])]["count"];
            vertices += count;
            normals += primitive["attributes"].contains("NORMAL") ? count : 0;
        }
    return {vertices, normals};
}

// Two quads folded along their shared edge (points 1 and 4), each with the
// values a case gives.
struct Fold {
    sim::Document document;
    uint32_t layer = document.AddLayer(sim::LayerRole::Foreground);
    uint32_t left, right;
    Fold() {
        for (const sim::Vec3 &at :
             std::vector<sim::Vec3>{{0, 0, 0}, {1, 0, 0}, {2, 0, 1}, {0, 1, 0}, {1, 1, 0}, {2, 1, 1}})
            document.AddPoint(layer, at);
        left = document.AddPolygon(layer, {0, 1, 4, 3});
        right = document.AddPolygon(layer, {1, 2, 5, 4});
    }
};

// The same across the writer's blocks of polygons, welded into the mesh one
// after another: a strip of quads whose polygons 4095 and 4096 (the first
// of the second block) share two points, one of them given a polygon's own
// UV equal to its point's on one side or the other.
TEST_F(GltfFiles, AnOwnValueEqualToThePointsIsThePointsVertexAcrossBlocks) {
    for (const uint32_t own : {4095u, 4096u}) {
        sim::Document document;
        const uint32_t layer = document.AddLayer(sim::LayerRole::Foreground);
        const uint32_t quads = 4100;
        for (uint32_t i = 0; i <= quads; ++i) {
            document.AddPoint(layer, {double(i), 0, 0});
            document.AddPoint(layer, {double(i), 0, 1});
        }
        for (uint32_t i = 0; i < quads; ++i) document.AddPolygon(layer, {2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1});
        const uint32_t uv = document.AddVMap(LWVMAP_TXUV, "UV", 2);
        for (uint32_t p = 0; p < document.layer(layer).pointCount(); ++p)
            document.SetPointValue(uv, layer, p, {float(p) / 8, 0.25f});
        const uint32_t shared = 2 * 4096;  // a corner of both polygons
        document.SetPolygonValue(uv, layer, own, shared, {float(shared) / 8, 0.25f});
        const std::string glb = Written(document, {layer}, tool::GltfContainer::Glb);
        EXPECT_EQ(VerticesAndNormals(GlbJson(glb)).first, document.layer(layer).pointCount()) << "own on " << own;
        document.SetPolygonValue(uv, layer, own, shared, {1, 1});
        EXPECT_EQ(VerticesAndNormals(GlbJson(Written(document, {layer}, tool::GltfContainer::Glb))).first,
                  document.layer(layer).pointCount() + 1)
            << "own on " << own << ", another value";
    }
}

TEST_F(GltfFiles, APointIsOneVertexUnlessItsValuesDifferAndNormalsAreWrittenOnlyWhereTheDocumentHasThem) {
    struct Case {
        const char *name;
        std::function<void(Fold &)> values;
        size_t vertices, normals;
    } cases[] = {
        {"plain", [](Fold &) {}, 6, 0},
        {"a UV seam at one point",
         [](Fold &f) {
             const uint32_t uv = f.document.AddVMap(LWVMAP_TXUV, "UV", 2);
             for (uint32_t p = 0; p < 6; ++p) f.document.SetPointValue(uv, f.layer, p, {float(p), 0});
             f.document.SetPolygonValue(uv, f.layer, f.right, 4, {9, 9});
         },
         7, 0},
        // A polygon's own value the same as its point's is the point's vertex,
        // whichever corner comes first (the writer holds no row for what a
        // point gives, and works it out again to compare).
        {"an own UV equal to the point value, after the point",
         [](Fold &f) {
             const uint32_t uv = f.document.AddVMap(LWVMAP_TXUV, "UV", 2);
             for (uint32_t p = 0; p < 6; ++p) f.document.SetPointValue(uv, f.layer, p, {float(p), 0.5f});
             f.document.SetPolygonValue(uv, f.layer, f.right, 4, {4, 0.5f});
         },
         6, 0},
        {"an own UV equal to the point value, before the point",
         [](Fold &f) {
             const uint32_t uv = f.document.AddVMap(LWVMAP_TXUV, "UV", 2);
             for (uint32_t p = 0; p < 6; ++p) f.document.SetPointValue(uv, f.layer, p, {float(p), 0.5f});
             f.document.SetPolygonValue(uv, f.layer, f.left, 1, {1, 0.5f});
         },
         6, 0},
        {"smooth normals",
         [](Fold &f) {
             const uint32_t normal = f.document.AddVMap(LWVMAP_NORM, "Normal", 3);
             for (uint32_t p = 0; p < 6; ++p) f.document.SetPointValue(normal, f.layer, p, {0, 0, -1});
         },
         6, 6},
        {"a hard edge",
         [](Fold &f) {
             const uint32_t normal = f.document.AddVMap(LWVMAP_NORM, "Normal", 3);
             for (uint32_t p = 0; p < 6; ++p) f.document.SetPointValue(normal, f.layer, p, {0, 0, -1});
             for (uint32_t p : {1u, 4u}) f.document.SetPolygonValue(normal, f.layer, f.right, p, {0.6f, 0, -0.8f});
         },
         8, 8},
    };
    std::vector<std::string> files;
    for (const Case &c : cases) {
        Fold fold;
        c.values(fold);
        const std::string glb = Written(fold.document, {fold.layer}, tool::GltfContainer::Glb);
        EXPECT_EQ(VerticesAndNormals(GlbJson(glb)), std::make_pair(c.vertices, c.normals)) << c.name;
        files.push_back(Write(std::string(c.name) + ".glb", glb));
        // Read back: the same points, and the normals the document held.
        auto read = ReadGltf(glb);
        ASSERT_TRUE(read->ok) << c.name << ": " << read->error;
        EXPECT_EQ(read->document.layer(read->layer).pointCount(), 6u) << c.name;
        // Written again, the file is the same: glTF -> tool -> glTF keeps its vertices and normals.
        EXPECT_EQ(Written(read->document, {read->layer}, tool::GltfContainer::Glb), glb) << c.name;
        const int before = fold.document.FindVMap(LWVMAP_NORM, "Normal");
        const int after = read->document.FindVMap(LWVMAP_NORM, "Normal");
        ASSERT_EQ(before < 0, after < 0) << c.name;
        if (before < 0) continue;
        // Each quad comes back as two triangles over its points, found by position.
        const sim::Layer &source = fold.document.layer(fold.layer), &back = read->document.layer(read->layer);
        const std::vector<std::vector<uint32_t>> triangles = Polygons(read->document, read->layer);
        ASSERT_EQ(triangles.size(), 4u) << c.name;
        for (uint32_t t = 0; t < 4; ++t)
            for (uint32_t k = 0; k < 3; ++k) {
                const std::vector<uint32_t> quad = source.CornerList(t / 2);
                const auto at = std::find_if(quad.begin(), quad.end(), [&](uint32_t point) {
                    return source.position(point) == back.position(triangles[t][k]);
                });
                ASSERT_NE(at, quad.end()) << c.name;
                EXPECT_EQ(Value3At(read->document, read->layer, uint32_t(after), t, k),
                          Value3At(fold.document, fold.layer, uint32_t(before), t / 2, uint32_t(at - quad.begin())))
                    << c.name << " triangle " << t << " corner " << k;
            }
    }
    ExpectValid(files);
}

// The README's example: 10 points of the foreground and 3 copies of the
// 5-point spike come back as 30 vertices (each spike's UV seam splits one
// point, and the roof's ridge, 2 points, is in both the West and the East
// group's mesh), where one vertex per triangle corner made 48 or more.
TEST_F(GltfFiles, TheExamplesResultIsWrittenWithItsPointsShared) {
    for (const char *name : {"fg.obj", "fg.mtl", "bg.obj"})
        Write(name, tooltest::FileText(std::string(QUORVANE_SOURCE_DIR) + "/examples/" + name));
    const tooltest::Finished run = Run({"apply", "--fg", "fg.obj", "--bg", "bg.obj", "-o", "out.glb"});
    ASSERT_EQ(run.status, 0) << run.Describe();
    EXPECT_EQ(VerticesAndNormals(GlbJson(Read("out.glb"))), std::make_pair(size_t(30), size_t(0)));
    ExpectValid({Path("out.glb")});
}

// ---- Names, layers and parts -------------------------------------------------------------

// The file's nodes by name: their children's names and translation.
struct NodeSeen {
    std::vector<std::string> children;
    std::vector<double> translation;
    bool operator==(const NodeSeen &o) const { return children == o.children && translation == o.translation; }
};
std::map<std::string, NodeSeen> NodesByName(const json &root) {
    std::map<std::string, NodeSeen> nodes;
    for (const json &node : root["nodes"]) {
        NodeSeen &seen = nodes[node["name"]];
        for (const json &child : node.value("children", json::array()))
            seen.children.push_back(root["nodes"][size_t(child)]["name"]);
        seen.translation = node.value("translation", std::vector<double>{});
    }
    return nodes;
}

TEST(GltfLayers, NodesAreNamedAsTheLayersUnderTheirParentsAtTheirPivots) {
    // Three layers: "Deck" at the origin, "Post" its child pivoted at
    // (1, 2, 3), and a layer without a name whose parent (9) is not written.
    sim::Document document;
    std::vector<tool::FileLayer> layers;
    const std::vector<sim::Vec3> corners = {{1, 2, 3}, {2, 2, 3}, {1, 3, 3}};
    for (int number : {1, 2, 3}) {
        const uint32_t layer = document.AddLayer(sim::LayerRole::None, number);
        std::vector<uint32_t> points;
        for (const sim::Vec3 &at : corners) points.push_back(document.AddPoint(layer, {at[0], at[1], at[2] + number}));
        document.AddPolygon(layer, points);
        layers.push_back({.number = number, .documentLayer = layer});
    }
    layers[0].name = "Deck";
    layers[1].name = "Post", layers[1].parent = 1, layers[1].pivot = {1, 2, 3};
    layers[2].parent = 9;
    std::string glb, refusal;
    ASSERT_TRUE(tool::WriteGltfLayers(
        document, layers, tool::GltfContainer::Glb, [&](std::string_view piece) { return glb.append(piece), true; },
        &refusal))
        << refusal;
    const json root = GlbJson(glb);
    // Post's translation is its pivot in glTF's frame (Z inverted).
    EXPECT_EQ(NodesByName(root), (std::map<std::string, NodeSeen>{
                                     {"Deck", {{"Post"}, {}}}, {"Post", {{}, {1, 2, -3}}}, {"Layer 3", {{}, {}}}}));
    std::vector<std::string> roots;
    for (const json &node : root["scenes"][0]["nodes"]) roots.push_back(root["nodes"][size_t(node)]["name"]);
    EXPECT_EQ(roots, (std::vector<std::string>{"Deck", "Layer 3"}));
    // Read back, every point stands where it stood: the pivot is undone by the node.
    auto read = ReadGltf(glb);
    ASSERT_TRUE(read->ok) << read->error;
    std::multiset<std::array<double, 3>> before, after;
    for (uint32_t layer = 0; layer < 3; ++layer)
        for (uint32_t p = 0; p < 3; ++p) {
            const sim::Vec3 &at = document.layer(layer).position(p);
            before.insert({at[0], at[1], at[2]});
        }
    const sim::Layer &back = read->document.layer(read->layer);
    for (uint32_t p = 0; p < back.pointCount(); ++p)
        after.insert({back.position(p)[0], back.position(p)[1], back.position(p)[2]});
    EXPECT_EQ(after, before);
    EXPECT_EQ(read->info.layerName, "Deck");
}

TEST(GltfLayers, ALineOfParentsThatComesBackEndsAtEachLayer) {
    sim::Document document;
    std::vector<tool::FileLayer> layers;
    for (int number : {1, 2, 3}) {
        const uint32_t layer = document.AddLayer(sim::LayerRole::None, number);
        document.AddPolygon(layer, {document.AddPoint(layer, {double(number), 0, 0})});
        layers.push_back({.number = number, .name = "L" + std::to_string(number), .documentLayer = layer});
    }
    layers[0].parent = 2, layers[1].parent = 1, layers[2].parent = 1;  // 1 and 2 each other's parent
    std::string glb;
    ASSERT_TRUE(tool::WriteGltfLayers(document, layers, tool::GltfContainer::Glb,
                                      [&](std::string_view piece) { return glb.append(piece), true; }));
    const json root = GlbJson(glb);
    EXPECT_EQ(NodesByName(root),
              (std::map<std::string, NodeSeen>{{"L1", {{"L3"}, {}}}, {"L2", {{}, {}}}, {"L3", {{}, {}}}}));
    EXPECT_EQ(root["scenes"][0]["nodes"].size(), 2u);
}

// A grouped OBJ, two groups and an ungrouped face, smoothing on two.
constexpr const char *kGroupedObj =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 2 1 0\n"
    "f 1 2 3\ng Hull\ns 1\nf 1 3 4\nf 2 5 6\ng Mast\ns off\nf 2 6 3\n";

TEST_F(GltfFiles, PartsBecomeNamedNodesAndComeBackAsTheSameParts) {
    Write("grouped.obj", kGroupedObj);
    Write("arrow.obj", kArrowObj);
    const tooltest::Finished run = Run({"apply", "--fg", "grouped.obj", "--bg", "arrow.obj", "-o", "once.glb"});
    ASSERT_EQ(run.status, 0) << run.Describe();
    ASSERT_EQ(Run({"apply", "--fg", "grouped.obj", "--bg", "arrow.obj", "-o", "once.obj"}).status, 0);
    EXPECT_NE(run.err.find("once.glb: polygon tags glTF has no place for, left out: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("(SMGP "), std::string::npos) << run.err;
    const json root = GlbJson(Read("once.glb"));
    const std::map<std::string, NodeSeen> nodes = NodesByName(root);
    ASSERT_EQ(nodes.count("Layer 1"), 1u);
    EXPECT_EQ(nodes.at("Layer 1").children, (std::vector<std::string>{"Hull", "Mast"}));
    // Read back: each polygon in the part the OBJ result has it in, and the same file again.
    sim::Document obj, glb;
    tool::MeshFile objFile, glbFile;
    std::string error;
    ASSERT_TRUE(tool::LoadMesh(Path("once.obj"), tool::kDefaultMaxInputBytes, obj, objFile, error)) << error;
    ASSERT_TRUE(tool::LoadMesh(Path("once.glb"), tool::kDefaultMaxInputBytes, glb, glbFile, error)) << error;
    std::map<std::string, size_t> objParts, glbParts;
    const auto partOf = [](const sim::Document &document, uint32_t polygon) {
        for (const auto &[type, name] : document.Tags(0, polygon))
            if (type == tool::kPartTag) return name;
        return std::string("-");
    };
    for (uint32_t p = 0; p < obj.layer(0).polygonCount(); ++p) ++objParts[partOf(obj, p)];
    for (uint32_t p = 0; p < glb.layer(0).polygonCount(); ++p) ++glbParts[partOf(glb, p)];
    // The ungrouped face and the four copies (of the ungrouped arrow), the groups' faces.
    EXPECT_EQ(objParts, (std::map<std::string, size_t>{{"-", 5}, {"Hull", 2}, {"Mast", 1}}));
    EXPECT_EQ(glbParts, objParts);
    EXPECT_EQ(glbFile.layers[0].name, "Layer 1");
    const tooltest::Finished again = Run({"apply", "--fg", "once.glb", "--bg", "arrow.obj", "-o", "twice.glb"});
    ASSERT_EQ(again.status, 0) << again.Describe();
    EXPECT_EQ(NodesByName(GlbJson(Read("twice.glb"))), nodes);
    ExpectValid({Path("once.glb"), Path("twice.glb")});
}

// assimp's LWO2 layer tree: each layer a node named as it, under its parent.
TEST_F(GltfFiles, AnLwo2ObjectsLayerTreeBecomesTheNodeTree) {
    const fs::path object = "/usr/share/assimp/models/LWO/LWO2/hierarchy.lwo";
    if (!fs::exists(object)) GTEST_SKIP() << "assimp-testmodels is not installed";
    Write("tri.obj", "v 0 0 0\nv 1 0 0\nv 0 0 1\nf 1 2 3\n");
    const tooltest::Finished run =
        Run({"apply", "--fg", object.string(), "--fg-layer", "4", "--bg", "tri.obj", "-o", "tree.glb"});
    ASSERT_EQ(run.status, 0) << run.Describe();
    const json root = GlbJson(Read("tree.glb"));
    std::map<std::string, std::vector<std::string>> children;
    for (const auto &[name, node] : NodesByName(root)) children[name] = node.children;
    EXPECT_EQ(children,
              (std::map<std::string, std::vector<std::string>>{{"RootOfHierarchy", {"ChildOfRoot0", "ChildOfRoot1"}},
                                                               {"ChildOfRoot0", {"GrandChildOfRoot0"}},
                                                               {"GrandChildOfRoot0", {}},
                                                               {"ChildOfRoot1", {}}}));
    ASSERT_EQ(root["scenes"][0]["nodes"].size(), 1u);
    EXPECT_EQ(root["nodes"][size_t(root["scenes"][0]["nodes"][0])]["name"], "RootOfHierarchy");
    ExpectValid({Path("tree.glb")});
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
