// glTF's materials on their way through the tool: what the reader keeps of
// a file's materials, textures, samplers and images (GltfMaterials, its kind
// of KeptByFormat), and the writer's side, which gives each surface written
// the material it came with (a glTF input's, as it was), else a material of
// its base colour (an LWO2 surface's COLR, an OBJ library's Kd), else one of
// its name alone.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "formats/file_access.h"
#include "formats/gltf/gltf_buffer.h"
#include "formats/mesh_format.h"

namespace tool {

namespace gltf {
struct File;
}

// What a glTF file keeps of its materials for a glTF writer: the arrays as
// read, every image's bytes at hand.
struct GltfMaterials : KeptByFormat {
    struct Image {
        std::string bytes;     // empty: it could not be read, and the textures of it are left out
        std::string mimeType;  // "image/png"
        std::string name;      // empty for none
    };
    nlohmann::json materials = nlohmann::json::array(), textures = nlohmann::json::array(),
                   samplers = nlohmann::json::array();
    std::vector<Image> images;
    std::unordered_map<std::string, size_t> materialOf;  // by surface name: the first material of that name

    // The surfaces whose material says more than its name (factors, textures, extensions).
    std::vector<std::string> MaterialSettings() const override;
};

// The surface a material becomes: its name, else "Material N".
std::string MaterialSurfaceName(const nlohmann::json &material, uint64_t index);

// The materials of `file`, their images read as the buffers are (data: URIs,
// buffer views, files beside the glTF file through `files`); an image that
// cannot be read is left out with a line in `warnings`. Null when the file
// has no material.
std::shared_ptr<const GltfMaterials> KeepMaterials(const gltf::File &file, const FileAccess *files,
                                                   std::vector<std::string> &warnings);

// The materials of a glTF output, each made when the writer first meets
// its surface, from what the inputs kept (`kept`, most particular first;
// the background's looked into too).
class MaterialWriter {
public:
    explicit MaterialWriter(const KeptList &kept);
    // The index in root["materials"] of the surface's material, added on first use.
    size_t MaterialOf(const std::string &surface, nlohmann::ordered_json &root);
    // Adds the textures, samplers and images the materials name, each once:
    // an image into `buffer` (a view of its bytes, which must outlive the
    // buffer's streaming) for a .glb, as a data: URI for a .gltf; and the
    // extensions they use to extensionsUsed.
    void Finish(nlohmann::ordered_json &root, gltf::BufferLayout &buffer, bool glb);

private:
    struct Look {
        const GltfMaterials *from = nullptr;  // a glTF input's material, else a base colour
        size_t material = 0;
        std::array<float, 3> colour{};
    };
    size_t TextureOf(const GltfMaterials &from, uint64_t texture);
    size_t ImageOf(const GltfMaterials &from, uint64_t image);
    void Renumber(const GltfMaterials &from, nlohmann::ordered_json &object);

    std::unordered_map<std::string, Look> looks_;
    // What the output holds so far: by (input, index) its index in the output.
    std::map<std::pair<const GltfMaterials *, uint64_t>, size_t> textureOf_, samplerOf_, imageOf_;
    nlohmann::ordered_json textures_ = nlohmann::ordered_json::array(), samplers_ = nlohmann::ordered_json::array();
    std::vector<const GltfMaterials::Image *> images_;
    std::vector<std::string> extensions_;
};

}  // namespace tool
