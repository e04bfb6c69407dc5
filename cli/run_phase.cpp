/*
 * Holds the current phase and the predicted peak for the whole process, so that an out-of-memory
 * message can be worded without a run record. The mutex guards the phase and the peak is atomic,
 * so one thread may set them while another reads.
 */
#include "cli/run_phase.h"

#include <atomic>
#include <mutex>

#include "platform/byte_size.h"
#include "platform/system_figures.h"

namespace tool {

namespace {

std::mutex gMutex;
std::string gPhase = "starting";
std::atomic<uint64_t> gPredictedPeak{0};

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

void SetPredictedPeak(uint64_t bytes) { gPredictedPeak = bytes; }

std::string OutOfMemoryWhile(const std::string &phase) {
    const uint64_t held = PeakResidentBytes(), predicted = gPredictedPeak;
    std::string figures;
    // A zero figure is left out, and when both are zero the parentheses go too.
    if (held > 0) figures = "the run held " + ShortByteSize(held) + " at its peak";
    if (predicted > 0) figures += (figures.empty() ? "" : "; ") + ShortByteSize(predicted) + " predicted";
    return "out of memory while " + phase + (figures.empty() ? "" : " (" + figures + ")") +
           "; --select a part of the foreground, take a smaller background, or give the run more memory";
}

}  // namespace tool
