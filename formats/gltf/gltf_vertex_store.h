// How the glTF writer holds a primitive's mesh, once and compactly, until
// its buffer is streamed: numbers read back in order (a vertex's point, an
// index) as variable-length differences from the number before, and rows
// of floats (a vertex's normal, UV and colour) in fixed blocks. Both grow
// block by block: no copy of what they hold, no room held in reserve. Both
// read from several places at once (the buffer is made on several threads):
// the numbers from any multiple of PackedNumbers::kReadFrom, the rows from any.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tool::gltf {

// Unsigned 32-bit numbers, each held as its difference from the one before
// (zigzag, 7 bits a byte): a byte or two for a number near the one before.
class PackedNumbers {
public:
    // Where a Reader may start: at a multiple of this many numbers.
    static constexpr uint64_t kReadFrom = 4096;

    void Append(uint32_t number) {
        // Within the last block, away from a mark: the bytes written straight on.
        if (count_ % kReadFrom == 0 || kBlock - used_ < kMostBytes) return AppendSlowly(number);
        uint8_t *out = blocks_.back().get() + used_;
        uint32_t zigzag = Zigzag(number - last_);
        for (; zigzag >= 0x80; zigzag >>= 7) *out++ = uint8_t(zigzag | 0x80);
        *out++ = uint8_t(zigzag);
        used_ = size_t(out - blocks_.back().get());
        last_ = number;
        ++count_;
    }
    uint64_t size() const { return count_; }

    // The numbers in order from the `first`th (a multiple of kReadFrom, at most size()).
    class Reader {
    public:
        explicit Reader(const PackedNumbers &numbers, uint64_t first = 0);
        // The next number; only as many times as there are numbers.
        uint32_t Next();

    private:
        uint8_t NextByte();
        const PackedNumbers &numbers_;
        size_t block_ = 0, at_ = 0;
        uint32_t last_ = 0;
    };

private:
    // Where the reading of the numbers from a multiple of kReadFrom begins.
    struct Mark {
        size_t block, at;  // its first byte
        uint32_t before;   // the number before it (0 for the first)
    };
    // A difference modulo 2^32 as a small number either way.
    static uint32_t Zigzag(uint32_t difference) { return difference << 1 ^ uint32_t(-int32_t(difference >> 31)); }
    // Append where a block ends or a mark begins.
    void AppendSlowly(uint32_t number);
    void PushByte(uint8_t byte);
    static constexpr size_t kBlock = 64 * 1024;
    static constexpr size_t kMostBytes = 5;  // a number's
    std::vector<std::unique_ptr<uint8_t[]>> blocks_;
    std::vector<Mark> marks_;  // by multiple of kReadFrom
    size_t used_ = kBlock;     // bytes of the last block in use
    uint64_t count_ = 0;
    uint32_t last_ = 0;
};

// Rows of `width` floats each (width may be 0), one per vertex, each row
// whole in one block so that it reads as an array.
class FloatRows {
public:
    explicit FloatRows(uint32_t width) : width_(width) {}
    void Append(const float *row);
    const float *Row(uint64_t i) const { return blocks_[size_t(i / kRowsPerBlock)].get() + (i % kRowsPerBlock) * width_; }
    uint32_t width() const { return width_; }

private:
    static constexpr uint64_t kRowsPerBlock = 16 * 1024;
    uint32_t width_;
    std::vector<std::unique_ptr<float[]>> blocks_;
    uint64_t count_ = 0;
};

// A primitive's vertices' rows of floats where most are what the vertex's
// point gives (its own values, as a corner without values of its own takes
// them): those are marked and not held, the writer works them out again
// from the point; the others are held as FloatRows, found by the count of
// held rows before them (a bit a vertex, and that count every 64).
class VertexRows {
public:
    explicit VertexRows(uint32_t width) : held_(width) {}
    // Adds the next vertex's row; `asPoint`: the row is what its point gives, and is not held.
    void Append(const float *row, bool asPoint);
    bool AsPoint(uint64_t vertex) const { return asPoint_[size_t(vertex / 64)] >> (vertex % 64) & 1; }
    // The held row of a vertex not AsPoint.
    const float *Row(uint64_t vertex) const;
    uint32_t width() const { return held_.width(); }

private:
    FloatRows held_;
    uint64_t heldCount_ = 0, count_ = 0;
    std::vector<uint64_t> asPoint_;     // by vertex, a bit
    std::vector<uint64_t> heldBefore_;  // by 64 vertices: the rows held before them
};

}  // namespace tool::gltf
