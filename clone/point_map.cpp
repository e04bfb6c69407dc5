#include "clone/point_map.h"

#include <cstdint>

#include "clone/host_tables.h"
#include "clone/messages.h"
#include "clone/vmap_list.h"

namespace {

uint64_t Key(LWPntID handle) { return uint64_t(reinterpret_cast<uintptr_t>(handle)); }

bool Cancelled(const CloneJob &job) { return job.monitor && job.monitor->step(job.monitor->data, 1) != 0; }

// Gives the new point the source point's value in every vertex map that has one.
EDError CopyPointValues(const CloneJob &job, LWPntID source, LWPntID copy) {
    const MeshEditOp *edit = job.edit;
    return ForEachVMap(messages::kPointVMapCount, [&](LWID type, const char *name, int32_t dim) {
        if (!VMapValueFits(dim, job.maxVMapDim, job.vmapValues)) return FailWith(messages::kPointNoValueBuffer);
        if (!edit->pointVSet(edit->state, nullptr, type, name)) return FailWith(messages::kPointVSetFailed);
        if (!edit->pointVGet(edit->state, source, job.vmapValues)) return EDERR_NONE;
        const EDError written = edit->pntVMap(edit->state, copy, type, name, dim, job.vmapValues);
        return written == EDERR_NONE ? EDERR_NONE : FailWith(messages::kPointValueWriteFailed, written);
    });
}

// Moves the held pair down from `hole` until both children are not larger.
void Sift(CloneJob &job, LWPntID heldKey, LWPntID heldValue, uint32_t hole, uint32_t size) {
    LWPntID *keys = job.oldPoints, *values = job.newPoints;
    uint64_t child = uint64_t(hole) * 2;  // 64-bit: 2h may pass 2^32
    while (child <= size) {
        if (child < size && Key(keys[child]) < Key(keys[child + 1])) ++child;
        if (Key(heldKey) >= Key(keys[child])) break;
        keys[hole] = keys[child];
        values[hole] = values[child];
        hole = uint32_t(child);
        child *= 2;
    }
    keys[hole] = heldKey;
    values[hole] = heldValue;
}

}  // namespace

EDError CopyPoint(void *user, const EDPointInfo *point) {
    CloneJob &job = *static_cast<CloneJob *>(user);
    if (Cancelled(job)) return EDERR_USERABORT;

    double placed[3];
    TransformPoint(job.matrix, point->position, placed);
    // A position that is not finite (bad host data, or overflow) is never added.
    LWPntID copy = AllFinite(placed) ? job.edit->addPoint(job.edit->state, placed) : nullptr;
    if (!copy) return FailWith(messages::kAddPointFailed);
    if (job.fillCount >= job.bgPointCount) return FailWith(messages::kPointMapFull);

    job.oldPoints[0] = job.newPoints[0] = nullptr;
    job.oldPoints[job.fillCount + 1] = point->pnt;
    job.newPoints[job.fillCount + 1] = copy;

    const EDError copied = CopyPointValues(job, point->pnt, copy);
    if (copied != EDERR_NONE) return copied;
    ++job.fillCount;
    return EDERR_NONE;
}

namespace {

// Hosts often visit points in handle order: then the map is sorted already.
bool KeysRise(const CloneJob &job) {
    for (uint32_t i = 2; i <= job.fillCount; ++i)
        if (Key(job.oldPoints[i - 1]) >= Key(job.oldPoints[i])) return false;
    return true;
}

}  // namespace

void SortPointMap(CloneJob &job) {
    if (KeysRise(job)) return;
    const uint32_t n = job.fillCount;
    for (uint32_t k = n / 2; k >= 1; --k) Sift(job, job.oldPoints[k], job.newPoints[k], k, n);
    for (uint32_t m = n; m >= 2; --m) {
        LWPntID heldKey = job.oldPoints[m], heldValue = job.newPoints[m];
        job.oldPoints[m] = job.oldPoints[1];
        job.newPoints[m] = job.newPoints[1];
        Sift(job, heldKey, heldValue, 1, m - 1);
    }
}

LWPntID FindNewPoint(const CloneJob &job, LWPntID source) {
    if (job.fillCount == 0) return nullptr;
    uint32_t lo = 1, hi = job.fillCount;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;  // the floor of (lo + hi) / 2, without overflow
        if (Key(job.oldPoints[mid]) < Key(source)) lo = mid + 1;
        else hi = mid;
    }
    return job.oldPoints[lo] == source ? job.newPoints[lo] : nullptr;
}
