// The document's list of vertex maps: each a (type, name) with a dimension,
// in the order they were made. Finding a map by type and name, counting the
// maps of a type and taking the n-th of them are all O(1).
#pragma once

#include <cstdint>
#include <deque>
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
    uint32_t size() const { return uint32_t(maps_.size()); }
    const VMapInfo &operator[](uint32_t map) const { return maps_[map]; }
    auto begin() const { return maps_.begin(); }
    auto end() const { return maps_.end(); }

    // The map of exactly that type and name, or -1.
    int Find(LWID type, std::string_view name) const;
    // Adds a map that Find does not know.
    uint32_t Add(LWID type, std::string name, int dim);
    // How many maps there are of the type (0: of every type), and the index-th of them, or -1.
    uint32_t CountOfType(LWID type) const;
    int OfType(LWID type, int index) const;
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

    std::deque<VMapInfo> maps_;
    std::unordered_map<Key, uint32_t, KeyHash> index_;
    std::unordered_map<LWID, std::vector<uint32_t>> byType_;
};

}  // namespace sim
