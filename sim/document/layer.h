// One layer of the simulated document: its points, its polygons and their
// corners, each kept in its own append-only array, and the values every
// vertex map holds for them. Points and polygons are numbered within the
// layer from 0, in the order they were added; a polygon's corners name
// points of its own layer. The layer may end in repeated copies of one
// pattern of polygons (MakeRepeatedRoom), each copy over points of its own:
// those polygons and their corners are not stored but worked out from the
// pattern, so a layer of many copies holds their points alone.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "host/lwhost.h"
#include "sim/document/chunked_array.h"
#include "sim/document/corner_values.h"
#include "sim/document/value_column.h"

namespace sim {

using Vec3 = std::array<double, 3>;

enum class LayerRole { None, Foreground, Background };

// A polygon's corners run from its first corner to the next polygon's (the
// layer's corners are appended polygon by polygon), and its type is one of
// the few the layer holds: 16 bytes a polygon.
struct PolygonRecord {
    uint32_t firstCorner;  // index into the layer's corners
    uint32_t surface;      // index into the document's surface names
    uint32_t tags;         // index into the document's tag sets; 0 is the empty set
    uint16_t typeIndex;    // into the layer's polygon types
    uint8_t flags;         // the file's polygon flag bits, kept as they came
    bool selected;
};
static_assert(sizeof(PolygonRecord) == 16);

// The polygons one copy adds, as every copy of a repeated room adds them:
// their records (firstCorner counted from the copy's first corner, not
// selected), their corners (points counted from the copy's first point) and
// how many points each copy adds. The corners name points of the copy alone.
struct RepeatPattern {
    std::vector<PolygonRecord> polygons;
    std::vector<uint32_t> corners;
    uint32_t points = 0;
};

// The values of one map in one layer: per point, and per polygon corner.
struct LayerValues {
    explicit LayerValues(int dim) : points(dim), corners(dim) {}
    ValueColumn points;
    CornerValues corners;
};

class Layer {
public:
    Layer(LayerRole role, int number) : role(role), number(number) {}

    LayerRole role;
    int number;  // the LAYR number

    // ---- Points -----------------------------------------------------------
    uint32_t pointCount() const { return uint32_t(positions_.size()); }
    const Vec3 &position(uint32_t point) const { return positions_[point]; }
    uint32_t AddPoint(const Vec3 &position) {
        positions_.push_back(position);
        return uint32_t(positions_.size() - 1);
    }
    void MovePoint(uint32_t point, const Vec3 &position) { positions_[point] = position; }

    // ---- Polygons ---------------------------------------------------------
    uint32_t polygonCount() const { return uint32_t(polygons_.size() + repeatedPolygons()); }
    // The polygon's record, its firstCorner an index into the layer's corners.
    PolygonRecord polygon(uint32_t polygon) const {
        return polygon < polygons_.size() ? polygons_[polygon] : RepeatOf(polygon).record;
    }
    // The record for changing in place. A repeated polygon is stored first
    // (every repeated polygon is, as StoreRepeats does).
    PolygonRecord &EditPolygon(uint32_t polygon) {
        if (polygon >= polygons_.size()) StoreRepeats();
        return polygons_[polygon];
    }
    uint32_t cornerCount(uint32_t polygon) const {
        if (polygon >= polygons_.size()) return RepeatOf(polygon).cornerCount;
        const uint64_t end = polygon + 1 < polygons_.size() ? polygons_[polygon + 1].firstCorner : corners_.size();
        return uint32_t(end - polygons_[polygon].firstCorner);
    }
    LWID type(uint32_t polygon) const { return types_[this->polygon(polygon).typeIndex]; }
    // The point at corner k of the polygon.
    uint32_t corner(uint32_t polygon, uint32_t k) const {
        if (polygon < polygons_.size()) return corners_[size_t(polygons_[polygon].firstCorner) + k];
        const Repeat at = RepeatOf(polygon);
        return at.firstPoint + at.corners[k];
    }
    std::vector<uint32_t> CornerList(uint32_t polygon) const;
    // The first corner of the polygon at that point (an index into the
    // layer's corners), or -1.
    int64_t CornerOf(uint32_t polygon, uint32_t point) const;
    // Appends a polygon whose corners the caller has checked; false when the
    // layer holds as many polygon types as it can and this is another.
    bool AddPolygon(const uint32_t *points, uint32_t count, uint32_t surface, LWID type, uint32_t &polygon);
    uint64_t totalCorners() const { return corners_.size() + uint64_t(repeatCopies_) * repeatedCornersPerCopy(); }

    // The polygon types the layer holds, by PolygonRecord::typeIndex.
    uint16_t typeCount() const { return uint16_t(types_.size()); }
    LWID typeAt(uint16_t typeIndex) const { return types_[typeIndex]; }
    // The type's index, made if the layer has none; false when it holds as many types as it can.
    bool TypeIndex(LWID type, uint16_t &typeIndex);
    // The type's index; false when the layer has none (nothing is made).
    bool FindTypeIndex(LWID type, uint16_t &typeIndex) const {
        const auto found = typeIndexes_.find(type);
        if (found == typeIndexes_.end()) return false;
        typeIndex = found->second;
        return true;
    }

