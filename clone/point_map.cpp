#include "clone/point_map.h"

#include <cstdint>

#include "clone/host_tables.h"
#include "clone/messages.h"
#include "clone/point_lookup.h"
#include "clone/value_motion.h"
#include "clone/vmap_list.h"

namespace {

uint64_t Key(LWPntID handle) { return uint64_t(reinterpret_cast<uintptr_t>(handle)); }

bool Cancelled(const CloneJob &job) { return job.monitor && job.monitor->step(job.monitor->data, 1) != 0; }

// Gives the new point the source point's value in every vertex map that has
// one, moved with the copy where the map holds directions or positions.
EDError CopyPointValues(const CloneJob &job, LWPntID source, LWPntID copy) {
    const MeshEditOp *edit = job.edit;
    return ForEachVMap(messages::kPointVMapCount, [&](LWID type, const char *name, int32_t dim) {
        if (!VMapValueFits(dim, job.maxVMapDim, job.vmapValues)) return FailWith(messages::kPointNoValueBuffer);
        if (!edit->pointVSet(edit->state, nullptr, type, name)) return FailWith(messages::kPointVSetFailed);
        if (!edit->pointVGet(edit->state, source, job.vmapValues)) return EDERR_NONE;
        MoveValue(job.matrix, MotionOf(type, dim), job.vmapValues);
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

bool checkLookup = false;
uint64_t lookupDisagreements = 0;

// One pass over the filled entries: whether their keys rise strictly (hosts
// often visit points in handle order, and then the map is sorted already),
// and the order-free digest of the keys the lookup table is built from.
bool KeysRise(const CloneJob &job, uint64_t &digest) {
    bool rise = true;
    digest = 0;
    for (uint32_t i = 1; i <= job.fillCount; ++i) {
        digest += PointKeyShare(job.oldPoints[i]);
        if (i > 1 && Key(job.oldPoints[i - 1]) >= Key(job.oldPoints[i])) rise = false;
    }
    return rise;
}

void HeapSort(CloneJob &job) {
    const uint32_t n = job.fillCount;
    for (uint32_t k = n / 2; k >= 1; --k) Sift(job, job.oldPoints[k], job.newPoints[k], k, n);
    for (uint32_t m = n; m >= 2; --m) {
        LWPntID heldKey = job.oldPoints[m], heldValue = job.newPoints[m];
        job.oldPoints[m] = job.oldPoints[1];
        job.newPoints[m] = job.newPoints[1];
        Sift(job, heldKey, heldValue, 1, m - 1);
    }
}

// The first entry whose key is not below `source`, by halving entries 1 to fillCount.
LWPntID SearchNewPoint(const CloneJob &job, LWPntID source) {
    if (job.fillCount == 0) return nullptr;
    uint32_t lo = 1, hi = job.fillCount;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;  // the floor of (lo + hi) / 2, without overflow
        if (Key(job.oldPoints[mid]) < Key(source)) lo = mid + 1;
        else hi = mid;
    }
    return job.oldPoints[lo] == source ? job.newPoints[lo] : nullptr;
}

}  // namespace

void SortPointMap(CloneJob &job) {
    uint64_t digest;
    if (!KeysRise(job, digest)) HeapSort(job);
    // The same keys as the last copy's sort to the same entries: the table stays.
    RefreshPointLookup(job.lookup, job.oldPoints, job.fillCount, digest);
}

LWPntID FindNewPoint(const CloneJob &job, LWPntID source) {
    // The table's entry is the search's answer when it holds the key and no
    // entry before it does: in the sorted map that is the first not below it.
    const uint32_t entry = ProposedEntry(job.lookup, job.oldPoints, source);
    if (entry == 0 || entry > job.fillCount || (entry > 1 && job.oldPoints[entry - 1] == source))
        return SearchNewPoint(job, source);
    if (checkLookup && SearchNewPoint(job, source) != job.newPoints[entry]) ++lookupDisagreements;
    return job.newPoints[entry];
}

void CheckPointLookup(bool on) {
    checkLookup = on;
    lookupDisagreements = 0;
}

uint64_t PointLookupDisagreements() { return lookupDisagreements; }
