#include "cli/writer_threads.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace tool {

namespace {
constexpr unsigned kMostThreads = 64;  // even when forced: each thread holds two blocks
}  // namespace

unsigned WriterThreads() {
    if (const char *forced = std::getenv("QUORVANE_THREADS")) {
        const char *end = forced + std::strlen(forced);
        unsigned count = 0;
        const auto [stop, error] = std::from_chars(forced, end, count);
        if (error == std::errc() && stop == end && count > 0) return std::min(count, kMostThreads);
    }
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

}  // namespace tool
