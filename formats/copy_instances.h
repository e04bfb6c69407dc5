// Copies of the background that a writer may hold as instances: the
// background's mesh once and each copy as a transform of it, in the
// document's frame. The copies themselves stay in the result's layer as the
// command made them; the writer leaves out the points and polygons of those
// it writes as instances.
#pragma once

#include <cstdint>
#include <vector>

namespace tool {

// One copy as a transform: p ↦ translation + rotation · (scale ⊙ p).
struct CopyTransform {
    uint32_t copy;       // its number among the command's copies, from 0
    double rotation[4];  // a unit quaternion (x, y, z, w)
    double scale[3];
    double translation[3];
    bool Scaled() const { return scale[0] != 1.0 || scale[1] != 1.0 || scale[2] != 1.0; }
};

// How a writer holds the instances: a node per copy, or one node that lists
// every copy's transform in 32-bit floats (glTF's EXT_mesh_gpu_instancing).
enum class InstanceLayout { Nodes, GpuInstancing };

struct CopyInstances {
    InstanceLayout layout;
    uint32_t background;                      // the document layer whose mesh every instance shows, about its origin
    uint32_t layer;                           // the layer that holds the realized copies (the result)
    uint32_t firstPoint, firstPolygon;        // copy 0's first point and polygon in `layer`
    uint32_t pointsPerCopy, polygonsPerCopy;  // the background's, which each copy repeats
    std::vector<CopyTransform> transforms;    // the copies written as instances, by `copy` ascending
    std::vector<bool> instanced;              // by copy: whether it is among `transforms`

    // Whether the polygon or point of `in` belongs to a copy written as an instance.
    bool LeavesOutPolygon(uint32_t in, uint32_t polygon) const {
        return in == layer && Instanced(polygon, firstPolygon, polygonsPerCopy);
    }
    bool LeavesOutPoint(uint32_t in, uint32_t point) const {
        return in == layer && Instanced(point, firstPoint, pointsPerCopy);
    }

private:
    bool Instanced(uint32_t element, uint32_t first, uint32_t perCopy) const {
        if (element < first || perCopy == 0) return false;
        const uint32_t copy = (element - first) / perCopy;
        return copy < instanced.size() && instanced[copy];
    }
};

}  // namespace tool
