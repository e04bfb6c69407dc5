// A shortcut in front of the point map's binary search: an open-addressed
// table from a source handle to the entry of the sorted map that holds it.
// The table only proposes an entry; the map's own keys decide whether the
// proposal stands, so a stale, partial or missing table changes no answer,
// only how it is found. Allocated with the workspace, on its own allocator:
// a table that cannot be allocated leaves the search alone to serve.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/lwhost.h"

struct PointLookup {
    uint32_t *slots;   // entry numbers of the sorted map, 0 where empty
    uint64_t mask;     // the number of slots (a power of two) − 1
    unsigned shift;    // 64 − log2 of the number of slots
    uint32_t entries;  // how many map entries the table was built from
    uint64_t digest;   // an order-free digest of their keys
};

// Room for a map of `entries` pairs; without it `slots` stays null.
void AllocatePointLookup(PointLookup &lookup, uint32_t entries);
void ReleasePointLookup(PointLookup &lookup);

// An order-free digest of a set of keys: add each key's share up.
uint64_t PointKeyShare(LWPntID key);

// Makes the table name the sorted map's entries 1 to `count`, unless it was
// built from keys of the same count and digest already.
void RefreshPointLookup(PointLookup &lookup, const LWPntID *keys, uint32_t count, uint64_t digest);

// The entry the table proposes for `source`, or 0 when it has none.
uint32_t ProposedEntry(const PointLookup &lookup, const LWPntID *keys, LWPntID source);

// The table's allocation, zero-filled: a seam for tests. Null arguments
// restore calloc and free.
using PointLookupAllocate = void *(*)(size_t count, size_t size);
using PointLookupFree = void (*)(void *memory);
void SetPointLookupAllocator(PointLookupAllocate allocate, PointLookupFree release);
