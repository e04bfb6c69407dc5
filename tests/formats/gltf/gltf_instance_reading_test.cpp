// EXT_mesh_gpu_instancing read: each element of a node's TRANSLATION,
// ROTATION and SCALE accessors places one instance of its mesh, required or
// merely used; accessors of different counts, or none at all, are refused
// naming the node.
#include <gtest/gtest.h>

#include <cmath>

#include "formats/gltf/gltf_format.h"
#include "tests/formats/gltf/gltf_parse.h"
#include "tests/formats/gltf/gltf_builder.h"

namespace {

using nlohmann::json;
using tooltest::GltfBuilder;

using tooltest::ReadGltf;

// The unit square, its node instanced by the attributes `instancing` makes of the builder.
std::string InstancedSquare(const std::function<json(GltfBuilder &)> &instancing, bool required) {
    GltfBuilder file = tooltest::Square();
    file.root["nodes"][0]["extensions"]["EXT_mesh_gpu_instancing"]["attributes"] = instancing(file);
    file.root["extensionsUsed"] = json::array({"EXT_mesh_gpu_instancing"});
    if (required) file.root["extensionsRequired"] = json::array({"EXT_mesh_gpu_instancing"});
    return file.Text();
}

TEST(GltfInstanceReading, EachInstanceOfTheAccessorsIsACopyOfTheMesh) {
    for (bool required : {false, true}) {
        SCOPED_TRACE(required ? "required" : "used");
        // Instance 0 moved by (10, 0, 0); instance 1 turned a half turn about +Y
        // (x and z change sign), scaled by 2 and moved by (0, 5, 0).
        const auto read = ReadGltf(InstancedSquare(
            [](GltfBuilder &f) {
                return json{{"TRANSLATION", f.Floats({10, 0, 0, 0, 5, 0}, "VEC3")},
                            {"ROTATION", f.Floats({0, 0, 0, 1, 0, 1, 0, 0}, "VEC4")},
                            {"SCALE", f.Floats({1, 1, 1, 2, 2, 2}, "VEC3")}};
            },
            required));
        ASSERT_TRUE(read->ok) << read->error;
        const sim::Layer &layer = read->document.layer(read->layer);
        ASSERT_EQ(layer.pointCount(), 8u);
        EXPECT_EQ(layer.polygonCount(), 4u);
        // The square's corner (1, 1, 0) in each instance, in the document's frame (Z inverted).
        const sim::Vec3 first = layer.position(2), second = layer.position(6);
        EXPECT_EQ(first, (sim::Vec3{11, 1, 0}));
        EXPECT_NEAR(second[0], -2, 1e-12);
        EXPECT_NEAR(second[1], 7, 1e-12);
        EXPECT_NEAR(second[2], 0, 1e-12);
    }
}

TEST(GltfInstanceReading, AccessorsThatCannotPlaceInstancesAreRefusedNamingTheNode) {
    struct Case {
        const char *name;
        std::function<json(GltfBuilder &)> instancing;
        const char *error;
    };
    const std::vector<Case> cases = {
        {"counts differ",
         [](GltfBuilder &f) {
             return json{{"TRANSLATION", f.Floats({1, 0, 0, 2, 0, 0}, "VEC3")}, {"SCALE", f.Floats({1, 1, 1}, "VEC3")}};
         },
         "node 0's EXT_mesh_gpu_instancing: its accessors differ in count (2 and 1)"},
        {"no attribute", [](GltfBuilder &) { return json::object(); },
         "node 0's EXT_mesh_gpu_instancing has none of TRANSLATION, ROTATION and SCALE"},
        {"rotation of three",
         [](GltfBuilder &f) {
             return json{{"ROTATION", f.Floats({0, 0, 0}, "VEC3")}};
         },
         "ROTATION of node 0's EXT_mesh_gpu_instancing"},
        {"not finite",
         [](GltfBuilder &f) {
             return json{{"TRANSLATION", f.Floats({1, std::nanf(""), 0}, "VEC3")}};
         },
         "TRANSLATION of node 0's EXT_mesh_gpu_instancing"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = ReadGltf(InstancedSquare(c.instancing, true));
        EXPECT_FALSE(read->ok);
        EXPECT_NE(read->error.find(c.error), std::string::npos) << read->error;
    }
}

}  // namespace
