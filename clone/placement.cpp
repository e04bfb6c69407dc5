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

// Up to this ny², 1 − ny² is at least 1/4, so the half-unit rounding of ny²
// moves the sine √(1 − ny²) by at most one unit in its last place: the tilt
// is taken from ny as it always was. Beyond it, 1 − ny² cancels (near
// straight up or down only a few of its digits are right), and the sine is
// taken from the horizontal part of the normal instead, which keeps them all.
constexpr double kSineFromNyUpTo = 0.75;

bool SineFromHorizontal(double ny2) { return ny2 > kSineFromNyUpTo; }

// √(x² + z²), also where the squares would fall below the normal range.
double HorizontalLength(double x, double z) {
    const double sum = x * x + z * z;
    if (sum >= 0x1p-900 || (x == 0.0 && z == 0.0)) return std::sqrt(sum);
    const double up = 0x1p600, down = 0x1p-600;  // powers of two: exact
    const double ux = x * up, uz = z * up;
    return std::sqrt(ux * ux + uz * uz) * down;
}

// The sine of the tilt, s ≥ 0. A downward normal just longer than 1, which
// the down band takes, has no horizontal part: its sine is 0, the half turn.
double TiltSine(double nx, double ny2, double nz) {
    return SineFromHorizontal(ny2) ? HorizontalLength(nx, nz) : std::sqrt(1.0 - ny2);
}

// The heading's sine u and cosine w: the horizontal part of the normal over
// the tilt's sine. Where the sine is that part's own length, (u, w) is a unit
// vector, so a normal that passed the length test passes the heading test;
// a normal with no horizontal part, straight up or down but too short for
// the bands, takes no heading turn.
void HeadingOf(double nx, double ny2, double nz, double s, double &u, double &w) {
    if (!SineFromHorizontal(ny2)) {
        const double reciprocal = 1.0 / s;
        u = nx * reciprocal;
        w = nz * reciprocal;
    } else if (s == 0.0) {
        u = 0.0;
        w = 1.0;
    } else {
        u = nx / s;
        w = nz / s;
    }
}

// The first three columns of a row times (x, y, z), summed from 0 in that order.
double RowTimes(const double *row, double x, double y, double z) {
    double sum = 0.0;
    sum = sum + row[0] * x;
    sum = sum + row[1] * y;
    sum = sum + row[2] * z;
    return sum;
}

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

    // Tilt about X by the angle whose cosine is ny: +Y turns towards +Z.
    const double s = TiltSine(nx, ny2, nz);
    double *row1 = Row(matrix, 1), *row2 = Row(matrix, 2);
    for (int c = 0; c < 4; ++c) {
        const double a = row1[c], b = row2[c];
        row1[c] = ny * a - s * b;
        row2[c] = s * a + ny * b;
    }
    // The down band takes its outer end, which the length test lets through.
    if (-kBandHigh <= ny && ny < -kUpLow) return 0;  // straight down: the tilt is all

    // Heading turn about Y by the angle with cosine w and sine u: +Z turns
    // towards +X, which keeps the image of +X in the XZ plane.
    double u, w;
    HeadingOf(nx, ny2, nz, s, u, w);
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

// Both read the whole input before they write, so the output may be the input.
void TransformPoint(const PlacementMatrix &matrix, const double position[3], double placed[3]) {
    const double x = position[0], y = position[1], z = position[2];
    for (int r = 0; r < 3; ++r) {
        const double *row = matrix.m + 4 * r;
        placed[r] = RowTimes(row, x, y, z) + row[3];
    }
}

void TurnVector(const PlacementMatrix &matrix, const double vector[3], double turned[3]) {
    const double x = vector[0], y = vector[1], z = vector[2];
    for (int r = 0; r < 3; ++r) turned[r] = RowTimes(matrix.m + 4 * r, x, y, z);
}
