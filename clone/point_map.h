// The point pass of one copy and its point map: background point (key) to new
// point (value), in the job's 1-based arrays oldPoints and newPoints. Entries
// 1 to fillCount hold the pairs of the current copy.
#pragma once

#include "clone/clone_job.h"
#include "host/lwhost.h"

// Point-scan callback (user data: the CloneJob): adds the point's placed copy,
// records the pair and copies the point's values in every vertex map.
EDError CopyPoint(void *job, const EDPointInfo *point);
// Heap-sorts entries 1 to fillCount by key as unsigned 64-bit numbers, in
// place, each value moving with its key.
void SortPointMap(CloneJob &job);
// Binary search of the sorted map: the new point of `source`, or null.
LWPntID FindNewPoint(const CloneJob &job, LWPntID source);
