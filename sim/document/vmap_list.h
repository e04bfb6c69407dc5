// The document's list of vertex maps: each a (type, name) with a dimension,
// in the order they were made. Finding a map by type and name, counting the
// maps of a type and taking the n-th of them are all O(1).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/lwhost.h"

namespace sim {

struct VMapInfo {
    LWID type;
    std::string name;
    int dim;
};

class VMapList {
public:
    VMapList() = default;
    // Moved whole (the names stay where they are); what was found by name is found afresh.
    VMapList(VMapList &&other) noexcept
        : maps_(std::move(other.maps_)), index_(std::move(other.index_)), byType_(std::move(other.byType_)) {}
    VMapList &operator=(VMapList &&other) noexcept {
        maps_ = std::move(other.maps_);
        index_ = std::move(other.index_);
        byType_ = std::move(other.byType_);
        for (std::atomic<uint32_t> &slot : nameCache_) slot.store(0, std::memory_order_relaxed);
        return *this;
    }

    uint32_t size() const { return uint32_t(maps_.size()); }
    const VMapInfo &operator[](uint32_t map) const { return *maps_[map]; }

    // The map of exactly that type and name, or -1.
    int Find(LWID type, std::string_view name) const;
    // The same for a C string. Plug-ins mostly pass back the name the host
    // gave them, the host's own storage: that pointer is recognised without
    // reading the name.
    int Find(LWID type, const char *name) const {
        const uint32_t cached = nameCache_[CacheSlot(name)].load(std::memory_order_relaxed);
        if (cached < maps_.size() && maps_[cached]->name.c_str() == name && maps_[cached]->type == type)
            return int(cached);
        return FindAndRemember(type, name);
    }
    // Adds a map that Find does not know.
    uint32_t Add(LWID type, std::string name, int dim);
    // How many maps there are of the type (0: of every type), and the index-th of them, or -1.
    uint32_t CountOfType(LWID type) const { return type == 0 ? size() : CountOfOneType(type); }
    int OfType(LWID type, int index) const {
        if (type == 0) return index >= 0 && uint32_t(index) < size() ? index : -1;
        return OfOneType(type, index);
    }
    // Forgets the maps from `count` on.
    void Truncate(uint32_t count);

private:
    struct Key {
        LWID type;
        std::string_view name;  // the name stored in maps_, which never moves
        bool operator==(const Key &other) const { return type == other.type && name == other.name; }
    };
    struct KeyHash {
        size_t operator()(const Key &key) const {
            return std::hash<std::string_view>()(key.name) ^ (size_t(key.type) * 0x9E3779B97F4A7C15ull);
        }
    };

    static size_t CacheSlot(const char *name) { return (reinterpret_cast<uintptr_t>(name) >> 3) & 63; }
    int FindAndRemember(LWID type, const char *name) const;
    uint32_t CountOfOneType(LWID type) const;
    int OfOneType(LWID type, int index) const;

    // By a name's address, the map last found by it: a map whose name is
    // stored there is that one. One number a slot, so that hosts reading the
    // document on several threads at once may each remember what they found.
    mutable std::atomic<uint32_t> nameCache_[64] = {};
    std::vector<std::unique_ptr<VMapInfo>> maps_;  // each where it was made: names never move
    std::unordered_map<Key, uint32_t, KeyHash> index_;
    std::unordered_map<LWID, std::vector<uint32_t>> byType_;
};

}  // namespace sim
