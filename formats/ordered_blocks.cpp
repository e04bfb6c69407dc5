/*
 * Settles how many threads to use: the caller's number if not zero, else QUORVANE_THREADS, else
 * the hardware's count.
 */
#include "formats/ordered_blocks.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace tool {

namespace {
constexpr unsigned kMostThreads = 64;  // even when forced: each thread holds two blocks
}  // namespace

unsigned WriterThreads(unsigned requested) {
    if (requested > 0) return requested;
    if (const char *forced = std::getenv("QUORVANE_THREADS")) {
        const char *end = forced + std::strlen(forced);
        unsigned count = 0;
        const auto [stop, error] = std::from_chars(forced, end, count);
        // The whole text must be a number above zero: "8x", "0" or an empty value falls through.
        if (error == std::errc() && stop == end && count > 0) return std::min(count, kMostThreads);
    }
    // A count of 0, meaning unknown, becomes 1.
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

}  // namespace tool