    // ---- Room filled afterwards -----------------------------------------------
    // Where a room begins: its first point, polygon and corner.
    struct Room {
        uint32_t firstPoint, firstPolygon;
        uint64_t firstCorner;
    };
    // Appends `copies` copies of the pattern: each copy's points (their
    // positions not yet set, filled by FillPoint) and polygons, the pattern's
    // with their corners on the copy's points, which are never stored. Its
    // typeIndexes are the layer's. The layer holds one repeated room, after
    // its stored polygons: a second one, or a polygon added after it, has the
    // first stored beforehand. The caller keeps the totals within the layer's.
    Room MakeRepeatedRoom(std::shared_ptr<const RepeatPattern> pattern, uint32_t copies);
    // Sets a room's point (from several threads at once, each point by one).
    void FillPoint(uint32_t point, const Vec3 &position) { positions_[point] = position; }
    // Whether the polygon is one of a repeated room's, worked out and not stored.
    bool IsRepeated(uint32_t polygon) const { return polygon >= polygons_.size() && polygon < polygonCount(); }

    // ---- Vertex-map values --------------------------------------------------
    // The values of map `map`, or null when this layer has none of it.
    const LayerValues *values(uint32_t map) const { return map < values_.size() ? values_[map].get() : nullptr; }
    LayerValues &ValuesForWriting(uint32_t map, int dim);
    // The values of map `map` for writing in place, or null when the layer has
    // none of it: unlike ValuesForWriting it makes nothing, so that writers on
    // several threads may call it at once.
    LayerValues *ValuesInPlace(uint32_t map) { return map < values_.size() ? values_[map].get() : nullptr; }
    // Forgets the layer's values of one map.
    void DropValues(uint32_t map) {
        if (map < values_.size()) values_[map].reset();
    }
    // Forgets the values of maps from `firstMap` on.
    void DropMapsFrom(uint32_t firstMap) {
        if (values_.size() > firstMap) values_.resize(firstMap);
    }

    // ---- Edits --------------------------------------------------------------
    struct Mark {
        uint32_t points, polygons;
        uint64_t corners;
    };
    Mark Checkpoint() const { return {pointCount(), polygonCount(), totalCorners()}; }
    // Drops every element added since the mark, with its values.
    void Rollback(const Mark &mark);

private:
    // A repeated polygon as its copy holds it: its record (firstCorner an
    // index into the layer's corners), its corners in the pattern (points
    // counted from the copy's first point) and that first point.
    struct Repeat {
        PolygonRecord record;
        const uint32_t *corners;
        uint32_t cornerCount, firstPoint;
    };
    uint64_t repeatedPolygons() const { return repeat_ ? uint64_t(repeatCopies_) * repeat_->polygons.size() : 0; }
    uint32_t repeatedCornersPerCopy() const { return repeat_ ? uint32_t(repeat_->corners.size()) : 0; }
    Repeat RepeatOf(uint32_t polygon) const;
    // Stores every repeated polygon and its corners, as AddPolygon would have; the layer then repeats nothing.
    void StoreRepeats();

    ChunkedArray<Vec3> positions_;
    ChunkedArray<PolygonRecord> polygons_;
    ChunkedArray<uint32_t, 16> corners_;
    std::vector<LWID> types_;  // by PolygonRecord::typeIndex
    std::unordered_map<LWID, uint16_t> typeIndexes_;
    std::vector<std::unique_ptr<LayerValues>> values_;  // by map index
    // The repeated room, when there is one: its polygons follow the stored
    // ones, its corners the stored corners, and copy c's points begin at
    // repeatFirstPoint_ + c * repeat_->points.
    std::shared_ptr<const RepeatPattern> repeat_;
    uint32_t repeatCopies_ = 0, repeatFirstPoint_ = 0;
};

inline Layer::Repeat Layer::RepeatOf(uint32_t polygon) const {
    const RepeatPattern &pattern = *repeat_;
    const uint32_t perCopy = uint32_t(pattern.polygons.size());
    const uint32_t offset = polygon - uint32_t(polygons_.size()), copy = offset / perCopy;
    const uint32_t inPattern = offset - copy * perCopy;
    Repeat at{pattern.polygons[inPattern], pattern.corners.data() + pattern.polygons[inPattern].firstCorner, 0,
              repeatFirstPoint_ + copy * pattern.points};
    const uint32_t end = inPattern + 1 < perCopy ? pattern.polygons[inPattern + 1].firstCorner
                                                 : uint32_t(pattern.corners.size());
    at.cornerCount = end - at.record.firstCorner;
    at.record.firstCorner += uint32_t(corners_.size()) + copy * uint32_t(pattern.corners.size());
    return at;
}

}  // namespace sim
