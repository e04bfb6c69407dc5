#include "cli/run_phase.h"

#include <mutex>

namespace tool {

namespace {

std::mutex gMutex;
std::string gPhase = "starting";

}  // namespace

void SetRunPhase(const std::string &phase) {
    const std::lock_guard<std::mutex> lock(gMutex);
    try {
        gPhase = phase;
    } catch (...) {
        // No room to note it: the message names the phase before.
    }
}

std::string RunPhase() {
    const std::lock_guard<std::mutex> lock(gMutex);
    return gPhase;
}

}  // namespace tool
