// One slice of a layer that several hosts edit at once: the layer's input
// polygons the slice sees (its points are all the inputs'), and the room made
// for its additions beforehand (Layer::MakeRepeatedRoom: its polygons are
// foreseen, the copies of one pattern; the maps' chunks and per-polygon runs
// made ready too) with a cursor through it. Its point appends and value
// writes touch only elements of its own room, and its polygon appends only
// check that the polygon is the one the room foresaw there, so that the
// slices of one layer may be filled on several threads at once, each by one.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/document/layer.h"

namespace sim {

class LayerSlice {
public:
    // Where a room lies in the layer: its first and end point, polygon and corner.
    struct Room {
        uint32_t firstPoint = 0, endPoint = 0, firstPolygon = 0, endPolygon = 0;
        uint64_t firstCorner = 0, endCorner = 0;
    };
    // A slice of `layer` (layer `index` of its document, which has `mapCount`
    // maps), whose first `inputPoints` points are the inputs; it sees the input
    // polygons [firstInput, endInput) and adds into `room`, whose polygons
    // are repeated ones. Made ready before: the maps' values the room is to
    // take (the layer's LayerValues, the chunks of its points' and runs'
    // values, the runs of its polygons).
    LayerSlice(Layer &layer, uint32_t index, uint32_t mapCount, uint32_t inputPoints, uint32_t firstInput,
               uint32_t endInput, const Room &room);

    uint32_t layerIndex() const { return index_; }
    // Whether the slice sees the layer's element: an input it sees, or one it has added.
    bool SeesPoint(uint32_t point) const {
        return point < inputPoints_ || (point >= room_.firstPoint && point < nextPoint_);
    }
    bool SeesPolygon(uint32_t polygon) const {
        return (polygon >= firstInput_ && polygon < endInput_) ||
               (polygon >= room_.firstPolygon && polygon < nextPolygon_);
    }
    // The runs of elements a scan of the layer visits, in order, as [first, first + count).
    struct Run {
        uint32_t first, count;
    };
    std::array<Run, 2> PointRuns() const {
        return {Run{0, inputPoints_}, Run{room_.firstPoint, nextPoint_ - room_.firstPoint}};
    }
    std::array<Run, 2> PolygonRuns() const {
        return {Run{firstInput_, endInput_ - firstInput_}, Run{room_.firstPolygon, nextPolygon_ - room_.firstPolygon}};
    }

    // Appends at the cursor; false when the room is full, or the type is not
    // yet one of the layer's (the types are made beforehand).
    bool AppendPoint(const Vec3 &position, uint32_t &point);
    // Takes the room's next polygon, when it is the one asked for: these
    // corners, surface and type, with the tags and flags of the template (or
    // none without one). False when the room is full, and when the polygon
    // is another than the room foresaw (then mismatched() says so).
    bool AppendPolygon(const uint32_t *points, uint32_t count, uint32_t surface, LWID type,
                       const PolygonRecord *templatePolygon, uint32_t &polygon);
    // Whether a polygon was asked for that the room did not foresee: what the
    // slice made then is not what its room holds.
    bool mismatched() const { return mismatched_; }
    // Writes the value of an element the slice added; false for any other
    // element, and when no place was made ready for it (no chunk, or the
    // polygon has no run in the map).
    bool WritePointValue(uint32_t map, uint32_t point, const float *values);
    bool WriteCornerValue(uint32_t map, uint32_t polygon, uint32_t k, const float *values);

    struct Mark {
        uint32_t points, polygons;
        uint64_t corners;
    };
    Mark Checkpoint() const { return {nextPoint_, nextPolygon_, nextCorner_}; }
    // Takes back what the slice added since the mark: the cursor and the values written past it.
    void Rollback(const Mark &mark);
    // Whether the slice has filled its room exactly.
    bool full() const {
        return nextPoint_ == room_.endPoint && nextPolygon_ == room_.endPolygon && nextCorner_ == room_.endCorner;
    }
    // How many values the slice's writes gave map `map`'s points and corners,
    // for the columns' counts (ValueColumn::AddToCount) once every slice is done.
    int64_t PointValuesAdded(uint32_t map) const { return pointValuesAdded_[map]; }
    int64_t CornerValuesAdded(uint32_t map) const { return cornerValuesAdded_[map]; }

private:
    bool Foreseen(uint32_t polygon, const uint32_t *points, uint32_t count, uint32_t surface, LWID type,
                  const PolygonRecord *templatePolygon) const;

    Layer &layer_;
    uint32_t index_, inputPoints_, firstInput_, endInput_;
    Room room_;
    uint32_t nextPoint_, nextPolygon_;
    uint64_t nextCorner_;
    bool mismatched_ = false;
    std::vector<LayerValues *> values_;  // by map; null where the layer has none
    std::vector<int64_t> pointValuesAdded_, cornerValuesAdded_;
};

}  // namespace sim
