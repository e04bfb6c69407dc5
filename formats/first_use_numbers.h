// Numbers distinct keys (64 or 96 bits) 1, 2, 3, ... in the order they are
// first seen: an open-addressing table with linear probing, one flat array,
// no allocation per key. The OBJ writer numbers its UVs (two floats) and its
// normals (three) by their bits with it: within a block, and for the whole
// file in a table that other threads read while one numbers.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace tool {

// Three floats' bits.
struct Bits96 {
    uint64_t low;
    uint32_t high;
    bool operator==(const Bits96 &other) const { return low == other.low && high == other.high; }
};

namespace first_use_detail {

// Every bit of the key moves every bit of the slot (the MurmurHash3 finaliser).
inline uint64_t Mix(uint64_t key) {
    key ^= key >> 33;
    key *= 0xFF51AFD7ED558CCDull;
    key ^= key >> 33;
    key *= 0xC4CEB9FE1A85EC53ull;
    key ^= key >> 33;
    return key;
}
inline uint64_t Mix(const Bits96 &key) { return Mix(key.low ^ Mix(uint64_t(key.high) + 1)); }

}  // namespace first_use_detail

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

    size_t Home(const Key &key) const { return size_t(first_use_detail::Mix(key)) & mask_; }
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

// The same numbering, given by one thread at a time (each after the one
// before it has finished, as steps taken in turn are), while any thread may
// look up the keys numbered so far without a lock. A slot's key is written
// before its number is published and never changes after; a larger table
// replaces the current one whole, and the tables replaced stay until the
// end for lookups that began in them (together smaller than the current one).
template <typename Key>
class SharedFirstUseNumbers {
public:
    SharedFirstUseNumbers() { Adopt(EmptyTable(kInitialSlots)); }

    // The key's number, or 0 while it has none (it may be getting one right now). Any thread.
    uint32_t Find(const Key &key) const {
        const Table &table = *current_.load(std::memory_order_acquire);
        for (size_t slot = Home(table, key);; slot = (slot + 1) & table.mask) {
            const Slot &entry = table.slots[slot];
            const uint32_t number = entry.number.load(std::memory_order_acquire);
            if (number == 0) return 0;
            if (entry.key == key) return number;
        }
    }
    // The key's number from 1, and whether this was its first use. One thread at a time.
    std::pair<uint32_t, bool> NumberOf(const Key &key) {
        Table &table = *tables_.back();
        for (size_t slot = Home(table, key);; slot = (slot + 1) & table.mask) {
            Slot &entry = table.slots[slot];
            const uint32_t number = entry.number.load(std::memory_order_relaxed);
            if (number == 0) {
                entry.key = key;
                entry.number.store(++count_, std::memory_order_release);
                if (size_t(count_) * 2 > table.mask) Grow();
                return {count_, true};
            }
            if (entry.key == key) return {number, false};
        }
    }

private:
    struct Slot {
        Key key{};
        std::atomic<uint32_t> number{0};  // 0: empty
    };
    struct Table {
        std::unique_ptr<Slot[]> slots;
        size_t mask;
    };
    static constexpr size_t kInitialSlots = 1024;

    static size_t Home(const Table &table, const Key &key) { return size_t(first_use_detail::Mix(key)) & table.mask; }
    static std::unique_ptr<Table> EmptyTable(size_t slots) {
        return std::make_unique<Table>(Table{std::make_unique<Slot[]>(slots), slots - 1});
    }
    // The table becomes the one numbers go into and lookups begin in.
    void Adopt(std::unique_ptr<Table> table) {
        tables_.push_back(std::move(table));
        current_.store(tables_.back().get(), std::memory_order_release);
    }
    // Twice the slots, the keys copied over before any lookup can see the new table.
    void Grow() {
        const Table &old = *tables_.back();
        std::unique_ptr<Table> bigger = EmptyTable((old.mask + 1) * 2);
        for (size_t i = 0; i <= old.mask; ++i) {
            const uint32_t number = old.slots[i].number.load(std::memory_order_relaxed);
            if (number == 0) continue;
            size_t slot = Home(*bigger, old.slots[i].key);
            while (bigger->slots[slot].number.load(std::memory_order_relaxed) != 0) slot = (slot + 1) & bigger->mask;
            bigger->slots[slot].key = old.slots[i].key;
            bigger->slots[slot].number.store(number, std::memory_order_relaxed);
        }
        Adopt(std::move(bigger));
    }

    std::vector<std::unique_ptr<Table>> tables_;  // the current one last
    std::atomic<const Table *> current_{nullptr};
    uint32_t count_ = 0;
};

}  // namespace tool
