/*
 * Builds 3 × 3 matrices row by row and applies them to column vectors, so in Product(a, b) it is b
 * that acts first. Each turn takes its sine and cosine from a single SineCosineOfDegrees call, and
 * every function returns a new value without shared state.
 */
#include "cli/turn_matrix.h"

#include "cli/degree_trig.h"

namespace tool {

Matrix3 Identity3() { return Diagonal({1.0, 1.0, 1.0}); }

Matrix3 Diagonal(const Vector3 &diagonal) {
    // The empty braces zero all nine elements, so only the diagonal needs writing.
    Matrix3 result{};
    for (int k = 0; k < 3; ++k) result.m[k][k] = diagonal[k];
    return result;
}

Matrix3 Product(const Matrix3 &a, const Matrix3 &b) {
    Matrix3 result{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double sum = 0.0;
            // Terms are added in index order; regrouping them could change the last bits of the
            // result.
            for (int k = 0; k < 3; ++k) sum = sum + a.m[r][k] * b.m[k][c];
            result.m[r][c] = sum;
        }
    return result;
}

Vector3 Times(const Matrix3 &a, const Vector3 &v) {
    Vector3 result;
    for (int r = 0; r < 3; ++r) {
        double sum = 0.0;
        for (int k = 0; k < 3; ++k) sum = sum + a.m[r][k] * v[k];
        result[r] = sum;
    }
    return result;
}

Matrix3 Scaled(const Matrix3 &a, double factor) {
    Matrix3 result = a;
    for (auto &row : result.m)
        for (double &element : row) element = element * factor;
    return result;
}

Matrix3 TurnAboutX(double degrees) {
    const SineCosine t = SineCosineOfDegrees(degrees);
    // At +90 the middle column is (0, 0, 1), the image of +Y. Subtracting from 0.0 keeps a zero
    // sine at +0.0, where a unary minus would give -0.0.
    return {{{1.0, 0.0, 0.0}, {0.0, t.cosine, 0.0 - t.sine}, {0.0, t.sine, t.cosine}}};
}

Matrix3 TurnAboutY(double degrees) {
    const SineCosine t = SineCosineOfDegrees(degrees);
    return {{{t.cosine, 0.0, t.sine}, {0.0, 1.0, 0.0}, {0.0 - t.sine, 0.0, t.cosine}}};
}

Matrix3 TurnAboutZ(double degrees) {
    const SineCosine t = SineCosineOfDegrees(degrees);
    return {{{t.cosine, 0.0 - t.sine, 0.0}, {t.sine, t.cosine, 0.0}, {0.0, 0.0, 1.0}}};
}

// The axis is not normalised here, so its length must already be 1: (0, 0, 2) at 90 degrees would
// make the last element 0 + 1 · 2 · 2 = 4 instead of 1.
Matrix3 TurnAboutAxis(const Vector3 &axis, double degrees) {
    const SineCosine t = SineCosineOfDegrees(degrees);
    const double x = axis[0], y = axis[1], z = axis[2], rest = 1.0 - t.cosine;
    // cos·I + sin·[axis]× + (1 − cos)·axis·axisᵀ, where [axis]× v = axis × v:
    // about +X or +Y this is TurnAboutX or TurnAboutY.
    return {{{t.cosine + rest * x * x, rest * x * y - t.sine * z, rest * x * z + t.sine * y},
             {rest * y * x + t.sine * z, t.cosine + rest * y * y, rest * y * z - t.sine * x},
             {rest * z * x - t.sine * y, rest * z * y + t.sine * x, t.cosine + rest * z * z}}};
}

}  // namespace tool
