#include "picture/view.h"

#include <cmath>

#include "sim/document/geometry.h"

namespace tool {

namespace {

struct ViewWord {
    const char *word;
    ViewName view;
};
constexpr ViewWord kViewWords[] = {
    {"auto", ViewName::Auto}, {"top", ViewName::Top},   {"bottom", ViewName::Bottom}, {"front", ViewName::Front},
    {"back", ViewName::Back}, {"left", ViewName::Left}, {"right", ViewName::Right},   {"iso", ViewName::Iso},
};

// Where the selected polygons' normals cancel out to less than this share
// of their area, they face no side on the whole (a closed shape, both sides
// of a wall): the picture keeps the 3/4 view.
constexpr double kLeaningShare = 0.25;

double Length(const sim::Vec3 &v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The sum of the polygons' Newell vectors (each twice the polygon's area
// along its normal), and the sum of their lengths; only the selected ones
// unless `all`.
void SumNormals(const sim::Layer &layer, uint32_t ownPolygons, bool all, sim::Vec3 &sum, double &area) {
    sum = {0, 0, 0};
    area = 0;
    for (uint32_t polygon = 0; polygon < ownPolygons; ++polygon) {
        if (!all && !layer.polygon(polygon).selected) continue;
        const sim::Vec3 newell = sim::NewellSum(layer.cornerCount(polygon), [&](uint32_t k) -> const sim::Vec3 & {
            return layer.position(layer.corner(polygon, k));
        });
        const double length = Length(newell);
        if (!std::isfinite(length)) continue;
        for (size_t i = 0; i < 3; ++i) sum[i] += newell[i];
        area += length;
    }
}

bool AnySelected(const sim::Layer &layer, uint32_t ownPolygons) {
    for (uint32_t polygon = 0; polygon < ownPolygons; ++polygon)
        if (layer.polygon(polygon).selected) return true;
    return false;
}

// kIsoView turned about the vertical so that it sees the side `axis`
// (0: x, 2: z) of sign `sign` as kIsoView sees the front (+Z); or mirrored
// below the horizon for the underside.
sim::Vec3 ThreeQuarterViewOf(size_t axis, bool positive) {
    const double x = kIsoView[0], y = kIsoView[1], z = kIsoView[2];
    if (axis == 1) return positive ? kIsoView : sim::Vec3{x, -y, z};
    if (axis == 2) return positive ? kIsoView : sim::Vec3{-x, y, -z};
    return positive ? sim::Vec3{z, y, -x} : sim::Vec3{-z, y, x};
}

sim::Vec3 AutomaticView(const sim::Document &document, uint32_t layerIndex, uint32_t ownPolygons) {
    const sim::Layer &layer = document.layer(layerIndex);
    sim::Vec3 sum;
    double area = 0;
    SumNormals(layer, ownPolygons, !AnySelected(layer, ownPolygons), sum, area);
    if (!(area > 0) || !(Length(sum) >= kLeaningShare * area)) return kIsoView;
    // The side: the axis the sum leans along most; on a tie up before front before right.
    size_t axis = 1;
    for (size_t i : {size_t(2), size_t(0)})
        if (std::fabs(sum[i]) > std::fabs(sum[axis])) axis = i;
    return ThreeQuarterViewOf(axis, sum[axis] > 0);
}

}  // namespace

bool ViewNamed(std::string_view word, ViewName &view) {
    for (const ViewWord &row : kViewWords)
        if (word == row.word) return view = row.view, true;
    return false;
}

std::string ViewWords(std::string_view separator, std::string_view last) {
    std::string words;
    const size_t count = sizeof kViewWords / sizeof kViewWords[0];
    for (size_t k = 0; k < count; ++k)
        words += std::string(k == 0 ? "" : k + 1 == count ? last : separator) + kViewWords[k].word;
    return words;
}

sim::Vec3 TowardViewer(ViewName view, const sim::Document &document, uint32_t layer, uint32_t ownPolygons) {
    switch (view) {
    case ViewName::Top: return {0, 1, 0};
    case ViewName::Bottom: return {0, -1, 0};
    case ViewName::Front: return {0, 0, 1};
    case ViewName::Back: return {0, 0, -1};
    case ViewName::Right: return {1, 0, 0};
    case ViewName::Left: return {-1, 0, 0};
    case ViewName::Iso: return kIsoView;
    case ViewName::Auto: break;
    }
    return AutomaticView(document, layer, ownPolygons);
}

}  // namespace tool
