/*
 * Numbers the maps by their place in maps_ and keeps two lookups beside it, index_ by type and
 * name and byType_ by type. Add extends all three and Truncate shortens all three, so they stay in
 * step. The keys in index_ view names held in maps_.
 */
#include "sim/document/vmap_list.h"

namespace sim {

int VMapList::Find(LWID type, std::string_view name) const {
    auto found = index_.find(Key{type, name});
    return found == index_.end() ? -1 : int(found->second);
}

uint32_t VMapList::Add(LWID type, std::string name, int dim) {
    const uint32_t map = size();
    maps_.push_back(std::make_unique<VMapInfo>(VMapInfo{type, std::move(name), dim}));
    index_.emplace(Key{type, maps_.back()->name}, map);
    byType_[type].push_back(map);
    return map;
}

int VMapList::FindAndRemember(LWID type, const char *name) const {
    const int found = Find(type, std::string_view(name));
    // Remembered only for the stored name's own address: a caller's buffer may hold another text
    // next time.
    if (found >= 0 && maps_[uint32_t(found)]->name.c_str() == name)
        nameCache_[CacheSlot(name)].store(uint32_t(found), std::memory_order_relaxed);
    return found;
}

uint32_t VMapList::CountOfOneType(LWID type) const {
    auto found = byType_.find(type);
    return found == byType_.end() ? 0 : uint32_t(found->second.size());
}

int VMapList::OfOneType(LWID type, int index) const {
    if (index < 0) return -1;
    auto found = byType_.find(type);
    if (found == byType_.end() || size_t(index) >= found->second.size()) return -1;
    return int(found->second[size_t(index)]);
}

void VMapList::Truncate(uint32_t count) {
    while (size() > count) {
        const VMapInfo &last = *maps_.back();
        // Erased before pop_back frees the name the key views.
        index_.erase(Key{last.type, last.name});
        auto list = byType_.find(last.type);
        // Numbers rise within a type's list, so the last map is its last entry.
        list->second.pop_back();
        if (list->second.empty()) byType_.erase(list);
        maps_.pop_back();
    }
}

}  // namespace sim
