// Numbers distinct keys (64 or 96 bits) 1, 2, 3, ... in the order they are
// first seen: an open-addressing table with linear probing, one flat array,
// no allocation per key. The OBJ writer numbers its UVs (two floats) and its
// normals (three) by their bits with it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

namespace tool {

// Three floats' bits.
struct Bits96 {
    uint64_t low;
    uint32_t high;
    bool operator==(const Bits96 &other) const { return low == other.low && high == other.high; }
};

template <typename Key>
class BasicFirstUseNumbers {
public:
    BasicFirstUseNumbers() { Allocate(kInitialSlots); }

    // The key's number from 1, and whether this was its first use.
    std::pair<uint32_t, bool> NumberOf(const Key &key) {
        for (size_t slot = Home(key);; slot = (slot + 1) & mask_) {
            Slot &entry = slots_[slot];
            if (entry.number == 0) {
                entry = {key, ++count_};
                if (size_t(count_) * 2 > mask_) Grow();
                return {count_, true};
            }
            if (entry.key == key) return {entry.number, false};
        }
    }
    uint32_t count() const { return count_; }
    // Forgets every key; the table keeps its size.
    void Clear() {
        if (count_ == 0) return;
        std::fill(slots_.get(), slots_.get() + mask_ + 1, Slot{Key{}, 0});
        count_ = 0;
    }

private:
    struct Slot {
        Key key;
        uint32_t number;  // 0: empty
    };
    static constexpr size_t kInitialSlots = 1024;

    // Every bit of the key moves every bit of the slot (the MurmurHash3 finaliser).
    static uint64_t Mix(uint64_t key) {
        key ^= key >> 33;
        key *= 0xFF51AFD7ED558CCDull;
        key ^= key >> 33;
        key *= 0xC4CEB9FE1A85EC53ull;
        key ^= key >> 33;
        return key;
    }
    static uint64_t Mix(const Bits96 &key) { return Mix(key.low ^ Mix(uint64_t(key.high) + 1)); }
    size_t Home(const Key &key) const { return size_t(Mix(key)) & mask_; }
    void Allocate(size_t slots) {
        slots_.reset(new Slot[slots]());
        mask_ = slots - 1;
    }
    void Grow() {
        std::unique_ptr<Slot[]> old = std::move(slots_);
        const size_t oldSlots = mask_ + 1;
        Allocate(oldSlots * 2);
        for (size_t i = 0; i < oldSlots; ++i) {
            if (old[i].number == 0) continue;
            size_t slot = Home(old[i].key);
            while (slots_[slot].number != 0) slot = (slot + 1) & mask_;
            slots_[slot] = old[i];
        }
    }

    std::unique_ptr<Slot[]> slots_;
    size_t mask_ = 0;
    uint32_t count_ = 0;
};

using FirstUseNumbers = BasicFirstUseNumbers<uint64_t>;

}  // namespace tool
