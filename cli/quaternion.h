// Turns as unit quaternions (x, y, z, w), the form instances are written in,
// and back to the matrix a reader builds from one.
#pragma once

#include <array>

#include "cli/turn_matrix.h"

namespace tool {

using Quaternion = std::array<double, 4>;

// The unit quaternion of a proper orthonormal turn; w ≥ 0 where the turn allows.
Quaternion QuaternionOf(const Matrix3 &turn);
// The turn a unit quaternion stands for, as glTF's readers build it.
Matrix3 TurnOf(const Quaternion &q);

}  // namespace tool
