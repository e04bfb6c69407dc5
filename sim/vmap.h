// One vertex map of the simulated document: per-point values and the values
// a point holds for one polygon in particular. Elements are document indexes.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/lwhost.h"

namespace sim {

// A write that replaced an existing entry, so that a rollback can restore it.
struct VMapUndo {
    uint32_t map;
    bool perPolygon;
    uint64_t key;       // point index, or (polygon << 32 | point)
    uint32_t previous;  // slot number + 1; 0 when there was no value
};

class VMap {
public:
    VMap(LWID type, std::string name, int dim) : type_(type), name_(std::move(name)), dim_(dim) {}

    LWID type() const { return type_; }
    const std::string &name() const { return name_; }
    int dim() const { return dim_; }

    // Copies the point's value into out (dim floats); false when it has none.
    bool GetPoint(uint32_t point, float *out) const;
    bool GetPolygon(uint32_t polygon, uint32_t point, float *out) const;
    // Stores a value in a new slot; the entry it replaces, if any, is logged
    // to undo (when given) so that a rollback can put it back.
    void SetPoint(uint32_t point, const float *values, uint32_t mapIndex, std::vector<VMapUndo> *undo);
    void SetPolygon(uint32_t polygon, uint32_t point, const float *values, uint32_t mapIndex,
                    std::vector<VMapUndo> *undo);

    size_t polygonValueCount() const { return polygonSlot_.size(); }
    // Every per-polygon entry as (polygon, point), unordered.
    std::vector<std::pair<uint32_t, uint32_t>> PolygonKeys() const;

    struct Mark {
        size_t pointSlots, polygonSlots;
    };
    Mark Checkpoint() const { return {pointSlots_, polygonSlots_}; }
    // Undoes everything after the mark; `firstNewPoint` is the point count at the mark.
    void Rollback(const Mark &mark, uint32_t firstNewPoint);
    void Undo(const VMapUndo &entry);

private:
    static uint64_t PolygonKey(uint32_t polygon, uint32_t point) {
        return (uint64_t(polygon) << 32) | point;
    }
    uint32_t NewSlot(size_t &slotCount, std::vector<float> &pool, const float *values);

    LWID type_;
    std::string name_;
    int dim_;
    // Values live in append-only pools, dim floats per slot, so that a rollback
    // only truncates. An index entry is slot + 1, or 0 for "no value".
    std::vector<uint32_t> pointSlot_;
    std::vector<float> pointPool_;
    size_t pointSlots_ = 0;
    std::unordered_map<uint64_t, uint32_t> polygonSlot_;
    // Polygons that have (or had) a per-polygon value: most lookups are for
    // polygons without any, and this spares them the hash.
    std::vector<bool> polygonHasValues_;
    std::vector<float> polygonPool_;
    size_t polygonSlots_ = 0;
};

}  // namespace sim
