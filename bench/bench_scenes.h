// The benchmark scenes of testkit/mesh_arrays.h, added to a simulated
// document: backgrounds "cube" and "rock", and a foreground of N selected
// quads.
#pragma once

#include <string>

#include "testkit/mesh_arrays.h"
#include "sim/document/document.h"

namespace bench {

// Adds the mesh's points, polygons and vertex maps to the layer.
void AddMesh(sim::Document &document, uint32_t layer, const MeshArrays &mesh);
// "cube": 8 points, 6 quads, a UV map with seams on two faces and a weight
// map. "rock": a lumpy sphere of 994 points and 1,024 polygons with a UV map
// whose wrap column has per-polygon seams, and a weight map.
void AddBackground(sim::Document &document, uint32_t layer, const std::string &name);
// A strip of `count` selected quads facing +Y.
void AddTargets(sim::Document &document, uint32_t layer, uint32_t count);

}  // namespace bench
