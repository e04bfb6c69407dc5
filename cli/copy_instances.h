// --instances: how a result that can hold instances (glTF, GLB) holds the
// copies. Realized, every copy is points and polygons; as nodes or gpu, the
// background's mesh is written once and each copy as its transform (a node
// per copy, or one list of them in 32-bit floats): the
// command's placement of the copy after the background's shape and before
// the copy's jitter, the tool's final transform of that copy. Each
// transform is checked against the copy's points in the document before
// it stands for them; a copy it does not match stays points and polygons.
#pragma once

#include <cstdint>
#include <string>

#include "cli/background_shape.h"
#include "cli/copy_jitter.h"
#include "formats/copy_instances.h"
#include "sim/document/document.h"

namespace tool {

enum class InstanceForm { Realized, Nodes, Gpu };

// "realized", "nodes" or "gpu". False with the sentence the user sees.
bool ReadInstanceForm(const std::string &value, InstanceForm &form, std::string &problem);

// The copy on `target` (a polygon of `layer`, which the command placed a
// copy on) as a transform of the background's own points, numbered `copy`.
CopyTransform TransformOfCopy(const sim::Document &document, uint32_t layer, uint32_t target, uint32_t copy,
                              const BackgroundShape &shape, const CopyJitter &jitter);
// The transform with each number rounded to a 32-bit float, as the gpu form writes it.
CopyTransform InFloats(const CopyTransform &transform);

// Whether the transform of each of the background's points, written as
// 32-bit floats and composed in double, lands within 2 units in the last
// place (of 32-bit floats, at the larger of |translation| and |R·S·p|) of
// the copy's point in `instances.layer`, per component, both as 32-bit floats.
bool TransformMatches(const sim::Document &document, const CopyInstances &instances, const CopyTransform &transform);

}  // namespace tool
