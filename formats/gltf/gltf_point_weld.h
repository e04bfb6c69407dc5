// The glTF reader's weld: the points of one mesh instance by their exact
// position, so that vertices at one position become one point. An
// open-addressing table (linear probing, at most half full) of point
// indices alone: each is compared through the position the layer holds
// for it, bit for bit, so the table costs 8 to 16 bytes a point.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/document/layer.h"

namespace tool::gltf {

class PointWeld {
public:
    // Forgets every point (a new mesh instance), and the room held for them.
    void Clear();
    // Room for `more` points of `layer` beyond those held, so that no growth is needed for them.
    void Reserve(const sim::Layer &layer, size_t more);
    // The point of `layer` at `at` (bit for bit) among those this weld
    // holds; else the one `make` adds to the layer (at `at`), held from now on.
    template <typename Make>
    uint32_t PointAt(const sim::Layer &layer, const sim::Vec3 &at, Make make) {
        size_t slot = SlotOf(layer, at);
        if (slots_[slot] != kEmpty) return slots_[slot];
        const uint32_t point = make();
        if (2 * (count_ + 1) > slots_.size()) Grow(layer, count_ + 1), slot = SlotOf(layer, at);
        slots_[slot] = point;
        ++count_;
        return point;
    }

private:
    static constexpr uint32_t kEmpty = UINT32_MAX;
    // The slot holding the point at `at`, else the empty slot where it belongs.
    size_t SlotOf(const sim::Layer &layer, const sim::Vec3 &at) const;
    // Rehashes into a table at most half full with `points` held.
    void Grow(const sim::Layer &layer, size_t points);

    std::vector<uint32_t> slots_ = std::vector<uint32_t>(2, kEmpty);  // a power of two long
    size_t count_ = 0;
};

}  // namespace tool::gltf
