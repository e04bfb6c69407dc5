#include <windows.h>
// GetProcessMemoryInfo as kernel32's K32GetProcessMemoryInfo: no psapi.dll needed.
#define PSAPI_VERSION 2
#include <psapi.h>

#include <algorithm>
#include <thread>

#include "platform/system_figures.h"
#include "platform/utf8_path.h"
#include "platform/windows_paths.h"

namespace tool {

MemoryFigures SystemMemory() {
    MemoryFigures figures;
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    // What may still be committed (memory and page file together) is what a run can be given.
    if (GlobalMemoryStatusEx(&status)) figures.available = status.ullAvailPageFile;
    figures.availableIs = "the memory and page file still free to commit";
    return figures;  // a process's address space has no limit a user sets on Windows
}

std::optional<uint64_t> FreeSpaceBeside(const std::string &path) {
    const std::string plain = PlainPath(path);
    std::string folder = plain.substr(0, WindowsEntryStart(plain));
    if (folder.empty()) folder = ".";
    std::wstring wide;
    ULARGE_INTEGER freeToCaller{};
    if (!WidenUtf8(folder, wide) || !GetDiskFreeSpaceExW(wide.c_str(), &freeToCaller, nullptr, nullptr))
        return std::nullopt;
    return uint64_t(freeToCaller.QuadPart);
}

uint64_t PeakResidentBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return uint64_t(counters.PeakWorkingSetSize);
}

unsigned UsableProcessors() {
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return unsigned(__builtin_popcountll(uint64_t(process)));
    return std::max(std::thread::hardware_concurrency(), 1u);
}

}  // namespace tool
