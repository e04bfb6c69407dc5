// What the run is doing, for the one message that can come from anywhere:
// an allocation that fails where no step catches it ends the run in main,
// which says "out of memory while PHASE", the phase naming its file, with
// what the run held and was predicted to hold, and what to change.
#pragma once

#include <cstdint>
#include <string>

namespace tool {

// The run is now `phase` ("reading fg.obj", "running the command on fg.obj").
void SetRunPhase(const std::string &phase);
// The latest phase set ("starting" before any).
std::string RunPhase();

// The peak resident memory predicted for the run (cli/cost_prediction.h); 0: none yet.
void SetPredictedPeak(uint64_t bytes);
// "out of memory while PHASE (the run held 5.9 GB at its peak; 7.4 GB
// predicted); --select a part ...": what the run held, from the system, and
// what to change. Allocates: for a caller that has given memory back.
std::string OutOfMemoryWhile(const std::string &phase);

}  // namespace tool
