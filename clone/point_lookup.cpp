#include "clone/point_lookup.h"

#include <cstdlib>
#include <cstring>

namespace {

PointLookupAllocate allocateTable = std::calloc;
PointLookupFree freeTable = std::free;

constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;  // odd: 2^64 over the golden ratio
constexpr unsigned kMostSlotsLog2 = 28;                  // 1 GiB of slots at most
constexpr unsigned kLongestProbe = 8;                    // a key further away is left to the search

uint64_t Key(LWPntID handle) { return uint64_t(reinterpret_cast<uintptr_t>(handle)); }

// The top bits of the key times the multiplier: every key bit moves them.
uint64_t HomeSlot(const PointLookup &lookup, uint64_t key) { return (key * kMultiplier) >> lookup.shift; }

}  // namespace

void AllocatePointLookup(PointLookup &lookup, uint32_t entries) {
    lookup = PointLookup{nullptr, 0, 64, 0, 0};
    // At least two slots per entry keeps the probes short.
    unsigned log2 = 1;
    while (log2 < kMostSlotsLog2 && (uint64_t(1) << log2) < 2 * uint64_t(entries)) ++log2;
    const size_t slots = size_t(1) << log2;
    lookup.slots = static_cast<uint32_t *>(allocateTable(slots, sizeof(uint32_t)));
    if (!lookup.slots) return;
    lookup.mask = slots - 1;
    lookup.shift = 64 - log2;
}

void ReleasePointLookup(PointLookup &lookup) {
    if (lookup.slots) freeTable(lookup.slots);
    lookup = PointLookup{nullptr, 0, 64, 0, 0};
}

uint64_t PointKeyShare(LWPntID handle) {
    const uint64_t key = Key(handle) * kMultiplier;
    return key ^ (key >> 29);
}

void RefreshPointLookup(PointLookup &lookup, const LWPntID *keys, uint32_t count, uint64_t digest) {
    if (!lookup.slots || (lookup.entries == count && lookup.digest == digest)) return;
    std::memset(lookup.slots, 0, size_t(lookup.mask + 1) * sizeof(uint32_t));
    for (uint32_t entry = 1; entry <= count; ++entry) {
        if (entry > 1 && keys[entry - 1] == keys[entry]) continue;  // the search finds the first of equal keys
        uint64_t slot = HomeSlot(lookup, Key(keys[entry]));
        for (unsigned probe = 0; probe < kLongestProbe; ++probe, slot = (slot + 1) & lookup.mask) {
            if (lookup.slots[slot] == 0) {
                lookup.slots[slot] = entry;
                break;
            }
        }
    }
    lookup.entries = count;
    lookup.digest = digest;
}

uint32_t ProposedEntry(const PointLookup &lookup, const LWPntID *keys, LWPntID source) {
    if (!lookup.slots) return 0;
    uint64_t slot = HomeSlot(lookup, Key(source));
    for (unsigned probe = 0; probe < kLongestProbe; ++probe, slot = (slot + 1) & lookup.mask) {
        const uint32_t entry = lookup.slots[slot];
        if (entry == 0) return 0;
        if (entry <= lookup.entries && keys[entry] == source) return entry;
    }
    return 0;
}

void SetPointLookupAllocator(PointLookupAllocate allocate, PointLookupFree release) {
    allocateTable = allocate ? allocate : std::calloc;
    freeTable = release ? release : std::free;
}
