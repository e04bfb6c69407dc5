// Fuzzes the command against a hostile host.
#include <cstdio>
#include <cstdlib>

#include "fuzz/command_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (const char *broken = CheckCommandRun(data, size)) {
        std::fprintf(stderr, "invariant broken: %s\n", broken);
        std::abort();
    }
    return 0;
}
