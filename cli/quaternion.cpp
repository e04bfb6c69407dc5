/*
 * Converts a turn between its 3×3 matrix and a unit quaternion stored as x, y, z, w. QuaternionOf
 * reads the components off the matrix's sums and differences, then fixes sign and length; TurnOf
 * rebuilds the matrix and relies on that unit length.
 */
#include "cli/quaternion.h"

#include <cmath>

namespace tool {

Quaternion QuaternionOf(const Matrix3 &turn) {
    const auto &m = turn.m;
    // Shepperd's choice: the largest of w, x, y, z found first, so that no
    // division is by a small number.
    const double trace = m[0][0] + m[1][1] + m[2][2];
    Quaternion q;
    if (trace >= m[0][0] && trace >= m[1][1] && trace >= m[2][2]) {
        // For a unit quaternion 1 + trace is 4w² and m[2][1] - m[1][2] is 4xw, so multiplying by
        // 0.25 / w leaves x. The identity has trace 3, giving w = 1 and x = y = z = 0.
        const double w = std::sqrt(1.0 + trace) * 0.5, f = 0.25 / w;
        q = {(m[2][1] - m[1][2]) * f, (m[0][2] - m[2][0]) * f, (m[1][0] - m[0][1]) * f, w};
    } else if (m[0][0] >= m[1][1] && m[0][0] >= m[2][2]) {
        const double x = std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]) * 0.5, f = 0.25 / x;
        q = {x, (m[0][1] + m[1][0]) * f, (m[0][2] + m[2][0]) * f, (m[2][1] - m[1][2]) * f};
    } else if (m[1][1] >= m[2][2]) {
        const double y = std::sqrt(1.0 - m[0][0] + m[1][1] - m[2][2]) * 0.5, f = 0.25 / y;
        q = {(m[0][1] + m[1][0]) * f, y, (m[1][2] + m[2][1]) * f, (m[0][2] - m[2][0]) * f};
    } else {
        const double z = std::sqrt(1.0 - m[0][0] - m[1][1] + m[2][2]) * 0.5, f = 0.25 / z;
        q = {(m[0][2] + m[2][0]) * f, (m[1][2] + m[2][1]) * f, z, (m[1][0] - m[0][1]) * f};
    }
    // Subtracting from 0.0 keeps a zero component from becoming -0.
    if (q[3] < 0) q = {0.0 - q[0], 0.0 - q[1], 0.0 - q[2], 0.0 - q[3]};
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (double &c : q) c = c / length;
    return q;
}

Matrix3 TurnOf(const Quaternion &q) {
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    return {{{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
             {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
             {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}}};
}

}  // namespace tool
