// What a run costs at scale: end to end through the simulated host, through
// the store host (the thinnest host that keeps everything), the command alone
// against the thin host that keeps nothing, and the memory-bound floor (the
// same points transformed into a preallocated array), side by side, with the
// ratios printed at the end. `--smoke` runs each small case once.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_scenes.h"
#include "testkit/mesh_arrays.h"
#include "bench/smoke_flag.h"
#include "testkit/store_host.h"
#include "bench/thin_host.h"
#include "clone/activate.h"
#include "clone/placement.h"
#include "sim/host/host.h"
#include "sim/document/scene.h"
#include "picture/render.h"

namespace {

bool smoke = false;

void SetCounters(benchmark::State &state, uint64_t outputPoints) {
    state.counters["points/s"] =
        benchmark::Counter(double(outputPoints), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["out_points"] = double(outputPoints);
}

// Every call the command made into the host, of every operation.
uint64_t HostCallCount(const sim::Host &host) {
    uint64_t calls = 0;
    for (size_t op = 0; op < sim::kOpCount; ++op) calls += host.CallCount(sim::Op(op));
    return calls;
}

void EndToEnd(benchmark::State &state, std::string background) {
    const uint32_t targets = uint32_t(state.range(0));
    uint64_t output = 0, calls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            sim::Host host({sim::HandleScheme::Ascending, /*journal=*/false});
            sim::TwoLayers layers = sim::MakeTwoLayers(host.document);
            bench::AddTargets(host.document, layers.fg, targets);
            bench::AddBackground(host.document, layers.bg, background);
            const size_t before = host.document.layer(layers.fg).pointCount();
            state.ResumeTiming();
            host.Activate(CloneActivate);
            state.PauseTiming();
            output = host.document.layer(layers.fg).pointCount() - before;
            calls = HostCallCount(host);
            if (output != uint64_t(targets) * host.document.layer(layers.bg).pointCount())
                state.SkipWithError("the run did not copy the background onto every target");
        }  // the document goes outside the timing
        state.ResumeTiming();
    }
    SetCounters(state, output);
    state.counters["host_calls"] = double(calls);
}

void Floor(benchmark::State &state, std::string background) {
    const uint32_t targets = uint32_t(state.range(0));
    sim::Document document;
    uint32_t layer = document.AddLayer(sim::LayerRole::Background);
    bench::AddBackground(document, layer, background);
    const sim::Layer &source = document.layer(layer);
    std::vector<double> out(size_t(targets) * source.pointCount() * 3);
    for (auto _ : state) {
        double *write = out.data();
        for (uint32_t t = 0; t < targets; ++t) {
            PlacementMatrix matrix;
            ResetPlacement(matrix);
            const double normal[3] = {0.6, 0.8, 0.0}, centre[3] = {double(t), 0.0, 0.5};
            OrientToNormal(matrix, normal);
            TranslatePlacement(matrix, centre);
            for (uint32_t point = 0; point < source.pointCount(); ++point) {
                TransformPoint(matrix, source.position(point).data(), write);
                write += 3;
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, uint64_t(targets) * source.pointCount());
}

void Thin(benchmark::State &state) {
    bench::ThinScene scene = bench::MakeThinCube();
    scene.targets = uint32_t(state.range(0));
    uint64_t output = 0;
    for (auto _ : state) output = bench::RunOnThinHost(scene, CloneActivate);
    if (output != uint64_t(scene.targets) * 8) state.SkipWithError("the thin host run copied the wrong count");
    SetCounters(state, output);
}

// The same scenes through the store host: what the command costs with a host
// that keeps everything it adds and does nothing else.
void Store(benchmark::State &state, std::string background) {
    const bench::MeshArrays targets = bench::MakeTargetStrip(uint32_t(state.range(0)));
    const bench::MeshArrays mesh = bench::MakeBackground(background);
    uint64_t output = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            bench::StoreHost host(targets, mesh);
            const uint64_t before = host.document().pointCount();
            state.ResumeTiming();
            host.Activate(CloneActivate);
            state.PauseTiming();
            output = host.document().pointCount() - before;
            if (output != uint64_t(targets.polygonCount()) * mesh.pointCount())
                state.SkipWithError("the store host run did not copy the background onto every target");
        }  // the document goes outside the timing
        state.ResumeTiming();
    }
    SetCounters(state, output);
}

// The picture of a layer of `range(0)` quads, as `--png` draws it.
void Render(benchmark::State &state) {
    sim::Document document;
    uint32_t layer = document.AddLayer(sim::LayerRole::Foreground);
    const int side = int(std::lround(std::sqrt(double(state.range(0)))));
    sim::AddGrid(document, layer, side, side);
    tool::RenderOptions view;
    for (auto _ : state) benchmark::DoNotOptimize(tool::RenderLayer(document, layer, view).rgb.data());
    state.counters["polygons"] = double(document.layer(layer).polygonCount());
}

// Keeps each run's nanoseconds per output point, for the table at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}  // plain text: the output often goes to a file
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            auto points = run.counters.find("out_points");
            if (points == run.counters.end() || points->second.value == 0) continue;
            double seconds = run.real_accumulated_time / double(run.iterations);
            const std::string name = run.run_name.function_name + "/" + run.run_name.args;
            nsPerPoint[name] = seconds * 1e9 / points->second.value;
            auto calls = run.counters.find("host_calls");
            if (calls != run.counters.end() && calls->second.value > 0)
                nsPerCall[name] = {seconds * 1e9 / calls->second.value, calls->second.value};
        }
    }
    std::map<std::string, double> nsPerPoint;
    std::map<std::string, std::pair<double, double>> nsPerCall;  // ns per host call, and the calls
};

