// Copies written as instances in glTF: one node per copy, under a parent
// node "Copies" at the scene's root, each showing the background's mesh
// (and its parts' meshes, as child nodes) with the copy's translation,
// rotation (a unit quaternion) and, where the copy is scaled, scale, all in
// glTF's frame (gltf_frame.h).
#pragma once

#include <array>
#include <cstddef>

#include <nlohmann/json.hpp>

#include "formats/copy_instances.h"

namespace tool::gltf {

// The unit quaternion (x, y, z, w) of a proper orthonormal rotation, row by row.
std::array<double, 4> QuaternionOf(const double rotation[3][3]);

// Places the instances under a new root node "Copies": `background` (a node
// already in `root`, not yet in any scene, with the background's mesh and
// its part nodes) becomes the first copy's node, and each other copy gets a
// node of its own showing the same meshes. `root` must hold at least one scene.
void AddInstanceNodes(nlohmann::ordered_json &root, size_t background, const CopyInstances &instances);

}  // namespace tool::gltf
