/*
 * Stores values in chunks whose size is a power of two, so an element number splits into a chunk
 * index (its high bits) and a place in that chunk (its low bits). Set and Clear keep count_ right
 * themselves. The prepared writers need Prepare first and leave the count to AddToCount.
 */
#include "sim/document/value_column.h"

#include <algorithm>

namespace sim {

namespace {
constexpr unsigned kChunkFloatsLog2 = 16;

// Rounds dim up to a power of two: dim 3 gives width 2 and shift 14, so 16384 elements and 49152
// floats a chunk.
unsigned ShiftFor(int dim) {
    unsigned width = 0;
    while ((size_t(1) << width) < size_t(std::max(dim, 1))) ++width;
    return width >= kChunkFloatsLog2 ? 0 : kChunkFloatsLog2 - width;
}
}  // namespace

ValueColumn::ValueColumn(int dim) : dim_(std::max(dim, 0)), shift_(ShiftFor(dim)), mask_((size_t(1) << shift_) - 1) {}

void ValueColumn::MakeChunk(size_t index) {
    if (index >= chunks_.size()) chunks_.resize(index + 1);
    Chunk &chunk = chunks_[index];
    if (chunk.present) return;
    // The marks start at zero; the floats start unset, since they are read only where a mark is
    // set.
    chunk.present.reset(new uint8_t[mask_ + 1]());
    if (dim_ > 0) chunk.values.reset(new float[(mask_ + 1) * size_t(dim_)]);
}

void ValueColumn::Set(size_t element, const float *values) {
    MakeChunk(element >> shift_);
    Chunk &chunk = chunks_[element >> shift_];
    uint8_t &present = chunk.present[element & mask_];
    count_ += present == 0;
    present = 1;
    if (dim_ > 0)
        std::memcpy(chunk.values.get() + (element & mask_) * size_t(dim_), values, sizeof(float) * size_t(dim_));
}

void ValueColumn::Prepare(size_t first, size_t end) {
    // Also keeps end - 1 from wrapping when end is 0.
    if (first >= end) return;
    for (size_t index = first >> shift_; index <= (end - 1) >> shift_; ++index) MakeChunk(index);
}

bool ValueColumn::SetPrepared(size_t element, const float *values, bool &changed) {
    const size_t index = element >> shift_;
    // Growing chunks_ here would move it under the other threads, so a missing chunk is refused.
    if (index >= chunks_.size() || !chunks_[index].present) return false;
    uint8_t &present = chunks_[index].present[element & mask_];
    changed = present == 0;
    present = 1;
    if (dim_ > 0)
        std::memcpy(chunks_[index].values.get() + (element & mask_) * size_t(dim_), values, sizeof(float) * size_t(dim_));
    return true;
}

bool ValueColumn::ClearPrepared(size_t element, bool &changed) {
    const size_t index = element >> shift_;
    if (index >= chunks_.size() || !chunks_[index].present) return false;
    uint8_t &present = chunks_[index].present[element & mask_];
    changed = present != 0;
    present = 0;
    return true;
}

void ValueColumn::Clear(size_t element) {
    if (!Has(element)) return;
    chunks_[element >> shift_].present[element & mask_] = 0;
    --count_;
}

void ValueColumn::ClearFrom(size_t first) {
    for (size_t index = first >> shift_; index < chunks_.size(); ++index) {
        Chunk &chunk = chunks_[index];
        if (!chunk.present) continue;
        const size_t begin = index == (first >> shift_) ? (first & mask_) : 0;
        for (size_t k = begin; k <= mask_; ++k) {
            count_ -= chunk.present[k];
            chunk.present[k] = 0;
        }
    }
    // Chunks wholly past `first` are of no further use.
    const size_t keep = (first + mask_) >> shift_;
    // keep is first divided by the chunk size, rounded up: with 16384 to a chunk, first 16384
    // keeps 1 chunk and 16385 keeps 2.
    if (chunks_.size() > keep) chunks_.resize(keep);
}

}  // namespace sim
