// The workspace of one run: the survey's numbers, every buffer of the run
// (allocated once, here), the placement of the copy being made, the build
// edit and the monitor. Lives in the activation's automatic storage.
#pragma once

#include <cstddef>
#include <cstdint>

#include "clone/placement.h"
#include "clone/point_lookup.h"
#include "host/lwhost.h"

enum CloneJobStatus : int32_t {
    kCloneJobReady = 0,
    kCloneJobNoMemory = 1,  // an allocation failed
    kCloneJobBadSize = 2,   // a size does not allow a run
};

struct CloneJob {
    int32_t status;
    PlacementMatrix matrix;
    uint32_t fillCount;  // targets collected, then points copied in the current copy
    uint32_t bgPointCount;
    uint32_t targetCapacity;
    uint32_t bgPolygonCount;
    int32_t maxVMapDim;
    int32_t maxPolySize;
    uint32_t targetCount;  // entries of `targets` the collection filled
    LWPolID *targets;      // targetCapacity entries
    LWPntID *newPoints;    // bgPointCount + 1 entries; the point map's values, from 1
    LWPntID *oldPoints;    // bgPointCount + 1 entries; the point map's keys, from 1
    LWPntID *polyPoints;   // maxPolySize entries
    float *vmapValues;     // maxVMapDim entries
    PointLookup lookup;    // the point map's shortcut; its own allocation, and optional
    MeshEditOp *edit;      // the open build edit, set by the driver
    LWMonitor *monitor;    // the progress monitor, or null

    // Builds the workspace; `status` tells whether a run can go on. Never
    // throws: a failed allocation is status 1 with the earlier arrays freed.
    CloneJob(uint32_t targetCapacity, uint32_t bgPointCount, uint32_t bgPolygonCount, int32_t maxVMapDim,
             int32_t maxPolySize);
    ~CloneJob();
    CloneJob(const CloneJob &) = delete;
    CloneJob &operator=(const CloneJob &) = delete;
};

// Frees the arrays that exist, the lookup table included (and nulls them, so
// a second call frees nothing).
void ReleaseCloneJob(CloneJob &job);

// Allocation of the workspace arrays, zero-filled: a seam for tests, which may
// make it fail. Null arguments restore calloc and free.
using CloneJobAllocate = void *(*)(size_t count, size_t size);
using CloneJobFree = void (*)(void *memory);
void SetCloneJobAllocator(CloneJobAllocate allocate, CloneJobFree release);
