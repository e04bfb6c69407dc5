/*
 * Keeps the sparse index from polygons to runs of pool slots. In a block, the presence bits, the
 * counts per word and the packed runs must change together, because Rank finds a run's place from
 * the first two. New runs take slots at the pool's end; dropping a run leaves its slots to
 * CutPool.
 */
#include "sim/document/corner_values.h"

#include <cstddef>

namespace sim {

void CornerValues::RunBlock::Insert(uint32_t at, uint32_t run) {
    // Rank counts only the polygons before `at`, so it gives the place to insert whether or not
    // the bit is set yet.
    runs.insert(runs.begin() + std::ptrdiff_t(Rank(at)), run);  // mostly at the end: runs come in polygon order
    bits[at >> 6] |= uint64_t(1) << (at & 63);
    for (size_t word = (at >> 6) + 1; word < kWords; ++word) ++before[word];
}

void CornerValues::RunBlock::Erase(uint32_t at) {
    runs.erase(runs.begin() + std::ptrdiff_t(Rank(at)));
    bits[at >> 6] &= ~(uint64_t(1) << (at & 63));
    for (size_t word = (at >> 6) + 1; word < kWords; ++word) --before[word];
}

void CornerValues::RunBlock::EraseFrom(uint32_t at) {
    runs.resize(Rank(at));
    bits[at >> 6] &= (uint64_t(1) << (at & 63)) - 1;
    for (size_t word = (at >> 6) + 1; word < kWords; ++word) bits[word] = 0, before[word] = uint16_t(runs.size());
}

bool CornerValues::MakeRun(uint32_t polygon, uint32_t cornerCount) {
    // Keeps each run's first slot within the 32 bits that RunBlock stores.
    if (nextSlot_ + cornerCount >= UINT32_MAX) return false;
    const size_t block = polygon >> kShift;
    if (block >= blocks_.size()) blocks_.resize(block + 1);
    if (!blocks_[block]) blocks_[block] = std::make_unique<RunBlock>();
    blocks_[block]->Insert(polygon & kMask, uint32_t(nextSlot_));
    nextSlot_ += cornerCount;
    return true;
}

void CornerValues::DropRun(uint32_t polygon) {
    const size_t block = polygon >> kShift;
    if (block < blocks_.size() && blocks_[block] && blocks_[block]->Has(polygon & kMask))
        blocks_[block]->Erase(polygon & kMask);
}

void CornerValues::CutPool(size_t slots) {
    if (slots >= nextSlot_) return;
    pool_.ClearFrom(slots);
    nextSlot_ = slots;
}

void CornerValues::DropRunsFrom(uint32_t polygon) {
    const size_t first = polygon >> kShift;
    if (first >= blocks_.size()) return;
    if (blocks_[first]) blocks_[first]->EraseFrom(polygon & kMask);
    // Never grows the vector, since `first` is within it here.
    blocks_.resize(first + 1);  // the blocks wholly past `polygon` go
}

}  // namespace sim
