// Fuzzes the tool's glTF reader and writer with arbitrary bytes.
#include <cstdio>
#include <cstdlib>

#include "fuzz/gltf_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (const char *broken = CheckGltfBytes(std::string(reinterpret_cast<const char *>(data), size))) {
        std::fprintf(stderr, "invariant broken: %s\n", broken);
        std::abort();
    }
    return 0;
}
