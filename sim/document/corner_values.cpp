#include "sim/document/corner_values.h"

namespace sim {

bool CornerValues::MakeRun(uint32_t polygon, uint32_t cornerCount) {
    if (nextSlot_ + cornerCount >= UINT32_MAX) return false;
    const size_t chunk = polygon >> kShift;
    if (chunk >= runs_.size()) runs_.resize(chunk + 1);
    if (!runs_[chunk]) runs_[chunk].reset(new uint32_t[kChunk]());
    runs_[chunk][polygon & (kChunk - 1)] = uint32_t(nextSlot_ + 1);
    nextSlot_ += cornerCount;
    return true;
}

void CornerValues::DropRun(uint32_t polygon) {
    const size_t chunk = polygon >> kShift;
    if (chunk < runs_.size() && runs_[chunk]) runs_[chunk][polygon & (kChunk - 1)] = 0;
}

void CornerValues::CutPool(size_t slots) {
    if (slots >= nextSlot_) return;
    pool_.ClearFrom(slots);
    nextSlot_ = slots;
}

void CornerValues::DropRunsFrom(uint32_t polygon) {
    for (size_t chunk = polygon >> kShift; chunk < runs_.size(); ++chunk) {
        if (!runs_[chunk]) continue;
        const size_t begin = chunk == (polygon >> kShift) ? (polygon & (kChunk - 1)) : 0;
        for (size_t k = begin; k < kChunk; ++k) runs_[chunk][k] = 0;
    }
}

}  // namespace sim
