// An append-only array stored in fixed-size chunks: an element never moves
// once added, growth never copies, and the memory is given back a chunk at a
// time. Element types are trivially copyable; new chunks are not zeroed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace sim {

template <typename T, unsigned kShift = 14>
class ChunkedArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    static constexpr size_t kChunk = size_t(1) << kShift;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    T &operator[](size_t i) { return chunks_[i >> kShift][i & (kChunk - 1)]; }
    const T &operator[](size_t i) const { return chunks_[i >> kShift][i & (kChunk - 1)]; }

    void push_back(const T &value) {
        if ((size_ & (kChunk - 1)) == 0 && (size_ >> kShift) == chunks_.size()) AddChunk();
        (*this)[size_++] = value;
    }

    // The elements [first, first + count) in one piece, or null when they straddle two chunks.
    const T *Run(size_t first, size_t count) const {
        if (count == 0 || (first >> kShift) != ((first + count - 1) >> kShift)) return nullptr;
        return &(*this)[first];
    }

    // Appends `count` copies of nothing in particular; returns the first index.
    size_t Grow(size_t count) {
        const size_t first = size_;
        while (chunks_.size() << kShift < size_ + count) AddChunk();
        size_ += count;
        return first;
    }

    // Drops the elements from `count` on; the chunks they used are freed.
    void Truncate(size_t count) {
        if (count >= size_) return;
        size_ = count;
        chunks_.resize((count + kChunk - 1) >> kShift);
    }

private:
    void AddChunk() { chunks_.emplace_back(new T[kChunk]); }

    std::vector<std::unique_ptr<T[]>> chunks_;
    size_t size_ = 0;
};

}  // namespace sim
