// 3 × 3 matrices of the tool's own transforms (the background's shape, the
// copies' jitter): turns about the axes and about any unit axis, from the
// deterministic sines and cosines of cli/degree_trig.h, and the products
// and images they need, every sum in the order written.
#pragma once

#include <array>

namespace tool {

using Vector3 = std::array<double, 3>;

// Row by row: m[r][c].
struct Matrix3 {
    double m[3][3];
};

Matrix3 Identity3();
// diag(x, y, z).
Matrix3 Diagonal(const Vector3 &diagonal);
// a · b.
Matrix3 Product(const Matrix3 &a, const Matrix3 &b);
// a · v, each row summed from 0 in the order x, y, z.
Vector3 Times(const Matrix3 &a, const Vector3 &v);
// Every element times `factor`.
Matrix3 Scaled(const Matrix3 &a, double factor);

// Turns by `degrees` about an axis of the frame: +90 about X takes +Y to +Z,
// about Y takes +Z to +X, about Z takes +X to +Y.
Matrix3 TurnAboutX(double degrees);
Matrix3 TurnAboutY(double degrees);
Matrix3 TurnAboutZ(double degrees);
// A turn by `degrees` about the unit vector `axis`, the same way round as
// TurnAboutY is about +Y (Rodrigues' formula); `axis` along +Y gives TurnAboutY.
Matrix3 TurnAboutAxis(const Vector3 &axis, double degrees);

}  // namespace tool
