// Shared checks on the host's vertex-map list.
#pragma once

#include <cstdint>

#include "clone/host_tables.h"

// The count numVMaps gave can be walked: 0 to 0x7FFFFFFE, so that an index
// and the count itself stay within int32.
inline bool VMapCountUsable(int32_t count) { return count >= 0 && count <= 0x7FFFFFFE; }

// A vertex-map value of this dimension fits the job's value buffer.
inline bool VMapValueFits(int32_t dim, int32_t maxVMapDim, const float *values) {
    return values != nullptr && dim <= maxVMapDim;
}

// Walks the host's vertex-map list as the copies do, asking it afresh: the
// count (refused with `badCount` when unusable), then per map its type, name
// and dimension; `visit`(type, name, dim) runs for each map of dimension 0 or
// more and stops the walk with any result other than EDERR_NONE.
template <typename Visit>
EDError ForEachVMap(const char *badCount, Visit visit) {
    const int32_t count = hostObjectFuncs->numVMaps(0);
    if (!VMapCountUsable(count)) return FailWith(badCount);
    for (int32_t i = 0; i < count; ++i) {
        const LWID type = hostObjectFuncs->vmapType(i);
        const char *name = hostObjectFuncs->vmapName(0, i);
        const int32_t dim = hostObjectFuncs->vmapDim(0, i);
        if (dim < 0) continue;
        if (const EDError result = visit(type, name, dim); result != EDERR_NONE) return result;
    }
    return EDERR_NONE;
}
