/*
 * Scan callbacks that fold one element at a time into a tally the caller owns and passes as the
 * untyped first argument; its starting value must be set before the scan.
 */
#include "clone/survey.h"

#include <cstdint>

namespace {
void CountOne(void *counter) {
    auto *count = static_cast<uint32_t *>(counter);
    // 0xFFFFFFFE still rises to 0xFFFFFFFF, which then stays put instead of wrapping to 0.
    if (*count <= 0xFFFFFFFEu) ++*count;
}
}  // namespace

EDError CountSelected(void *counter, const EDPolygonInfo *polygon) {
    if (polygon->flags & EDDF_SELECT) CountOne(counter);
    return EDERR_NONE;
}

EDError CountAll(void *counter, const EDPointInfo *) {
    CountOne(counter);
    return EDERR_NONE;
}

EDError CountAll(void *counter, const EDPolygonInfo *) {
    CountOne(counter);
    return EDERR_NONE;
}

EDError TrackMaxPolySize(void *maximum, const EDPolygonInfo *polygon) {
    auto *largest = static_cast<int32_t *>(maximum);
    if (polygon->numPnts >= *largest) *largest = polygon->numPnts;
    return EDERR_NONE;
}
