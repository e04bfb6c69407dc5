// The values one vertex map holds for polygons in particular, in one layer.
// A polygon that holds any gets a run of slots, one per corner, so that its
// value for corner k sits at run + k; polygons without any cost four bytes.
// Slots come from an append-only pool, so that an edit can be undone by
// cutting the pool back.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sim/document/value_column.h"

namespace sim {

class CornerValues {
public:
    explicit CornerValues(int dim) : pool_(dim) {}

    // How many corners hold a value.
    size_t count() const { return pool_.count(); }

    // The value of the polygon's k-th corner, in place, or null.
    const float *Find(uint32_t polygon, uint32_t k) const {
        const uint32_t run = Run(polygon);
        return run == 0 ? nullptr : pool_.Find(size_t(run - 1) + k);
    }
    bool Get(uint32_t polygon, uint32_t k, float *out) const {
        const uint32_t run = Run(polygon);
        return run != 0 && pool_.Get(size_t(run - 1) + k, out);
    }

    // The polygon's run, made with `cornerCount` empty slots when it has none; false when the pool is full.
    bool HasRun(uint32_t polygon) const { return Run(polygon) != 0; }
    bool MakeRun(uint32_t polygon, uint32_t cornerCount);
    // The pool slot of the polygon's k-th corner (the polygon has a run).
    size_t Slot(uint32_t polygon, uint32_t k) const { return size_t(Run(polygon) - 1) + k; }
    ValueColumn &pool() { return pool_; }
    size_t poolSize() const { return nextSlot_; }

    // For the document's undo: the edit that last wrote here, and the pool's size when it began.
    uint64_t edit = 0;
    size_t poolAtEdit = 0;

    // Forgets the polygon's run; cuts the pool back to `slots`; forgets every run from `polygon` on.
    void DropRun(uint32_t polygon);
    void CutPool(size_t slots);
    void DropRunsFrom(uint32_t polygon);

private:
    static constexpr unsigned kShift = 12;
    static constexpr size_t kChunk = size_t(1) << kShift;
    // First slot + 1 of the polygon's run, 0 for none.
    uint32_t Run(uint32_t polygon) const {
        const size_t chunk = polygon >> kShift;
        return chunk < runs_.size() && runs_[chunk] ? runs_[chunk][polygon & (kChunk - 1)] : 0;
    }

    std::vector<std::unique_ptr<uint32_t[]>> runs_;  // by polygon, in chunks made on first use
    ValueColumn pool_;
    size_t nextSlot_ = 0;
};

}  // namespace sim
