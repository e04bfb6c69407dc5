// lwo-copy IN.lwo OUT.lwo: reads an object and writes it back, for the
// outside check that assimp reads what the tool writes.
#include <cstdio>
#include <fstream>

#include "formats/lwo/lwo_format.h"
#include "testkit/mesh_files.h"

int main(int argc, char **argv) {
    if (argc != 3) return std::fprintf(stderr, "usage: lwo-copy IN.lwo OUT.lwo\n"), 2;
    sim::Document document;
    tool::LwoObject object;
    std::string error, bytes;
    if (!tool::ReadLwo(argv[1], document, object, error) || !tool::FormatLwo(document, object, bytes, error))
        return std::fprintf(stderr, "%s\n", error.c_str()), 1;
    std::ofstream(argv[2], std::ios::binary) << bytes;
    return 0;
}
