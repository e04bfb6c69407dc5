/*
 * Asks the kernel afresh on each call and keeps no state; a query that fails gives an empty
 * figure, 0 or the fallback count, not an error.
 */
#include <sched.h>
#include <sys/resource.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/path_parts_posix.h"
#include "platform/system_figures.h"

namespace tool {

namespace {

// The kB figures of /proc/meminfo named `wanted`, summed; empty when none is there.
std::optional<uint64_t> MeminfoKilobytes(std::initializer_list<const char *> wanted) {
    std::FILE *file = std::fopen("/proc/meminfo", "r");
    if (!file) return std::nullopt;
    std::optional<uint64_t> total;
    char name[64];
    unsigned long long kilobytes = 0;
    // The result is in bytes: 1000 kB and 24 kB sum to 1048576. A line without the kB unit still
    // converts two fields, so it does not end the loop.
    while (std::fscanf(file, "%63s %llu kB\n", name, &kilobytes) == 2)
        for (const char *field : wanted)
            if (std::strcmp(name, field) == 0) total = total.value_or(0) + kilobytes * 1024;
    std::fclose(file);
    return total;
}

}  // namespace

MemoryFigures SystemMemory() {
    MemoryFigures figures;
    figures.available = MeminfoKilobytes({"MemAvailable:", "SwapFree:"});
    figures.availableIs = "MemAvailable and SwapFree";
    rlimit limit{};
    // rlim_cur is the soft limit, the one the kernel enforces.
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) figures.addressLimit = limit.rlim_cur;
    return figures;
}

std::optional<uint64_t> FreeSpaceBeside(const std::string &path) {
    struct statvfs folder {};
    if (statvfs(FolderOf(path).c_str(), &folder) != 0) return std::nullopt;
    // f_bavail counts blocks of f_frsize bytes that an unprivileged user may take. It is widened
    // first so that the product cannot overflow 32 bits.
    return uint64_t(folder.f_bavail) * folder.f_frsize;
}

uint64_t PeakResidentBytes() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return uint64_t(usage.ru_maxrss) * 1024;  // Linux counts it in KiB
}

unsigned UsableProcessors() {
#ifdef __linux__
    cpu_set_t allowed;
    // Pid 0 means the calling thread. The call fails where the kernel's mask is larger than
    // cpu_set_t, and the count below is then used.
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return unsigned(CPU_COUNT(&allowed));
#endif
    // hardware_concurrency may return 0 when it cannot tell.
    return std::max(std::thread::hardware_concurrency(), 1u);
}

}  // namespace tool
