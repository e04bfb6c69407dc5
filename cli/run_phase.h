// What the run is doing, for the one message that can come from anywhere:
// an allocation that fails where no step catches it ends the run in main,
// which says "out of memory while PHASE", the phase naming its file.
#pragma once

#include <string>

namespace tool {

// The run is now `phase` ("reading fg.obj", "running the command on fg.obj").
void SetRunPhase(const std::string &phase);
// The latest phase set ("starting" before any).
std::string RunPhase();

}  // namespace tool