void PrintRatios(const std::map<std::string, double> &ns) {
    std::printf("\n%-28s %12s %12s %10s\n", "case", "ns/point", "floor ns/pt", "ratio");
    for (const auto &[name, value] : ns) {
        if (name.rfind("Floor/", 0) == 0) continue;
        const std::string floorName = "Floor/" + name.substr(name.find('/') + 1);
        auto floor = ns.find(floorName);
        if (floor == ns.end()) continue;
        std::printf("%-28s %12.2f %12.3f %9.1fx\n", name.c_str(), value, floor->second, value / floor->second);
    }
    auto small = ns.find("EndToEnd/cube/1000"), large = ns.find("EndToEnd/cube/100000");
    if (small != ns.end() && large != ns.end())
        std::printf("\nscaling, cube: ns/point at 100,000 targets / at 1,000 = %.2f (target at most 1.3)\n",
                    large->second / small->second);
}

// Per scene and size: the simulator against the store host, and the store
// host against the floor, in ns per output point.
void PrintHostRatios(const std::map<std::string, double> &ns) {
    auto cell = [&](const std::string &name) {
        auto found = ns.find(name);
        return found == ns.end() ? -1.0 : found->second;
    };
    auto print = [](double value, const char *format) {
        if (value < 0) std::printf("%10s", "-");
        else std::printf(format, value);
    };
    std::printf("\n%-14s %10s %10s %10s %10s %10s\n", "case", "sim ns/pt", "store", "floor", "sim/store",
                "store/floor");
    for (const auto &[name, value] : ns) {
        if (name.rfind("Store/", 0) != 0) continue;
        const std::string scene = name.substr(6);
        const double sim = cell("EndToEnd/" + scene), floor = cell("Floor/" + scene);
        std::printf("%-14s ", scene.c_str());
        print(sim, "%10.2f");
        std::printf(" %10.2f ", value);
        print(floor, "%10.3f");
        std::printf(" ");
        print(sim < 0 ? -1 : sim / value, "%9.2fx");
        std::printf(" ");
        print(floor < 0 ? -1 : value / floor, "%9.1fx");
        std::printf("\n");
    }
}

// The command phase through the simulated host, per call the command made.
void PrintCallCosts(const std::map<std::string, std::pair<double, double>> &ns) {
    std::printf("\n%-28s %14s %12s\n", "command phase", "host calls", "ns/call");
    for (const auto &[name, cost] : ns) std::printf("%-28s %14.0f %12.2f\n", name.c_str(), cost.second, cost.first);
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<char *> args = bench::WithoutSmokeFlag(argc, argv, smoke);
    int count = int(args.size());
    const std::vector<int64_t> cube = {1, 100, 1000, 10000, 100000}, rock = {1, 100, 1000, 10000};
    for (const auto &[name, sizes] : {std::pair{std::string("cube"), cube}, std::pair{std::string("rock"), rock}}) {
        for (int64_t n : sizes) {
            if (smoke && n > 100) continue;
            auto *e = benchmark::RegisterBenchmark(("EndToEnd/" + name).c_str(), EndToEnd, name);
            auto *f = benchmark::RegisterBenchmark(("Floor/" + name).c_str(), Floor, name);
            for (auto *b : {e, f}) {
                b->Arg(n)->Unit(benchmark::kMillisecond)->UseRealTime();
                if (smoke) b->Iterations(1);
                else b->MinTime(1.0);  // several iterations even of the large cases: this machine is noisy
            }
            if (name == "cube") {
                auto *t = benchmark::RegisterBenchmark("Thin/cube", Thin);
                t->Arg(n)->Unit(benchmark::kMillisecond)->UseRealTime();
                if (smoke) t->Iterations(1);
            }
        }
    }
    // The store host at the simulator's sizes and at 100,000 rocks, with that size's floor.
    auto timed = [](benchmark::internal::Benchmark *b, int64_t n) {
        b->Arg(n)->Unit(benchmark::kMillisecond)->UseRealTime();
        if (smoke) b->Iterations(1);
        else b->MinTime(1.0);
    };
    for (const auto &[name, sizes] : {std::pair{std::string("cube"), cube}, std::pair{std::string("rock"), rock}})
        for (int64_t n : sizes)
            if (!smoke || n <= 100) timed(benchmark::RegisterBenchmark(("Store/" + name).c_str(), Store, name), n);
    if (!smoke) {
        timed(benchmark::RegisterBenchmark("Store/rock", Store, std::string("rock")), 100000);
        timed(benchmark::RegisterBenchmark("Floor/rock", Floor, std::string("rock")), 100000);
    }
    auto *render = benchmark::RegisterBenchmark("Render/grid", Render);
    render->Arg(smoke ? 10000 : 1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
    if (smoke) render->Iterations(1);
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter.nsPerPoint);
    PrintHostRatios(reporter.nsPerPoint);
    PrintCallCosts(reporter.nsPerCall);
    benchmark::Shutdown();
    return 0;
}
