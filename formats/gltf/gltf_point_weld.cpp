/*
 * Finds a position's slot by hashing its bits and stepping on, round the end, to that position or
 * an empty slot. Only point indices are stored, so until Clear the calls must name the same layer
 * and its held points must not move.
 */
#include "formats/gltf/gltf_point_weld.h"

#include <cstring>

namespace tool::gltf {

namespace {

bool SameBits(const sim::Vec3 &a, const sim::Vec3 &b) { return std::memcmp(a.data(), b.data(), sizeof a) == 0; }

uint64_t HashOf(const sim::Vec3 &at) {
    uint64_t bits[3];
    std::memcpy(bits, at.data(), sizeof bits);
    uint64_t h = bits[0] * 0x9E3779B97F4A7C15ull ^ bits[1] * 0xC2B2AE3D27D4EB4Full ^ bits[2];
    // Mixed down to the low bits, which pick the slot.
    h ^= h >> 31, h *= 0xBF58476D1CE4E5B9ull, h ^= h >> 29, h *= 0x94D049BB133111EBull, h ^= h >> 32;
    return h;
}

}  // namespace

void PointWeld::Clear() {
    slots_.assign(2, kEmpty);
    slots_.shrink_to_fit();
    count_ = 0;
}

void PointWeld::Reserve(const sim::Layer &layer, size_t more) {
    if (2 * (count_ + more) > slots_.size()) Grow(layer, count_ + more);
}

size_t PointWeld::SlotOf(const sim::Layer &layer, const sim::Vec3 &at) const {
    // The mask needs a length that is a power of two; the walk ends because half the slots or more
    // are empty.
    const size_t mask = slots_.size() - 1;
    size_t slot = size_t(HashOf(at)) & mask;
    while (slots_[slot] != kEmpty && !SameBits(layer.position(slots_[slot]), at)) slot = (slot + 1) & mask;
    return slot;
}

void PointWeld::Grow(const sim::Layer &layer, size_t points) {
    size_t size = slots_.size();
    while (size < 2 * points) size *= 2;
    // Moved out first, since SlotOf probes slots_, which must by then be the new table.
    std::vector<uint32_t> held = std::move(slots_);
    slots_.assign(size, kEmpty);
    for (uint32_t point : held)
        if (point != kEmpty) slots_[SlotOf(layer, layer.position(point))] = point;
}

}  // namespace tool::gltf
