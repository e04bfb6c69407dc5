/*
 * Feeds a polygon's corner positions from its layer to NewellSum and scales the sum to length 1.
 */
#include "sim/document/geometry.h"

namespace sim {

bool NewellNormal(const Document &document, ElementRef polygon, Vec3 &normal) {
    const Layer &layer = document.layer(polygon.layer);
    const uint32_t count = layer.cornerCount(polygon.index);
    if (count < 3) return false;
    const Vec3 sum =
        NewellSum(count, [&](uint32_t k) -> const Vec3 & { return layer.position(layer.corner(polygon.index, k)); });
    const double length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    // Negated so that a NaN length fails too; `normal` is written only when the result is true.
    if (!(length > 0.0) || !std::isfinite(length)) return false;
    normal = {sum[0] / length, sum[1] / length, sum[2] / length};
    return true;
}

}  // namespace sim
