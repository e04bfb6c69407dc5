/*
 * Orders polygon handles and counts the entries equal to one; both steps share one ordering, so
 * the list must be sorted before it is searched.
 */
#include "clone/target_list.h"

#include <algorithm>

namespace {
bool Below(LWPolID a, LWPolID b) { return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b); }
}  // namespace

void SortTargets(LWPolID *targets, uint32_t count) {
    std::sort(targets, targets + count, Below);  // introsort: in place, allocates nothing
}

uint32_t CountTargetEntries(const LWPolID *targets, uint32_t count, LWPolID polygon) {
    auto range = std::equal_range(targets, targets + count, polygon, Below);
    return uint32_t(range.second - range.first);
}
