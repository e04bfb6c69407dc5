// The values one vertex map holds for the elements of one layer: `dim`
// floats and a "has a value" mark per element (a point, or a polygon
// corner), in chunks made when the first value in their range is written.
// Reading an element without a value, or beyond what was ever written, is
// cheap and says "none".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace sim {

class ValueColumn {
public:
    explicit ValueColumn(int dim);

    int dim() const { return dim_; }
    // How many elements hold a value.
    size_t count() const { return count_; }

    bool Has(size_t element) const {
        const size_t chunk = element >> shift_;
        return chunk < chunks_.size() && chunks_[chunk].present && chunks_[chunk].present[element & mask_];
    }
    // Copies the element's value into out (dim floats, out may be null); false when it has none.
    bool Get(size_t element, float *out) const {
        if (!Has(element)) return false;
        if (out && dim_ > 0) std::memcpy(out, Values(element), sizeof(float) * size_t(dim_));
        return true;
    }
    // The element's value in place (dim floats), or null when it has none.
    const float *Find(size_t element) const { return Has(element) ? Values(element) : nullptr; }

    void Set(size_t element, const float *values);
    void Clear(size_t element);

    // For writers on several threads at once, each to elements of its own:
    // Prepare makes the chunks of [first, end) beforehand; SetPrepared and
    // ClearPrepared then touch the element alone (false when its chunk was
    // never made) and leave count() as it was, telling in `changed` whether
    // the element gained or lost its value; AddToCount brings the count up
    // to date once they are done.
    void Prepare(size_t first, size_t end);
    bool SetPrepared(size_t element, const float *values, bool &changed);
    bool ClearPrepared(size_t element, bool &changed);
    void AddToCount(int64_t change) { count_ = size_t(int64_t(count_) + change); }
    // Clears every element from `first` to the end.
    void ClearFrom(size_t first);

private:
    void MakeChunk(size_t index);
    struct Chunk {
        std::unique_ptr<uint8_t[]> present;
        std::unique_ptr<float[]> values;
    };
    const float *Values(size_t element) const {
        return chunks_[element >> shift_].values.get() + (element & mask_) * size_t(dim_);
    }

    int dim_;
    unsigned shift_;  // elements per chunk: 1 << shift_, so that a chunk holds about 64K floats
    size_t mask_;
    size_t count_ = 0;
    std::vector<Chunk> chunks_;
};

}  // namespace sim
