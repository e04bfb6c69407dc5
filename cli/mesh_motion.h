// An affine motion of part of a layer, with the vertex-map values that follow
// the points as the command's copies carry them (clone/value_motion.h): the
// points placed, spot positions (SPOT) placed as the points are, morph
// offsets (MORF) taken by the linear part, normals (NORM) by their own matrix
// and kept at their length; every other value kept to the bit. The tool
// shapes the background and jitters the copies with it.
#pragma once

#include <cstdint>
#include <vector>

#include "cli/turn_matrix.h"
#include "sim/document/document.h"

namespace tool {

// p ↦ after + linear · (p − before). `normals` turns normals: the inverse
// transpose of `linear` (its turn alone where `linear` is a turn times a
// positive factor).
struct MeshMotion {
    Matrix3 linear, normals;
    Vector3 before, after;
};

// The elements a motion moves: points [firstPoint, firstPoint + points) and
// the per-polygon values of polygons [firstPolygon, firstPolygon + polygons).
struct LayerPart {
    uint32_t layer;
    uint32_t firstPoint, points;
    uint32_t firstPolygon, polygons;
};

// The maps whose values move with the points: their numbers, in map order.
std::vector<uint32_t> MovingMaps(const sim::Document &document);

// Moves the part's points and their values in `maps` (MovingMaps), each
// value worked in double and rounded to float once. Outside an edit.
void MovePart(sim::Document &document, const LayerPart &part, const MeshMotion &motion,
              const std::vector<uint32_t> &maps);

}  // namespace tool
