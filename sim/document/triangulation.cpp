#include "sim/document/triangulation.h"

#include <cmath>

#include "sim/document/geometry.h"

namespace sim {

namespace {

using Point2 = std::array<double, 2>;

double Cross(const Point2 &a, const Point2 &b, const Point2 &c) {
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

bool Same(const Point2 &a, const Point2 &b) { return a[0] == b[0] && a[1] == b[1]; }

// Inside the counter-clockwise triangle abc or on its edges.
bool InTriangle(const Point2 &p, const Point2 &a, const Point2 &b, const Point2 &c) {
    return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

}  // namespace

bool Triangulator::IsEar(uint32_t corner) const {
    const uint32_t before = previous_[corner], after = next_[corner];
    const Point2 &a = plane_[before], &b = plane_[corner], &c = plane_[after];
    if (!(Cross(a, b, c) > 0)) return false;  // reflex, flat, or not a number
    for (uint32_t k = next_[after]; k != before; k = next_[k]) {
        const Point2 &p = plane_[k];
        // A corner at the same place as one of the ear's (a polygon that
        // touches itself) does not block it.
        if (Same(p, a) || Same(p, b) || Same(p, c)) continue;
        if (InTriangle(p, a, b, c)) return false;
    }
    return true;
}

void Triangulator::Clip() {
    triangles_.clear();
    const uint32_t count = uint32_t(points_.size());
    if (count < 3) return;
    // The plane: drop the normal's largest axis, keeping the winding counter-clockwise.
    const Vec3 normal = NewellSum(count, [&](uint32_t k) -> const Vec3 & { return points_[k]; });
    int axis = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(normal[size_t(i)]) > std::fabs(normal[size_t(axis)])) axis = i;
    const size_t u = size_t((axis + 1) % 3), v = size_t((axis + 2) % 3);
    const double flip = normal[size_t(axis)] < 0 ? -1.0 : 1.0;
    plane_.resize(count);
    for (uint32_t k = 0; k < count; ++k) plane_[k] = {points_[k][u], flip * points_[k][v]};

    next_.resize(count);
    previous_.resize(count);
    for (uint32_t k = 0; k < count; ++k)
        next_[k] = k + 1 == count ? 0 : k + 1, previous_[k] = k == 0 ? count - 1 : k - 1;
    uint32_t corner = 0, left = count, sinceClip = 0;
    while (left > 3) {
        // After a whole round without an ear the polygon crosses itself or
        // is flat: clip where we stand, which still covers every corner.
        if (IsEar(corner) || sinceClip == left) {
            const uint32_t before = previous_[corner], after = next_[corner];
            triangles_.push_back({before, corner, after});
            next_[before] = after;
            previous_[after] = before;
            --left;
            sinceClip = 0;
            corner = after;
            continue;
        }
        corner = next_[corner];
        ++sinceClip;
    }
    triangles_.push_back({previous_[corner], corner, next_[corner]});
    // Each triangle from its lowest corner, its winding kept: a triangle
    // comes out as it went in.
    for (auto &t : triangles_)
        while (t[0] > t[1] || t[0] > t[2]) t = {t[1], t[2], t[0]};
}

}  // namespace sim
