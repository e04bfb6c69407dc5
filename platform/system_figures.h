// What the system can give a run, asked once before the command runs: the
// memory available (/proc/meminfo's MemAvailable and SwapFree on Linux;
// GlobalMemoryStatusEx's commit still available on Windows), the address
// space a process may take (RLIMIT_AS, `ulimit -v`), the free space in an
// output's folder (statvfs; GetDiskFreeSpaceExW), and the process's peak
// resident memory so far (getrusage; GetProcessMemoryInfo), the processors
// the process may run on (its affinity: a run pinned by taskset, or a
// container's cpuset, has fewer than the machine). A figure the
// system does not tell is left empty: nothing is then checked against it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tool {

struct MemoryFigures {
    std::optional<uint64_t> available;     // memory the system can give now, swap included, in bytes
    const char *availableIs = "";          // what `available` counts, for messages
    std::optional<uint64_t> addressLimit;  // the address space a process may take; empty: no limit
};

// The system's memory figures now.
MemoryFigures SystemMemory();

// The bytes free to this user in the folder that holds `path` (a file to
// be made there), or empty when the system does not say.
std::optional<uint64_t> FreeSpaceBeside(const std::string &path);

// The most resident memory this process has held so far, in bytes (0 when
// the system does not say).
uint64_t PeakResidentBytes();

// How many processors the calling thread may run on (sched_getaffinity;
// GetProcessAffinityMask), at least 1; the machine's count where the system
// does not say.
unsigned UsableProcessors();

}  // namespace tool
