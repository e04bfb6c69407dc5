// Dividing the selection into slices and placing each slice's copies.
#include "cli/slice_plan.h"

#include <algorithm>

#include "sim/document/geometry.h"

namespace tool {

namespace {

// The selected polygons of the layer, in order, and whether each gets a copy.
struct Target {
    uint32_t polygon;
    bool copied;
};

std::vector<Target> SelectedTargets(const sim::Document &document, uint32_t fg) {
    std::vector<Target> targets;
    const sim::Layer &layer = document.layer(fg);
    for (uint32_t polygon = 0; polygon < layer.polygonCount(); ++polygon) {
        if (!layer.polygon(polygon).selected) continue;
        sim::Vec3 normal;
        targets.push_back({polygon, sim::NewellNormal(document, {fg, polygon}, normal)});
    }
    return targets;
}

}  // namespace

std::vector<Slice> PlanSlices(const sim::Document &document, uint32_t fg, uint32_t bg, size_t count) {
    const std::vector<Target> targets = SelectedTargets(document, fg);
    const size_t sliceCount = std::min(count, targets.size());
    const sim::Layer &foreground = document.layer(fg), &background = document.layer(bg);
    std::vector<Slice> slices;
    uint64_t copiesBefore = 0;
    size_t next = 0;  // the first target not yet in a slice
    for (size_t i = 0; i < sliceCount; ++i) {
        // Slice i takes targets up to the (i + 1)-th of sliceCount even shares.
        const size_t end = targets.size() * (i + 1) / sliceCount;
        Slice slice;
        slice.firstPolygon = i == 0 ? 0 : targets[next].polygon;
        slice.endPolygon = end == targets.size() ? foreground.polygonCount() : targets[end].polygon;
        slice.selected = end - next;
        for (; next < end; ++next) slice.copies += targets[next].copied ? 1 : 0;
        slice.firstPoint = foreground.pointCount() + copiesBefore * background.pointCount();
        slice.firstNewPolygon = foreground.polygonCount() + copiesBefore * background.polygonCount();
        copiesBefore += slice.copies;
        slices.push_back(slice);
    }
    return slices;
}

void SelectSlice(sim::Document &document, uint32_t fg, const Slice &slice) {
    const sim::Layer &layer = document.layer(fg);
    for (uint32_t polygon = 0; polygon < layer.polygonCount(); ++polygon)
        if (polygon < slice.firstPolygon || polygon >= slice.endPolygon) document.SetSelected(fg, polygon, false);
}

}  // namespace tool
