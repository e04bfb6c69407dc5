#include "clone/clone_job.h"

#include <cstdlib>

namespace {

CloneJobAllocate allocateArray = std::calloc;
CloneJobFree freeArray = std::free;

// Zero-filled, so no entry is ever read before it is written: an unfilled
// handle is null, which matches nothing. A request for 0 entries still gets
// a valid (empty) array.
template <typename T>
T *AllocateArray(size_t count) {
    return static_cast<T *>(allocateArray(count == 0 ? 1 : count, sizeof(T)));
}

template <typename T>
void FreeArray(T *&array) {
    if (array) freeArray(array);
    array = nullptr;
}

// A size that allows no run: status 2, unless an allocation already failed.
void Refuse(CloneJob &job) {
    if (job.status == kCloneJobReady) job.status = kCloneJobBadSize;
}

// A failed allocation: status 1, and the arrays allocated before it go.
void FailAllocation(CloneJob &job) {
    job.status = kCloneJobNoMemory;
    ReleaseCloneJob(job);
}

}  // namespace

CloneJob::CloneJob(uint32_t targetCapacity_, uint32_t bgPointCount_, uint32_t bgPolygonCount_, int32_t maxVMapDim_,
                   int32_t maxPolySize_)
    : status(kCloneJobReady), matrix{}, fillCount(0), bgPointCount(bgPointCount_), targetCapacity(targetCapacity_),
      bgPolygonCount(bgPolygonCount_), maxVMapDim(maxVMapDim_), maxPolySize(maxPolySize_), targetCount(0),
      targets(nullptr), newPoints(nullptr), oldPoints(nullptr), polyPoints(nullptr), vmapValues(nullptr), lookup{},
      edit(nullptr), monitor(nullptr) {
    if (targetCapacity > 0) {
        if (!(targets = AllocateArray<LWPolID>(targetCapacity))) FailAllocation(*this);
    } else {
        Refuse(*this);
    }

    if (status == kCloneJobReady && bgPointCount > 0) {
        const uint32_t entries = bgPointCount + 1;  // 1-based map; the survey keeps this in range
        if (!(newPoints = AllocateArray<LWPntID>(entries)) || !(oldPoints = AllocateArray<LWPntID>(entries)))
            FailAllocation(*this);
    } else {
        Refuse(*this);
    }

    if (status == kCloneJobReady && maxPolySize > 0) {
        if (!(polyPoints = AllocateArray<LWPntID>(size_t(maxPolySize)))) FailAllocation(*this);
    } else {
        Refuse(*this);
    }

    if (status == kCloneJobReady && maxVMapDim >= 0) {
        if (!(vmapValues = AllocateArray<float>(size_t(maxVMapDim)))) FailAllocation(*this);
    } else {
        Refuse(*this);
    }

    // Outside the arrays' allocator: the run goes on without it when it fails.
    if (status == kCloneJobReady) AllocatePointLookup(lookup, bgPointCount);
    ResetPlacement(matrix);
}

CloneJob::~CloneJob() { ReleaseCloneJob(*this); }

void ReleaseCloneJob(CloneJob &job) {
    FreeArray(job.targets);
    FreeArray(job.newPoints);
    FreeArray(job.polyPoints);
    FreeArray(job.oldPoints);
    FreeArray(job.vmapValues);
    ReleasePointLookup(job.lookup);
}

void SetCloneJobAllocator(CloneJobAllocate allocate, CloneJobFree release) {
    allocateArray = allocate ? allocate : std::calloc;
    freeArray = release ? release : std::free;
}
