// glTF files made by the tests: a document built an accessor at a time
// with its buffer embedded, and the GLB container around JSON and a buffer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "formats/gltf/gltf_base64.h"

namespace tooltest {

using nlohmann::json;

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
inline GltfBuilder Square() {
    GltfBuilder file;
    const int positions = file.Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, "VEC3");
    const int indices = file.Indices({0, 1, 2, 0, 2, 3});
    file.Mesh({{"attributes", {{"POSITION", positions}}}, {"indices", indices}});
    return file;
}

inline std::string Glb(const std::string &jsonText, const std::string &bin) {
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    std::string j = jsonText, b = bin;
    while (j.size() % 4) j.push_back(' ');
    while (b.size() % 4) b.push_back('\0');
    return "glTF" + le32(2) + le32(uint32_t(12 + 8 + j.size() + 8 + b.size())) + le32(uint32_t(j.size())) + "JSON" + j +
           le32(uint32_t(b.size())) + std::string("BIN\0", 4) + b;
}

}  // namespace tooltest
