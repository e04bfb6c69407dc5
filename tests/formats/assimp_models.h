// Debian's assimp-testmodels, where the readers' tests find real files of
// every format: a model read by the tool with the points and polygons it
// is known to hold.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/mesh_input.h"
#include "platform/input_file.h"
#include "sim/document/document.h"

namespace tooltest {

inline const std::filesystem::path kAssimpModels = "/usr/share/assimp/models";

struct ModelCount {
    const char *file;
    uint32_t points, polygons;
};

inline void ExpectCounts(const ModelCount &model) {
    const std::filesystem::path path = kAssimpModels / model.file;
    ASSERT_TRUE(std::filesystem::exists(path)) << path << ": install assimp-testmodels (script/bootstrap does)";
    sim::Document document;
    tool::MeshFile input;
    std::string error;
    ASSERT_TRUE(tool::LoadMesh(path.string(), tool::kDefaultMaxInputBytes, document, input, error)) << error;
    ASSERT_EQ(input.layers.size(), 1u) << model.file;
    const sim::Layer &layer = document.layer(input.layers[0].documentLayer);
    EXPECT_EQ(layer.pointCount(), model.points) << model.file;
    EXPECT_EQ(layer.polygonCount(), model.polygons) << model.file;
}

}  // namespace tooltest
