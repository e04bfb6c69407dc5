// Shared checks on the host's vertex-map list.
#pragma once

#include <cstdint>

// The count numVMaps gave can be walked: 0 to 0x7FFFFFFE, so that an index
// and the count itself stay within int32.
inline bool VMapCountUsable(int32_t count) { return count >= 0 && count <= 0x7FFFFFFE; }

// A vertex-map value of this dimension fits the job's value buffer.
inline bool VMapValueFits(int32_t dim, int32_t maxVMapDim, const float *values) {
    return values != nullptr && dim <= maxVMapDim;
}
