/*
 * Applies one affine motion to a run of a layer's points and to the vertex-map values that go with
 * them. MovePart is the entry: it moves the points first, then goes through the given maps, once
 * for values held per point and once for values held per polygon corner. Both passes end in
 * MoveValue, which picks the rule from the map's type. The document is changed in place, so a
 * second call with the same motion moves everything again.
 */
#include "cli/mesh_motion.h"

#include <cmath>

#include "clone/value_motion.h"

namespace tool {

namespace {

// The pivot is taken off before the matrix is applied, so a point equal to `before` lands on
// `after` whatever the finite matrix.
Vector3 Placed(const MeshMotion &motion, const Vector3 &p) {
    const Vector3 from{p[0] - motion.before[0], p[1] - motion.before[1], p[2] - motion.before[2]};
    const Vector3 moved = Times(motion.linear, from);
    return {motion.after[0] + moved[0], motion.after[1] + moved[1], motion.after[2] + moved[2]};
}

double Length(const Vector3 &v) { return std::sqrt((v[0] * v[0] + v[1] * v[1]) + v[2] * v[2]); }

// A normal turned by the motion's normal matrix and brought back to the
// length it had (a zero normal stays zero).
Vector3 TurnedNormal(const MeshMotion &motion, const Vector3 &n) {
    const Vector3 turned = Times(motion.normals, n);
    const double was = Length(n), is = Length(turned);
    // Guards the division below: with either length zero there is no factor to restore.
    if (was == 0.0 || is == 0.0) return turned;
    const double factor = was / is;
    return {turned[0] * factor, turned[1] * factor, turned[2] * factor};
}

// One value of a moving map, in place.
void MoveValue(const MeshMotion &motion, LWID type, float *value) {
    const Vector3 read{double(value[0]), double(value[1]), double(value[2])};
    // Every type other than SPOT and NORM falls to the linear part, so a map that must stay as it
    // is has to be kept out by the caller.
    const Vector3 moved = type == LWVMAP_SPOT   ? Placed(motion, read)
                          : type == LWVMAP_NORM ? TurnedNormal(motion, read)
                                                : Times(motion.linear, read);
    for (int k = 0; k < 3; ++k) value[k] = float(moved[k]);
}

void MovePointValues(sim::Document &document, const LayerPart &part, const MeshMotion &motion, uint32_t map) {
    const LWID type = document.vmaps()[map].type;
    // MoveValue reads and writes three components, so the maps passed in must hold three per
    // value.
    float value[3];
    for (uint32_t point = part.firstPoint; point < part.firstPoint + part.points; ++point)
        if (document.GetPointValue(map, part.layer, point, value)) {
            MoveValue(motion, type, value);
            document.WritePointValue(map, part.layer, point, value);
        }
}

void MovePolygonValues(sim::Document &document, const LayerPart &part, const MeshMotion &motion, uint32_t map) {
    const LWID type = document.vmaps()[map].type;
    const sim::Layer &layer = document.layer(part.layer);
    float value[3];
    for (uint32_t polygon = part.firstPolygon; polygon < part.firstPolygon + part.polygons; ++polygon)
        for (uint32_t k = 0; k < layer.cornerCount(polygon); ++k) {
            // A point at several corners holds one value for the polygon, at its first corner.
            const float *held = document.CornerValue(map, part.layer, polygon, k);
            // Without the second test a point listed twice in the polygon would have its one value
            // moved twice.
            if (!held ||
                layer.CornerOf(polygon, layer.corner(polygon, k)) != int64_t(layer.polygon(polygon).firstCorner + k))
                continue;
            for (int c = 0; c < 3; ++c) value[c] = held[c];
            MoveValue(motion, type, value);
            document.WriteCornerValue(map, part.layer, polygon, k, value);
        }
}

}  // namespace

std::vector<uint32_t> MovingMaps(const sim::Document &document) {
    std::vector<uint32_t> maps;
    // Type and dimension decide together, so a map of a moving type can still be left out for its
    // dimension.
    for (uint32_t map = 0; map < document.vmaps().size(); ++map)
        if (MotionOf(document.vmaps()[map].type, document.vmaps()[map].dim) != ValueMotion::Kept) maps.push_back(map);
    return maps;
}

void MovePart(sim::Document &document, const LayerPart &part, const MeshMotion &motion,
              const std::vector<uint32_t> &maps) {
    for (uint32_t point = part.firstPoint; point < part.firstPoint + part.points; ++point)
        document.MovePoint(part.layer, point, Placed(motion, document.layer(part.layer).position(point)));
    for (uint32_t map : maps) {
        MovePointValues(document, part, motion, map);
        MovePolygonValues(document, part, motion, map);
    }
}

}  // namespace tool
