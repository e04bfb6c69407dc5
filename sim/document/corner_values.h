// The values one vertex map holds for polygons in particular, in one layer.
// A polygon that holds any gets a run of slots, one per corner, so that its
// value for corner k sits at run + k. Slots come from an append-only pool,
// so that an edit can be undone by cutting the pool back.
//
// The runs are kept sparse: per block of 4096 polygons, one bit per polygon
// says whether it has a run, and the block's runs follow in polygon order,
// found by counting the bits before the polygon's (a count per 64 bits is
// kept). A polygon without a run costs an eighth of a byte where any polygon
// near it has one, and nothing elsewhere; finding a run is O(1).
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
        const RunBlock *block = BlockOf(polygon);
        return block && block->Has(polygon & kMask) ? pool_.Find(size_t(block->Run(polygon & kMask)) + k) : nullptr;
    }
    bool Get(uint32_t polygon, uint32_t k, float *out) const {
        const RunBlock *block = BlockOf(polygon);
        return block && block->Has(polygon & kMask) && pool_.Get(size_t(block->Run(polygon & kMask)) + k, out);
    }

    // The polygon's run, made with `cornerCount` empty slots when it has none; false when the pool is full.
    bool HasRun(uint32_t polygon) const {
        const RunBlock *block = BlockOf(polygon);
        return block && block->Has(polygon & kMask);
    }
    bool MakeRun(uint32_t polygon, uint32_t cornerCount);
    // The pool slot of the polygon's k-th corner (the polygon has a run).
    size_t Slot(uint32_t polygon, uint32_t k) const { return size_t(BlockOf(polygon)->Run(polygon & kMask)) + k; }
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
    static constexpr uint32_t kMask = (1u << kShift) - 1;
    static constexpr size_t kWords = (size_t(1) << kShift) / 64;

    // The runs of one block of polygons; `at` is a polygon's place in the block.
    struct RunBlock {
        uint64_t bits[kWords] = {};    // which polygons have a run
        uint16_t before[kWords] = {};  // how many runs the words before each hold
        std::vector<uint32_t> runs;    // each run's first slot, in polygon order

        bool Has(uint32_t at) const { return (bits[at >> 6] >> (at & 63)) & 1; }
        // Where the run of the polygon at `at` stands (or would stand) in `runs`.
        size_t Rank(uint32_t at) const {
            const uint64_t below = bits[at >> 6] & ((uint64_t(1) << (at & 63)) - 1);
            return size_t(before[at >> 6]) + size_t(__builtin_popcountll(below));
        }
        uint32_t Run(uint32_t at) const { return runs[Rank(at)]; }
        void Insert(uint32_t at, uint32_t run);
        void Erase(uint32_t at);
        void EraseFrom(uint32_t at);
    };
    const RunBlock *BlockOf(uint32_t polygon) const {
        const size_t block = polygon >> kShift;
        return block < blocks_.size() ? blocks_[block].get() : nullptr;
    }

    std::vector<std::unique_ptr<RunBlock>> blocks_;  // by polygon, made on first use
    ValueColumn pool_;
    size_t nextSlot_ = 0;
};

}  // namespace sim
