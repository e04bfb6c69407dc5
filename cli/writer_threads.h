// How many threads the writers may format an output on: the one place the
// tool reads QUORVANE_THREADS (the writers take the count in their options,
// formats/mesh_format.h).
#pragma once

namespace tool {

// QUORVANE_THREADS when it holds a positive number (at most 64), else the
// machine's threads, at most 8; at least 1.
unsigned WriterThreads();

}  // namespace tool
