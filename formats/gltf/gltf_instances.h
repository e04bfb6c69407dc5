// Copies written as instances in glTF, in glTF's frame (gltf_frame.h): as
// nodes, one per copy under a parent node "Copies" at the scene's root,
// each showing the background's mesh (and its parts' meshes, as child
// nodes) with the copy's translation, rotation and, where the copy is
// scaled, scale; or as one node "Copies" whose mesh (and each part's)
// carries EXT_mesh_gpu_instancing's TRANSLATION, ROTATION and SCALE
// accessors, the extension listed as required.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include <nlohmann/json.hpp>

#include "formats/copy_instances.h"

namespace tool::gltf {

// Appends the floats to the buffer as an accessor of `components` per
// element, on a buffer view of no target; the accessor's index.
using AddFloats = std::function<size_t(const std::vector<float> &values, int components)>;

// Places the instances: `background` (a node already in `root`, in no scene
// yet, with the background's mesh and its part nodes) becomes the first
// copy's node (or the instancing node), and each other copy gets a node of
// its own showing the same meshes. `root` must hold at least one scene.
void AddInstanceNodes(nlohmann::ordered_json &root, size_t background, const CopyInstances &instances,
                      const AddFloats &floats);

}  // namespace tool::gltf
