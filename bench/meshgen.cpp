// quorvane-meshgen DIR TARGETS: writes DIR/targets.obj (TARGETS selected quads),
// DIR/rock.obj and DIR/cube.obj (the seam cube, another background), and prints the in-memory size of the mesh that
// `quorvane apply` will make of them: positions (3 doubles), corners (one
// 4-byte index each), polygons (type and surface, 8 bytes) and UV values
// (2 floats per point, and per seam corner with its 8-byte key).
#include <cstdio>
#include <string>

#include "bench/bench_scenes.h"
#include "formats/obj/obj_format.h"
#include "testkit/write_file.h"

int main(int argc, char **argv) {
    if (argc != 3) return std::fprintf(stderr, "usage: quorvane-meshgen DIR TARGETS\n"), 2;
    const std::string dir = argv[1];
    const uint32_t targets = uint32_t(std::stoul(argv[2]));
    sim::Document document;
    uint32_t fg = document.AddLayer(sim::LayerRole::Foreground), bg = document.AddLayer(sim::LayerRole::Background);
    const uint32_t cube = document.AddLayer(sim::LayerRole::None);
    bench::AddTargets(document, fg, targets);
    bench::AddBackground(document, bg, "rock");
    bench::AddBackground(document, cube, "cube");
    std::string error;
    for (auto [layer, name] :
         {std::pair{fg, "targets.obj"}, std::pair{bg, "rock.obj"}, std::pair{cube, "cube.obj"}}) {
        auto write = [&, layer = layer](const tool::ContentSink &sink) {
            return tool::WriteObj(document, layer, {}, sink);
        };
        if (!tool::WriteFileAtomically(dir + "/" + name, write, error))
            return std::fprintf(stderr, "%s\n", error.c_str()), 1;
    }
    const sim::Layer &rock = document.layer(bg);
    const uint64_t rockCorners = rock.totalCorners();
    const uint64_t seams = document.CornerValueCount(0, bg);
    const uint64_t points = 2ull * (targets + 1) + uint64_t(targets) * rock.pointCount();
    const uint64_t polygons = targets + uint64_t(targets) * rock.polygonCount();
    const uint64_t corners = 4ull * targets + uint64_t(targets) * rockCorners;
    const uint64_t bytes = points * 24 + corners * 4 + polygons * 8 + uint64_t(targets) * rock.pointCount() * 8 +
                           uint64_t(targets) * seams * 16;
    std::printf("%llu %llu %llu %llu\n", (unsigned long long)points, (unsigned long long)polygons,
                (unsigned long long)corners, (unsigned long long)bytes);
    return 0;
}
