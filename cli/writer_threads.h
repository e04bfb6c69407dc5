// How many threads the writers may format an output on: the one place the
// tool reads QUORVANE_THREADS (the writers take the count in their options,
// formats/mesh_format.h).
#pragma once

#include <string>

namespace tool {

// QUORVANE_THREADS when it holds a number from 1 to the cap (64), else the
// processors the run may use (its affinity: taskset, a cpuset), at most 8. A value that is not such a number sets
// `warning` to say so, the cap and what is used instead (the cap itself for
// a larger number); `warning` is left empty otherwise.
unsigned WriterThreads(std::string &warning);

}  // namespace tool
