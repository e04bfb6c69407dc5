#include "clone/placement.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double kLengthLow = 0.999999;
constexpr double kLengthHigh = 1.0000000000001;
constexpr double kUpLow = 0.99999999999999;
constexpr double kBandHigh = 1.0000000000001;
constexpr double kHeadingLow = 0.98;
constexpr double kHeadingHigh = 1.02;

double *Row(PlacementMatrix &matrix, int row) { return matrix.m + 4 * row; }

}  // namespace

bool AllFinite(const double v[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

void ResetPlacement(PlacementMatrix &matrix) {
    for (double &element : matrix.m) element = 0.0;
    matrix.m[0] = matrix.m[5] = matrix.m[10] = matrix.m[15] = 1.0;
}

int OrientToNormal(PlacementMatrix &matrix, const double normal[3]) {
    const double nx = normal[0], ny = normal[1], nz = normal[2];
    // A component that is not a number would pass every comparison below.
    if (!AllFinite(normal)) return 1;

    const double ny2 = ny * ny;
    const double length = std::sqrt((nx * nx + ny2) + nz * nz);
    if (length < kLengthLow || length > kLengthHigh) return 1;
    // The up band stops short of its outer end: ny = kBandHigh is refused below.
    if (kUpLow < ny && ny < kBandHigh) return 0;  // straight up: unturned
    if (ny > 1.0) return 1;

    // Tilt about X by the angle whose cosine is ny: +Y turns towards +Z. A
    // downward normal just longer than 1 leaves 1 − ny² below zero; its sine
    // is taken as 0, the half turn.
    const double sineSquared = 1.0 - ny2;
    const double s = sineSquared > 0.0 ? std::sqrt(sineSquared) : 0.0;
    double *row1 = Row(matrix, 1), *row2 = Row(matrix, 2);
    for (int c = 0; c < 4; ++c) {
        const double a = row1[c], b = row2[c];
        row1[c] = ny * a - s * b;
        row2[c] = s * a + ny * b;
    }
    // The down band takes its outer end, which the length test lets through:
    // past this point s would be 0 and 1/s would turn the heading into NaN.
    if (-kBandHigh <= ny && ny < -kUpLow) return 0;  // straight down: the tilt is all

    // Heading turn about Y by the angle with cosine w and sine u: +Z turns
    // towards +X, which keeps the image of +X in the XZ plane.
    const double reciprocal = 1.0 / s;
    const double u = nx * reciprocal, w = nz * reciprocal;
    const double heading = u * u + w * w;
    if (heading < kHeadingLow || heading > kHeadingHigh) return 1;
    double *row0 = Row(matrix, 0);
    for (int c = 0; c < 4; ++c) {
        const double a = row0[c], b = row2[c];
        row0[c] = w * a + u * b;
        row2[c] = w * b - u * a;
    }
    return 0;
}

void PolygonCentroid(const MeshEditOp *edit, const EDPolygonInfo &polygon, double centroid[3]) {
    double sum[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < polygon.numPnts; ++i) {
        const EDPointInfo *point = edit->pointInfo(edit->state, polygon.points[i]);
        if (!point) {
            // Without one corner's position the average is unknown; skipping
            // the corner would still divide by all of them and misplace the copy.
            for (int k = 0; k < 3; ++k) centroid[k] = std::numeric_limits<double>::quiet_NaN();
            return;
        }
        for (int k = 0; k < 3; ++k) sum[k] += point->position[k];
    }
    const double count = double(uint32_t(polygon.numPnts));
    for (int k = 0; k < 3; ++k) centroid[k] = sum[k] / count;
}

void TranslatePlacement(PlacementMatrix &matrix, const double centroid[3]) {
    const double *row3 = Row(matrix, 3);
    for (int r = 0; r < 3; ++r) {
        double *row = Row(matrix, r);
        for (int c = 0; c < 4; ++c) row[c] = row[c] + centroid[r] * row3[c];
    }
}

void TransformPoint(const PlacementMatrix &matrix, const double position[3], double placed[3]) {
    const double x = position[0], y = position[1], z = position[2];
    for (int r = 0; r < 3; ++r) {
        const double *row = matrix.m + 4 * r;
        double sum = 0.0;
        sum = sum + row[0] * x;
        sum = sum + row[1] * y;
        sum = sum + row[2] * z;
        sum = sum + row[3];
        placed[r] = sum;
    }
}
