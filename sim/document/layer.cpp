/*
 * Stores a layer's polygons and finds, appends and drops them, where the last ones may exist only
 * as a pattern and a number of copies. Reads work such polygons out through RepeatOf. Appending a
 * polygon or making another room first turns the copies into stored records with StoreRepeats,
 * because repeated polygons are numbered after the stored ones and must keep their numbers. Points
 * are always stored, and Rollback cuts the points, polygons, corners and map values back to one
 * mark.
 */
#include "sim/document/layer.h"

namespace sim {

std::vector<uint32_t> Layer::CornerList(uint32_t polygon) const {
    std::vector<uint32_t> points(cornerCount(polygon));
    for (uint32_t k = 0; k < points.size(); ++k) points[k] = corner(polygon, k);
    return points;
}

// The result counts from the layer's first corner, not the polygon's: a polygon whose firstCorner
// is 20 with the point at k = 2 gives 22. A point the polygon names twice gives the lower k.
int64_t Layer::CornerOf(uint32_t polygon, uint32_t point) const {
    if (polygon >= polygons_.size()) {
        const Repeat at = RepeatOf(polygon);
        for (uint32_t k = 0; k < at.cornerCount; ++k)
            if (at.firstPoint + at.corners[k] == point) return int64_t(at.record.firstCorner) + k;
        return -1;
    }
    const PolygonRecord &record = polygons_[polygon];
    const uint32_t count = cornerCount(polygon);
    // When Run gives no pointer to the corners as one array, the loop further down looks each one
    // up by its index.
    if (const uint32_t *run = corners_.Run(record.firstCorner, count)) {
        for (uint32_t k = 0; k < count; ++k)
            if (run[k] == point) return int64_t(record.firstCorner) + k;
        return -1;
    }
    for (uint32_t k = 0; k < count; ++k)
        if (corners_[size_t(record.firstCorner) + k] == point) return int64_t(record.firstCorner) + k;
    return -1;
}

bool Layer::AddPolygon(const uint32_t *points, uint32_t count, uint32_t surface, LWID type, uint32_t &polygon) {
    // Must come before the push: a record added while copies are pending would take the number of
    // the first repeated polygon and shift all of them by one.
    StoreRepeats();
    // Polygons mostly come in runs of one type: the last one's index is tried first.
    uint16_t typeIndex = 0;
    if (!polygons_.empty() && types_[polygons_[polygons_.size() - 1].typeIndex] == type) {
        typeIndex = polygons_[polygons_.size() - 1].typeIndex;
    } else if (auto found = typeIndexes_.find(type); found != typeIndexes_.end()) {
        typeIndex = found->second;
    } else {
        // Indexes are 16 bits wide, so the last type that fits gets 65535; refusing here leaves
        // polygons and corners as they were.
        if (types_.size() > UINT16_MAX) return false;
        typeIndex = uint16_t(types_.size());
        types_.push_back(type);
        typeIndexes_.emplace(type, typeIndex);
    }
    const size_t first = corners_.Grow(count);
    for (uint32_t k = 0; k < count; ++k) corners_[first + k] = points[k];
    polygons_.push_back({uint32_t(first), surface, 0, typeIndex, 0, false});
    polygon = uint32_t(polygons_.size() - 1);
    return true;
}

bool Layer::TypeIndex(LWID type, uint16_t &typeIndex) {
    if (auto found = typeIndexes_.find(type); found != typeIndexes_.end()) {
        typeIndex = found->second;
        return true;
    }
    if (types_.size() > UINT16_MAX) return false;
    typeIndex = uint16_t(types_.size());
    types_.push_back(type);
    typeIndexes_.emplace(type, typeIndex);
    return true;
}

Layer::Room Layer::MakeRepeatedRoom(std::shared_ptr<const RepeatPattern> pattern, uint32_t copies) {
    StoreRepeats();
    // Taken after StoreRepeats and before the new pattern is set, so the polygon and corner
    // numbers are the ends of the stored arrays. Only the points grow: 3 copies of a 4-point
    // pattern add 12.
    const Room room{uint32_t(positions_.Grow(size_t(copies) * pattern->points)), polygonCount(), totalCorners()};
    // An empty room sets no pattern, so RepeatOf and Rollback can divide by the pattern's polygon
    // count without meeting zero.
    if (copies > 0 && !pattern->polygons.empty()) {
        repeat_ = std::move(pattern);
        repeatCopies_ = copies;
        repeatFirstPoint_ = room.firstPoint;
    }
    return room;
}

void Layer::StoreRepeats() {
    if (!repeat_) return;
    // The pattern is held here and the layer's repeat state cleared before the arrays grow, or
    // polygonCount and totalCorners would count the copies twice.
    const std::shared_ptr<const RepeatPattern> pattern = std::move(repeat_);
    const uint32_t copies = repeatCopies_, firstPoint = repeatFirstPoint_;
    repeat_.reset();
    repeatCopies_ = 0;
    const size_t firstPolygon = polygons_.Grow(size_t(copies) * pattern->polygons.size());
    const size_t firstCorner = corners_.Grow(size_t(copies) * pattern->corners.size());
    for (uint32_t copy = 0; copy < copies; ++copy) {
        const size_t polygons = firstPolygon + size_t(copy) * pattern->polygons.size();
        const size_t corners = firstCorner + size_t(copy) * pattern->corners.size();
        for (size_t i = 0; i < pattern->polygons.size(); ++i) {
            PolygonRecord record = pattern->polygons[i];
            // Pattern corners count from their copy's start. With 10 corners stored and 6 per
            // copy, copy 2 starts at 22, so a record at 3 lands at 25.
            record.firstCorner += uint32_t(corners);
            polygons_[polygons + i] = record;
        }
        const uint32_t points = firstPoint + copy * pattern->points;
        for (size_t k = 0; k < pattern->corners.size(); ++k) corners_[corners + k] = points + pattern->corners[k];
    }
}

// `dim` matters only when the values are first made. Lower maps the layer has no values for stay
// null.
LayerValues &Layer::ValuesForWriting(uint32_t map, int dim) {
    if (map >= values_.size()) values_.resize(size_t(map) + 1);
    if (!values_[map]) values_[map] = std::make_unique<LayerValues>(dim);
    return *values_[map];
}

void Layer::Rollback(const Mark &mark) {
    if (repeat_) {
        // Whole copies are dropped from the count; a mark inside a copy, or
        // one that drops points the kept copies' corners name, has the copies
        // stored first.
        const uint64_t stored = polygons_.size(), perCopy = repeat_->polygons.size();
        // The mark lies before or at the first repeated polygon, so no copy survives and nothing
        // needs storing.
        if (mark.polygons <= stored) {
            repeat_.reset();
            repeatCopies_ = 0;
        } else if (const uint64_t copies = (mark.polygons - stored) / perCopy;
                   (mark.polygons - stored) % perCopy == 0 && copies <= repeatCopies_ &&
                   mark.corners == corners_.size() + copies * repeat_->corners.size() &&
                   mark.points >= repeatFirstPoint_ + copies * repeat_->points) {
            // With 10 polygons stored and 4 per copy, a mark at 18 keeps 2 copies; one at 19 falls
            // inside a copy and stores them instead.
            repeatCopies_ = uint32_t(copies);
        } else {
            StoreRepeats();
        }
    }
    positions_.Truncate(mark.points);
    polygons_.Truncate(mark.polygons);
    corners_.Truncate(size_t(mark.corners));
    // Values are kept by element number, so any left past the mark would pass to the next element
    // given that number.
    for (auto &values : values_) {
        if (!values) continue;
        values->points.ClearFrom(mark.points);
        values->corners.DropRunsFrom(mark.polygons);
    }
}

}  // namespace sim
