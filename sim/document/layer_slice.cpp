// A slice's appends and values, each into its own room.
#include "sim/document/layer_slice.h"

namespace sim {

LayerSlice::LayerSlice(Layer &layer, uint32_t index, uint32_t mapCount, uint32_t inputPoints, uint32_t firstInput,
                       uint32_t endInput, const Room &room)
    : layer_(layer),
      index_(index),
      inputPoints_(inputPoints),
      firstInput_(firstInput),
      endInput_(endInput),
      room_(room),
      nextPoint_(room.firstPoint),
      nextPolygon_(room.firstPolygon),
      nextCorner_(room.firstCorner),
      pointValuesAdded_(mapCount, 0),
      cornerValuesAdded_(mapCount, 0) {
    // The pointers are fetched once and kept, so the layer's values for these maps must exist
    // beforehand and stay in place while the slice is used.
    for (uint32_t map = 0; map < mapCount; ++map) values_.push_back(layer.ValuesInPlace(map));
}

bool LayerSlice::AppendPoint(const Vec3 &position, uint32_t &point) {
    if (nextPoint_ == room_.endPoint) return false;
    point = nextPoint_++;
    layer_.FillPoint(point, position);
    return true;
}

bool LayerSlice::AppendPolygon(const uint32_t *points, uint32_t count, uint32_t surface, LWID type,
                               const PolygonRecord *templatePolygon, uint32_t &polygon) {
    // The cursor never passes endCorner, so the unsigned subtraction cannot wrap. A full room
    // returns false without setting mismatched_, which lets the caller tell the two refusals
    // apart.
    if (nextPolygon_ == room_.endPolygon || room_.endCorner - nextCorner_ < count) return false;
    if (!Foreseen(nextPolygon_, points, count, surface, type, templatePolygon)) {
        mismatched_ = true;
        return false;
    }
    // Nothing is written to the layer: the repeated polygon is already there, and moving the
    // cursors makes it visible to SeesPolygon and open to WriteCornerValue.
    polygon = nextPolygon_++;
    nextCorner_ += count;
    return true;
}

bool LayerSlice::Foreseen(uint32_t polygon, const uint32_t *points, uint32_t count, uint32_t surface, LWID type,
                          const PolygonRecord *templatePolygon) const {
    const PolygonRecord record = layer_.polygon(polygon);
    if (!layer_.IsRepeated(polygon) || layer_.cornerCount(polygon) != count || record.surface != surface ||
        layer_.typeAt(record.typeIndex) != type || record.tags != (templatePolygon ? templatePolygon->tags : 0) ||
        record.flags != (templatePolygon ? templatePolygon->flags : 0))
        return false;
    // Corners must match in order as well: a polygon foreseen as 4, 5, 6 is refused when asked for
    // as 5, 6, 4.
    for (uint32_t k = 0; k < count; ++k)
        if (layer_.corner(polygon, k) != points[k]) return false;
    return true;
}

bool LayerSlice::WritePointValue(uint32_t map, uint32_t point, const float *values) {
    bool added = false;
    // The upper bound is the cursor, not the room's end, so a point takes values only after
    // AppendPoint has handed it out.
    if (point < room_.firstPoint || point >= nextPoint_ || map >= values_.size() || !values_[map] ||
        !values_[map]->points.SetPrepared(point, values, added))
        return false;
    // Counted in the slice, so that slices on different threads do not change one shared count.
    pointValuesAdded_[map] += added;
    return true;
}

bool LayerSlice::WriteCornerValue(uint32_t map, uint32_t polygon, uint32_t k, const float *values) {
    // HasRun is tested before Slot is asked for the corner's place, as Rollback does too.
    if (polygon < room_.firstPolygon || polygon >= nextPolygon_ || map >= values_.size() || !values_[map] ||
        !values_[map]->corners.HasRun(polygon))
        return false;
    CornerValues &corners = values_[map]->corners;
    bool added = false;
    if (!corners.pool().SetPrepared(corners.Slot(polygon, k), values, added)) return false;
    cornerValuesAdded_[map] += added;
    return true;
}

// Clears values up to the old cursors before moving them back, since the cursors are the only
// record of what was added. With a mark at point 100 and the cursor at 103, points 100 to 102 are
// cleared. Positions stay until AppendPoint overwrites them, and mismatched_ stays set.
void LayerSlice::Rollback(const Mark &mark) {
    bool cleared = false;
    for (uint32_t map = 0; map < values_.size(); ++map) {
        LayerValues *values = values_[map];
        if (!values) continue;
        for (uint32_t point = mark.points; point < nextPoint_; ++point)
            if (values->points.ClearPrepared(point, cleared) && cleared) --pointValuesAdded_[map];
        for (uint32_t polygon = mark.polygons; polygon < nextPolygon_; ++polygon) {
            if (!values->corners.HasRun(polygon)) continue;
            for (uint32_t k = 0; k < layer_.cornerCount(polygon); ++k)
                if (values->corners.pool().ClearPrepared(values->corners.Slot(polygon, k), cleared) && cleared)
                    --cornerValuesAdded_[map];
        }
    }
    nextPoint_ = mark.points;
    nextPolygon_ = mark.polygons;
    nextCorner_ = mark.corners;
}

}  // namespace sim
