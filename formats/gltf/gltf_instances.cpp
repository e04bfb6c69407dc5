/*
 * Adds the nodes that show a background mesh at every copy's place, either as ordinary nodes or
 * through the instancing extension. Both ways take their transforms from InGltfFrame and reuse the
 * meshes the background node and its part children already name, so no geometry is written again.
 * The background node is edited in place, and its index is linked into the scene directly or
 * through a parent node.
 */
#include "formats/gltf/gltf_instances.h"

#include <array>
#include <string>

#include "formats/gltf/gltf_frame.h"

namespace tool::gltf {

namespace {

using Json = nlohmann::ordered_json;

constexpr char kGpuInstancing[] = "EXT_mesh_gpu_instancing";

// The copy's transform in glTF's frame. Inverting Z on both sides of a turn
// turns the other way about the mirrored axis: x and y of its quaternion
// change sign.
struct GltfTransform {
    std::array<double, 3> translation, scale;
    std::array<double, 4> rotation;
};

// Translation (1, 2, 3) becomes (1, 2, -3), and rotation (0, 0.6, 0, 0.8) becomes (0, -0.6, 0,
// 0.8). Scale stays as it is, because mirroring an axis does not change a scale along it.
// Subtracting from 0.0 keeps a zero at +0.
GltfTransform InGltfFrame(const CopyTransform &copy) {
    GltfTransform out{{copy.translation[0], copy.translation[1], copy.translation[2]},
                      {copy.scale[0], copy.scale[1], copy.scale[2]},
                      {0.0 - copy.rotation[0], 0.0 - copy.rotation[1], copy.rotation[2], copy.rotation[3]}};
    SwapFrame(out.translation.data());
    return out;
}

void PutTransform(Json &node, const CopyTransform &copy) {
    const GltfTransform t = InGltfFrame(copy);
    node["name"] = "Copy " + std::to_string(copy.copy + 1);
    node["translation"] = t.translation;
    node["rotation"] = t.rotation;
    // Without a "scale", glTF takes 1 on every axis.
    if (copy.Scaled()) node["scale"] = t.scale;
}

// A node per copy under "Copies".
void AddCopyNodes(Json &root, size_t background, const CopyInstances &instances, Json &parent) {
    Json &nodes = root["nodes"];
    // Held by value, since pushing nodes can move the array's elements. With background 0, parts 1
    // and 2 and three copies, copy 2 gets parts 3 and 4 and node 5, copy 3 parts 6 and 7 and node
    // 8; the parent lists 0, 5 and 8.
    const Json shown = nodes[background];  // its mesh and part children, before it becomes copy 1
    for (const CopyTransform &copy : instances.transforms) {
        size_t at = background;
        // Compared by address, so a later copy with the same transform still gets its own node.
        if (&copy != &instances.transforms.front()) {
            Json node = Json::object();
            if (shown.contains("mesh")) node["mesh"] = shown["mesh"];
            for (const Json &part : shown.value("children", Json::array())) {
                // A part node must hold both "name" and "mesh", as a const lookup does not create
                // them; nothing else of it is carried over.
                const Json &partNode = nodes[part.get<size_t>()];
                nodes.push_back({{"name", partNode["name"]}, {"mesh", partNode["mesh"]}});
                node["children"].push_back(nodes.size() - 1);
            }
            nodes.push_back(node);
            at = nodes.size() - 1;
        }
        PutTransform(nodes[at], copy);
        parent["children"].push_back(at);
    }
}

// One instancing node: its mesh and each part's carry every copy's transform.
void AddGpuInstances(Json &root, size_t background, const CopyInstances &instances, const AddFloats &floats) {
    // The three lists run in step: element i of each belongs to copy i. Two copies give 6, 8 and 6
    // floats.
    std::vector<float> translations, rotations, scales;
    for (const CopyTransform &copy : instances.transforms) {
        const GltfTransform t = InGltfFrame(copy);
        for (double c : t.translation) translations.push_back(float(c));
        for (double c : t.rotation) rotations.push_back(float(c));
        for (double c : t.scale) scales.push_back(float(c));
    }
    Json attributes;
    attributes["TRANSLATION"] = floats(translations, 3);
    attributes["ROTATION"] = floats(rotations, 4);
    attributes["SCALE"] = floats(scales, 3);
    const Json instancing = {{kGpuInstancing, {{"attributes", attributes}}}};
    Json &nodes = root["nodes"];
    // The background has no mesh of its own when its polygons all lie in parts. The extension
    // repeats just the mesh of the node it sits on, so the part nodes need it too.
    if (nodes[background].contains("mesh")) nodes[background]["extensions"] = instancing;
    for (const Json &part : nodes[background].value("children", Json::array()))
        nodes[part.get<size_t>()]["extensions"] = instancing;
    nodes[background]["name"] = "Copies";
    // Listed as required because a reader that ignored it would draw a single copy.
    for (const char *list : {"extensionsUsed", "extensionsRequired"}) root[list].push_back(kGpuInstancing);
}

}  // namespace

void AddInstanceNodes(Json &root, size_t background, const CopyInstances &instances, const AddFloats &floats) {
    if (instances.layout == InstanceLayout::GpuInstancing) {
        AddGpuInstances(root, background, instances, floats);
        root["scenes"][0]["nodes"].push_back(background);
        return;
    }
    // Built aside and added last, when its children's indices are known and no later push can move
    // it.
    Json parent = {{"name", "Copies"}, {"children", Json::array()}};
    AddCopyNodes(root, background, instances, parent);
    root["nodes"].push_back(parent);
    root["scenes"][0]["nodes"].push_back(root["nodes"].size() - 1);
}

}  // namespace tool::gltf
