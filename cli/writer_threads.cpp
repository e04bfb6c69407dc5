#include "cli/writer_threads.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "platform/system_figures.h"

namespace tool {

namespace {

constexpr unsigned kMostThreads = 64;  // even when forced: each thread holds two blocks

// The processors this run may use (fewer than the machine's when it is pinned
// or in a cpuset), up to 8.
unsigned MachineThreads() { return std::clamp(UsableProcessors(), 1u, 8u); }

std::string Threads(unsigned count) { return std::to_string(count) + (count == 1 ? " thread" : " threads"); }

}  // namespace

unsigned WriterThreads(std::string &warning) {
    warning.clear();
    const char *forced = std::getenv("QUORVANE_THREADS");
    if (!forced) return MachineThreads();
    const char *end = forced + std::strlen(forced);
    unsigned long long count = 0;
    const auto [stop, error] = std::from_chars(forced, end, count);
    const bool whole = stop == end;
    if (whole && error == std::errc() && count >= 1 && count <= kMostThreads) return unsigned(count);
    const bool tooMany =
        whole && (error == std::errc::result_out_of_range || (error == std::errc() && count > kMostThreads));
    const std::string told = "QUORVANE_THREADS=\"" + std::string(forced) + "\" is not a number from 1 to " +
                             std::to_string(kMostThreads) + " (the cap)";
    if (tooMany) {
        warning = told + "; " + Threads(kMostThreads) + " are used";
        return kMostThreads;
    }
    const unsigned machine = MachineThreads();
    warning = told + "; the machine's " + Threads(machine) + (machine == 1 ? " is" : " are") + " used";
    return machine;
}

}  // namespace tool
