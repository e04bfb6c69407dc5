// The collected target polygons, sorted once so that each polygon of the
// build scan finds its entries by binary search instead of a walk.
#pragma once

#include <cstdint>

#include "host/lwhost.h"

// Sorts the first `count` targets by handle as unsigned 64-bit numbers, in place.
void SortTargets(LWPolID *targets, uint32_t count);
// How many of the sorted targets equal `polygon`.
uint32_t CountTargetEntries(const LWPolID *targets, uint32_t count, LWPolID polygon);
