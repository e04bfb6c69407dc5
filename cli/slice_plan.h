// The selection divided into slices for a run of the command over several
// hosts at once: which foreground polygons each slice selects, and where its
// copies land in the foreground layer. Every selected polygon with a normal
// gets one copy, in the order of the layer's polygons, and every copy adds
// the whole background (its unused points too); so a slice's first new
// point and polygon are known before any slice runs, and slices laid end to
// end in order give the layer one run over the whole selection gives it.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/document/document.h"

namespace tool {

struct Slice {
    uint32_t firstPolygon = 0, endPolygon = 0;     // the foreground polygons [first, end) it may select
    uint64_t selected = 0;                         // the selected polygons among them
    uint64_t copies = 0;                           // those with a normal: one copy each
    uint64_t firstPoint = 0, firstNewPolygon = 0;  // where its first copy's points and polygons land
};

// At most `count` slices of the selected polygons of `fg`, in layer order,
// each with at least one selected polygon and their selected counts as even
// as they can be; the copies add `bg`'s points and polygons. Empty when
// nothing is selected (the command then refuses, as a single run would).
std::vector<Slice> PlanSlices(const sim::Document &document, uint32_t fg, uint32_t bg, size_t count);

// Leaves selected only the polygons of `fg` that the slice selects (the
// layer's selection outside [firstPolygon, endPolygon) is cleared).
void SelectSlice(sim::Document &document, uint32_t fg, const Slice &slice);

}  // namespace tool
