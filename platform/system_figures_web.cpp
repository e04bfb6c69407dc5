// What the WebAssembly engine can give a run: its memory may grow to the
// build's maximum (4 GiB, 32-bit addresses), of which the heap's top has
// taken its part; the outputs are memory too, so no free space is told. The
// engine may refuse to grow before the maximum (a browser's own limit), which
// no figure here can tell: such a run ends "out of memory".
#include <emscripten/heap.h>
#include <unistd.h>

#include <cstdint>

#include "platform/system_figures.h"

namespace tool {

MemoryFigures SystemMemory() {
    MemoryFigures figures;
    const uint64_t most = emscripten_get_heap_max();
    const uint64_t taken = uint64_t(reinterpret_cast<uintptr_t>(sbrk(0)));
    figures.available = taken < most ? most - taken : 0;
    figures.availableIs = "the WebAssembly memory's room to grow";
    figures.addressLimit = most;
    return figures;
}

std::optional<uint64_t> FreeSpaceBeside(const std::string &) { return std::nullopt; }

// The memory only grows: its size now is the most it has held.
uint64_t PeakResidentBytes() { return emscripten_get_heap_size(); }

// The web build runs on the calling thread alone.
unsigned UsableProcessors() { return 1; }

}  // namespace tool
