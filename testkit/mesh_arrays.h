// The benchmark meshes as plain arrays, with no host behind them: the
// backgrounds "cube" (with UV seams) and "rock", and the strip of target
// quads. Hosts build their documents from these, so every host runs the
// same scenes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/lwhost.h"

namespace bench {

// A vertex map over a mesh: a value for every point, and the values some
// points hold for one polygon in particular.
struct MapArrays {
    struct CornerKey {
        uint32_t polygon, point;
    };
    LWID type;
    std::string name;
    int dim;
    std::vector<float> pointValues;   // dim per point, in point order
    std::vector<CornerKey> corners;   // the per-polygon values' keys...
    std::vector<float> cornerValues;  // ...and their values, dim per key
};

struct MeshArrays {
    std::vector<double> positions;          // x, y, z per point
    std::vector<uint32_t> corners;          // point indexes, polygon after polygon
    std::vector<uint32_t> cornerStarts{0};  // polygon p: corners [cornerStarts[p], cornerStarts[p + 1])
    std::vector<std::string> surfaces;      // per polygon
    std::vector<bool> selected;             // per polygon
    std::vector<MapArrays> maps;

    uint32_t pointCount() const { return uint32_t(positions.size() / 3); }
    uint32_t polygonCount() const { return uint32_t(surfaces.size()); }
    uint32_t AddPoint(double x, double y, double z);
    uint32_t AddPolygon(std::initializer_list<uint32_t> points, const std::string &surface, bool select = false);
};

// 8 points, 6 outward quads, edge 0.5. A TXUV map "UV" with the planar (x, z)
// value on every point and, on the two faces facing ±X (where that
// projection is a line), per-polygon values (z, y); a WGHT map "Weight" of
// a different value on each point.
MeshArrays MakeSeamCube();
// A lumpy sphere of 994 points and 1,024 polygons, surface "Rock": a TXUV
// map "UV" whose wrap column has per-polygon seams, and a WGHT map "Weight".
MeshArrays MakeRock();
// `count` selected quads facing +Y, in a strip along +X: quad i spans
// [i, i + 1] × [0, 1] in XZ, surface "Ground".
MeshArrays MakeTargetStrip(uint32_t count);
// "cube" or "rock".
MeshArrays MakeBackground(const std::string &name);

}  // namespace bench
