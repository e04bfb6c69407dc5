// EXT_mesh_gpu_instancing read: the transforms a node's
// TRANSLATION, ROTATION and SCALE accessors give its mesh, each an instance
// of the mesh placed by the node's world transform after its own.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "formats/gltf/gltf_file.h"

namespace tool::gltf {

using Matrix = std::array<double, 16>;  // column-major, as glTF writes it

constexpr char kGpuInstancingName[] = "EXT_mesh_gpu_instancing";

// translation · rotation (a quaternion x, y, z, w) · scale.
Matrix TrsMatrix(const double translation[3], const double rotation[4], const double scale[3]);

// The node's instances: one identity for a node without the extension, else
// one transform per element of its accessors (all of one count; a missing
// one stands for none of that part). False with `error` naming `element`.
bool NodeInstances(const File &file, const nlohmann::json &node, const std::string &element,
                   std::vector<Matrix> &instances, std::string &error);

}  // namespace tool::gltf
