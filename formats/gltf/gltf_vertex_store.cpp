/*
 * Appends numbers and rows at the end and finds them again without a full index. PackedNumbers
 * writes differences as bytes that may run across blocks, and leaves marks from which a Reader can
 * resume. VertexRows passes to FloatRows the rows to be held, and locates one by counting bits.
 */
#include "formats/gltf/gltf_vertex_store.h"

#include <cstring>

namespace tool::gltf {

void PackedNumbers::PushByte(uint8_t byte) {
    if (used_ == kBlock) blocks_.push_back(std::make_unique<uint8_t[]>(kBlock)), used_ = 0;
    blocks_.back()[used_++] = byte;
}

void PackedNumbers::AppendSlowly(uint32_t number) {
    if (count_ % kReadFrom == 0) {
        // The block the number's first byte goes to, made now if the last is full.
        if (used_ == kBlock) blocks_.push_back(std::make_unique<uint8_t[]>(kBlock)), used_ = 0;
        // Holds the number before, since a Reader starting here finds only differences.
        marks_.push_back({blocks_.size() - 1, used_, last_});
    }
    uint32_t zigzag = Zigzag(number - last_);
    for (; zigzag >= 0x80; zigzag >>= 7) PushByte(uint8_t(zigzag | 0x80));
    PushByte(uint8_t(zigzag));
    last_ = number;
    ++count_;
}

PackedNumbers::Reader::Reader(const PackedNumbers &numbers, uint64_t first) : numbers_(numbers) {
    if (first == 0 || first >= numbers.count_) return;  // from the start, or nothing left to read
    const Mark &mark = numbers.marks_[size_t(first / kReadFrom)];
    block_ = mark.block, at_ = mark.at, last_ = mark.before;
}

uint8_t PackedNumbers::Reader::NextByte() {
    // Blocks are filled to their last byte, so a number may straddle two.
    if (at_ == kBlock) ++block_, at_ = 0;
    return numbers_.blocks_[block_][at_++];
}

uint32_t PackedNumbers::Reader::Next() {
    uint32_t zigzag = 0;
    for (int shift = 0;; shift += 7) {
        const uint8_t byte = NextByte();
        zigzag |= uint32_t(byte & 0x7F) << shift;
        if (byte < 0x80) break;
    }
    // Undoes Zigzag modulo 2^32: after 10, a byte of 5 gives 2 ^ 0xFFFFFFFF = -3, hence 7.
    last_ += zigzag >> 1 ^ uint32_t(-int32_t(zigzag & 1));
    return last_;
}

void FloatRows::Append(const float *row) {
    if (width_ == 0) return (void)++count_;
    if (count_ % kRowsPerBlock == 0) blocks_.push_back(std::make_unique<float[]>(kRowsPerBlock * width_));
    std::memcpy(blocks_.back().get() + (count_ % kRowsPerBlock) * width_, row, width_ * sizeof(float));
    ++count_;
}

void VertexRows::Append(const float *row, bool asPoint) {
    if (count_ % 64 == 0) asPoint_.push_back(0), heldBefore_.push_back(heldCount_);
    if (asPoint && held_.width() > 0) {
        asPoint_.back() |= uint64_t(1) << (count_ % 64);
    } else {
        held_.Append(row);
        ++heldCount_;
    }
    ++count_;
}

const float *VertexRows::Row(uint64_t vertex) const {
    const size_t word = size_t(vertex / 64);
    // The held vertices earlier in the word: for vertex 70, bits 0 to 5 of word 1; if two are set,
    // four are held and its row is heldBefore_[1] + 4.
    const uint64_t before = ~asPoint_[word] & ((uint64_t(1) << (vertex % 64)) - 1);
    return held_.Row(heldBefore_[word] + uint64_t(__builtin_popcountll(before)));
}

}  // namespace tool::gltf
