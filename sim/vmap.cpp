/*
 * Stores the values of one vertex map in two append-only pools, one for points and one for corners
 * of polygons. Entries hold slot numbers counted from 1, with 0 for no value. A write always takes
 * a new slot and leaves the old values in place, so an edit is reversed by restoring old slot
 * numbers with Undo and then cutting the pools back with Rollback.
 */
#include "sim/vmap.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {
void CopyValues(float *out, const float *pool, uint32_t slot, int dim) {
    // A null out skips the copy, so the getters can be used just to ask whether a value exists.
    if (dim > 0 && out) std::memcpy(out, pool + size_t(slot) * size_t(dim), sizeof(float) * size_t(dim));
}
}  // namespace

bool VMap::GetPoint(uint32_t point, float *out) const {
    if (point >= pointSlot_.size() || pointSlot_[point] == 0) return false;
    CopyValues(out, pointPool_.data(), pointSlot_[point] - 1, dim_);
    return true;
}

bool VMap::GetPolygon(uint32_t polygon, uint32_t point, float *out) const {
    // The flag saves a map lookup for polygons that never had a value. Undo and Rollback do not
    // clear it, so a set flag only means that the lookup below must decide.
    if (polygon >= polygonHasValues_.size() || !polygonHasValues_[polygon]) return false;
    auto it = polygonSlot_.find(PolygonKey(polygon, point));
    if (it == polygonSlot_.end()) return false;
    CopyValues(out, polygonPool_.data(), it->second - 1, dim_);
    return true;
}

uint32_t VMap::NewSlot(size_t &slotCount, std::vector<float> &pool, const float *values) {
    // With dimension 2, the third call returns slot 3, whose floats sit at indexes 4 and 5. With
    // dimension 0 the pool stays empty but the slot still counts, so the entry is marked as
    // present.
    if (dim_ > 0) pool.insert(pool.end(), values, values + dim_);
    return uint32_t(++slotCount);
}

void VMap::SetPoint(uint32_t point, const float *values, uint32_t mapIndex, std::vector<VMapUndo> *undo) {
    if (point >= pointSlot_.size()) pointSlot_.resize(size_t(point) + 1, 0);
    // Only replaced entries are logged. A first write needs no record, because Rollback drops it
    // by its slot number.
    if (undo && pointSlot_[point] != 0) undo->push_back({mapIndex, false, point, pointSlot_[point]});
    pointSlot_[point] = NewSlot(pointSlots_, pointPool_, values);
}

void VMap::SetPolygon(uint32_t polygon, uint32_t point, const float *values, uint32_t mapIndex,
                      std::vector<VMapUndo> *undo) {
    uint64_t key = PolygonKey(polygon, point);
    if (polygon >= polygonHasValues_.size()) polygonHasValues_.resize(size_t(polygon) + 1, false);
    polygonHasValues_[polygon] = true;
    uint32_t &slot = polygonSlot_[key];
    if (undo && slot != 0) undo->push_back({mapIndex, true, key, slot});
    slot = NewSlot(polygonSlots_, polygonPool_, values);
}

std::vector<std::pair<uint32_t, uint32_t>> VMap::PolygonKeys() const {
    std::vector<std::pair<uint32_t, uint32_t>> keys;
    keys.reserve(polygonSlot_.size());
    // The upper 32 bits of the key are the polygon and the lower 32 the point.
    for (const auto &entry : polygonSlot_) keys.emplace_back(uint32_t(entry.first >> 32), uint32_t(entry.first));
    return keys;
}

// Entries must be replayed newest first. If one point went from slot 3 to 7 to 9, the log holds 3
// and then 7, and only the reverse order ends at 3.
void VMap::Undo(const VMapUndo &entry) {
    if (entry.perPolygon) {
        if (entry.previous == 0) polygonSlot_.erase(entry.key);
        else polygonSlot_[entry.key] = entry.previous;
    } else if (entry.key < pointSlot_.size()) {
        pointSlot_[entry.key] = entry.previous;
    }
}

void VMap::Rollback(const Mark &mark, uint32_t firstNewPoint) {
    // The undo log has already restored the entries that the edit replaced;
    // what is left to drop is every entry that points at a slot made after
    // the mark, and the entries of points that the edit added.
    if (pointSlot_.size() > firstNewPoint) pointSlot_.resize(firstNewPoint);
    // Slots count from 1, so the marked count is itself the last slot to keep: with a mark of 5,
    // slot 5 stays and slot 6 is cleared.
    for (uint32_t &slot : pointSlot_)
        if (slot > mark.pointSlots) slot = 0;
    std::erase_if(polygonSlot_, [&](const auto &entry) { return entry.second > mark.polygonSlots; });
    size_t width = size_t(dim_ > 0 ? dim_ : 0);
    pointSlots_ = mark.pointSlots;
    pointPool_.resize(mark.pointSlots * width);
    polygonSlots_ = mark.polygonSlots;
    polygonPool_.resize(mark.polygonSlots * width);
}

}  // namespace sim
