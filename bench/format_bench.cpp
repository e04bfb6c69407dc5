// What the file formats cost on a large result: the rock copied onto N
// targets (seams and a weight map included), written as OBJ on 1 to 15
// threads, read back, and written as LWO2 and as glTF (.glb and .gltf on 1
// to 15 threads, .glb read back too), to a sink that only counts; and OBJ
// written from a grid whose every point holds a UV of its own, so that
// every block brings vt lines. Bytes per second are the figure to compare;
// `--smoke` runs each case once on a small scene.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_scenes.h"
#include "bench/smoke_flag.h"
#include "clone/activate.h"
#include "sim/host/host.h"
#include "sim/document/scene.h"
#include "formats/gltf/gltf_format.h"
#include "formats/lwo/lwo_format.h"
#include "formats/obj/obj_format.h"
#include "testkit/mesh_files.h"

namespace {

bool smoke = false;

// The command's result, made once: the foreground layer of a run of the rock
// onto `targets` quads.
struct Result {
    std::unique_ptr<sim::Host> host;
    uint32_t layer = 0;
    std::string obj;  // the layer as OBJ
    std::string glb;  // and as .glb
    const sim::Document &document() const { return host->document; }
};

const Result &TheResult() {
    static const Result result = [] {
        Result made;
        made.host = std::make_unique<sim::Host>(sim::HostOptions{sim::HandleScheme::Ascending, /*journal=*/false});
        sim::TwoLayers layers = sim::MakeTwoLayers(made.host->document);
        bench::AddTargets(made.host->document, layers.fg, smoke ? 20 : 2000);
        bench::AddBackground(made.host->document, layers.bg, "rock");
        made.host->Activate(CloneActivate);
        made.layer = layers.fg;
        made.obj = tool::FormatObj(made.host->document, made.layer, {});
        tool::WriteGltf(made.host->document, {made.layer}, tool::GltfContainer::Glb,
                        [&](std::string_view piece) { return made.glb.append(piece), true; });
        return made;
    }();
    return result;
}

// A side × side grid of quads, each point with a UV no other point holds.
struct Grid {
    sim::Document document;
    uint32_t layer = document.AddLayer(sim::LayerRole::Foreground);
};

const Grid &TheGrid() {
    static const Grid grid = [] {
        Grid made;
        const uint32_t side = smoke ? 16 : 1000, uv = made.document.AddVMap(LWVMAP_TXUV, "UV", 2);
        for (uint32_t y = 0; y < side; ++y)
            for (uint32_t x = 0; x < side; ++x) {
                const uint32_t point = made.document.AddPoint(made.layer, {double(x), 0.0, double(y)});
                made.document.SetPointValue(uv, made.layer, point, {float(x) / float(side), float(y) / float(side)});
            }
        for (uint32_t y = 0; y + 1 < side; ++y)
            for (uint32_t x = 0; x + 1 < side; ++x) {
                const uint32_t a = y * side + x;
                made.document.AddPolygon(made.layer, {a, a + 1, a + 1 + side, a + side});
            }
        return made;
    }();
    return grid;
}

// A sink that keeps nothing: the writers' own cost, without the disk's.
struct CountingSink {
    uint64_t bytes = 0;
    tool::ContentSink sink() {
        return [this](std::string_view piece) {
            bytes += piece.size();
            benchmark::DoNotOptimize(piece.data());
            return true;
        };
    }
};

void WriteObj(benchmark::State &state) {
    const Result &result = TheResult();
    const unsigned threads = unsigned(state.range(0));
    uint64_t bytes = 0;
    for (auto _ : state) {
        CountingSink counter;
        tool::WriteObj(result.document(), result.layer, {}, counter.sink(), nullptr, threads);
        bytes = counter.bytes;
    }
    if (bytes != result.obj.size()) state.SkipWithError("the OBJ text came out of another length");
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}

void WriteObjDistinctUVs(benchmark::State &state) {
    const Grid &grid = TheGrid();
    const unsigned threads = unsigned(state.range(0));
    uint64_t bytes = 0;
    for (auto _ : state) {
        CountingSink counter;
        tool::WriteObj(grid.document, grid.layer, {}, counter.sink(), nullptr, threads);
        bytes = counter.bytes;
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}

void ParseObj(benchmark::State &state) {
    const Result &result = TheResult();
    for (auto _ : state) {
        sim::Document document;
        const uint32_t layer = document.AddLayer(sim::LayerRole::Foreground);
        tool::ObjInfo info;
        std::string error;
        if (!tool::ParseObj(result.obj, "result.obj", document, layer, info, error)) state.SkipWithError(error.c_str());
        state.PauseTiming();  // the document goes outside the timing
        { sim::Document gone = std::move(document); }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * result.obj.size()));
}

void WriteLwo(benchmark::State &state) {
    const Result &result = TheResult();
    const tool::LwoObject object = tool::SingleLayerObject(result.layer);
    uint64_t bytes = 0;
    for (auto _ : state) {
        CountingSink counter;
        std::string error;
        if (!tool::WriteLwo(result.document(), object, counter.sink(), error, unsigned(state.range(0))))
            state.SkipWithError(error.c_str());
        bytes = counter.bytes;
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}

void FormatLwo(benchmark::State &state) {
    const Result &result = TheResult();
    const tool::LwoObject object = tool::SingleLayerObject(result.layer);
    uint64_t bytes = 0;
    for (auto _ : state) {
        std::string written, error;
        if (!tool::FormatLwo(result.document(), object, written, error)) state.SkipWithError(error.c_str());
        bytes = written.size();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}

void WriteGltfContainer(benchmark::State &state, tool::GltfContainer container) {
    const Result &result = TheResult();
    const unsigned threads = unsigned(state.range(0));
    uint64_t bytes = 0;
    for (auto _ : state) {
        CountingSink counter;
        std::string refusal;
        if (!tool::WriteGltf(result.document(), {result.layer}, container, counter.sink(), &refusal, nullptr, {},
                             threads))
            state.SkipWithError(refusal.c_str());
        bytes = counter.bytes;
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}

void WriteGlb(benchmark::State &state) { WriteGltfContainer(state, tool::GltfContainer::Glb); }
void WriteGltf(benchmark::State &state) { WriteGltfContainer(state, tool::GltfContainer::Embedded); }

void ParseGlb(benchmark::State &state) {
    const Result &result = TheResult();
    for (auto _ : state) {
        sim::Document document;
        const uint32_t layer = document.AddLayer(sim::LayerRole::None);
        tool::GltfInfo info;
        std::string error;
        if (!tool::ParseGltf(result.glb, "result.glb", {}, document, layer, info, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(document.layer(layer).polygonCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * result.glb.size()));
}

void Register(const char *name, void (*run)(benchmark::State &), std::vector<int64_t> args = {}) {
    auto *b = benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond)->UseRealTime();
    for (int64_t arg : args) b->Arg(arg);
    if (smoke) b->Iterations(1);
    else b->MinTime(2.0);  // several iterations: this machine is noisy
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<char *> args = bench::WithoutSmokeFlag(argc, argv, smoke);
    int count = int(args.size());
    Register("WriteObj/threads", WriteObj, {1, 2, 4, 8, 15});
    Register("WriteObjDistinctUVs/threads", WriteObjDistinctUVs, {1, 2, 4, 8, 15});
    Register("ParseObj", ParseObj);
    Register("WriteLwo/threads", WriteLwo, {1, 2, 4, 8});
    Register("FormatLwo", FormatLwo);
    Register("WriteGlb/threads", WriteGlb, {1, 2, 4, 8, 15});
    Register("WriteGltf/threads", WriteGltf, {1, 2, 4, 8, 15});
    Register("ParseGlb", ParseGlb);
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
