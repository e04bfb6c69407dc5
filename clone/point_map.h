// The point pass of one copy and its point map: background point (key) to new
// point (value), in the job's 1-based arrays oldPoints and newPoints. Entries
// 1 to fillCount hold the pairs of the current copy.
#pragma once

#include "clone/clone_job.h"
#include "host/lwhost.h"

// Point-scan callback (user data: the CloneJob): adds the point's placed copy,
// records the pair and copies the point's values in every vertex map, moved
// as value_motion.h says (normals and morphs turned, spots placed).
EDError CopyPoint(void *job, const EDPointInfo *point);
// Heap-sorts entries 1 to fillCount by key as unsigned 64-bit numbers, in
// place, each value moving with its key (unless they rise already), then
// brings the lookup table up to date with the sorted keys.
void SortPointMap(CloneJob &job);
// The new point of `source` in the sorted map, or null: the binary search's
// answer, found through the lookup table where it holds the key.
LWPntID FindNewPoint(const CloneJob &job, LWPntID source);

// A debug check, off unless turned on (the command fuzzer does): each answer
// the table gives is compared with the search's. Turning it on or off clears
// the count of answers that differed.
void CheckPointLookup(bool on);
uint64_t PointLookupDisagreements();
