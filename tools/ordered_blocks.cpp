/*
 * Picks a thread count from the first source that yields a usable one: the caller, the
 * environment, then the hardware.
 */
#include "tools/ordered_blocks.h"

#include <algorithm>
#include <cstdlib>

namespace tool {

unsigned WriterThreads(unsigned requested) {
    if (requested > 0) return requested;
    if (const char *forced = std::getenv("QUORVANE_THREADS")) {
        char *end = nullptr;
        const unsigned long count = std::strtoul(forced, &end, 10);
        // Trailing text voids the value, so "4x" falls through to the hardware count, while "300"
        // becomes 256.
        if (end != forced && *end == '\0' && count > 0) return unsigned(std::min(count, 256ul));
    }
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

}  // namespace tool
