// The slices' additions to the foreground joined onto the run's document:
// the points and polygons each slice's host added to its copy of the
// document, in slice order, with every value its maps hold for them. Room
// for all of them is made first; then each slice fills its own place (the
// slices at once, one thread each); then the maps' values are written.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/document/document.h"

namespace tool {

// A slice's copy of the document: it had `polygonsBefore` polygons in the
// foreground (some of the run's document's) and the run's document's
// points, before its command ran.
struct SliceDocument {
    const sim::Document *document;
    uint32_t polygonsBefore;
};

// Where one slice's additions land in the run's document, and the numbers
// that document gives the slice's maps, surfaces and polygon types.
struct SlicePlace {
    uint32_t firstPoint = 0, firstPolygon = 0;
    uint64_t firstCorner = 0;
    std::vector<uint32_t> maps, surfaces;
    std::vector<uint16_t> types;
};

// Makes room at the end of layer `fg` of `into` for what every slice added
// to its `fg`, in slice order, after adding the maps, surfaces and polygon
// types `into` lacks in the order the slices made them. Throws
// std::length_error when the layer can hold no more (the caller keeps the
// counts below that) and std::bad_alloc.
std::vector<SlicePlace> PlaceSlices(sim::Document &into, uint32_t fg, const std::vector<SliceDocument> &slices);

// Fills the slice's place in `layer` (layer `fg` of the run's document) with
// its new points and polygons (tags, flags, selection kept; corners at new
// points moved to where those points land). Slices may fill at once, each
// on one thread; nothing is allocated.
void FillSlice(sim::Layer &layer, uint32_t fg, const SliceDocument &slice, uint32_t pointsBefore,
               const SlicePlace &place);

// Writes the values the slice's maps hold at its new points and polygons at
// their places in `into`, one slice after another. Throws std::length_error
// when the layer can hold no more per-polygon values.
void JoinSliceValues(sim::Document &into, uint32_t fg, const SliceDocument &slice, uint32_t pointsBefore,
                     const SlicePlace &place);

}  // namespace tool
