// The placement of one copy: a 4 × 4 matrix stored row by row (m[k] is row
// k / 4, column k % 4), applied to (x, y, z, 1) from the right. Row 3 stays
// (0, 0, 0, 1). All arithmetic is IEEE double, each sum in the order written.
#pragma once

#include "host/lwhost.h"

struct PlacementMatrix {
    double m[16];
};

// True when all three components are finite numbers.
bool AllFinite(const double v[3]);

// Writes the identity.
void ResetPlacement(PlacementMatrix &matrix);
// Turns +Y onto the normal and keeps +X level (a tilt about X, then a heading
// turn about Y). 0 when done, 1 when the normal is refused.
int OrientToNormal(PlacementMatrix &matrix, const double normal[3]);
// The plain average of the polygon's points, read through the edit's pointInfo.
// Not finite (NaN) when pointInfo gives no record for one of them.
void PolygonCentroid(const MeshEditOp *edit, const EDPolygonInfo &polygon, double centroid[3]);
// Moves the image of the origin by the centroid: rows 0 to 2 gain c·(row 3).
void TranslatePlacement(PlacementMatrix &matrix, const double centroid[3]);
// The placed position of a point; row 3 is not read. `placed` may be `position`.
void TransformPoint(const PlacementMatrix &matrix, const double position[3], double placed[3]);
// A direction turned as the points are, without the translation: the same
// sums as TransformPoint over the upper-left 3 × 3 block alone. `turned` may be `vector`.
void TurnVector(const PlacementMatrix &matrix, const double vector[3], double turned[3]);
