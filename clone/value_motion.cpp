#include "clone/value_motion.h"

ValueMotion MotionOf(LWID type, int32_t dim) {
    if (dim != 3) return ValueMotion::Kept;
    if (type == LWVMAP_NORM || type == LWVMAP_MORF) return ValueMotion::Turned;
    if (type == LWVMAP_SPOT) return ValueMotion::Placed;
    return ValueMotion::Kept;
}

void MoveValue(const PlacementMatrix &matrix, ValueMotion motion, float *value) {
    if (motion == ValueMotion::Kept) return;
    const double read[3] = {double(value[0]), double(value[1]), double(value[2])};
    double moved[3];
    if (motion == ValueMotion::Turned) TurnVector(matrix, read, moved);
    else TransformPoint(matrix, read, moved);
    // Beyond the range of a float a component rounds to an infinity, as IEEE
    // conversion does; the host is handed what the arithmetic gives.
    for (int k = 0; k < 3; ++k) value[k] = float(moved[k]);
}
