// The sliced run: the command's own decisions first, on the whole document;
// then the room for every slice's additions; then the slices, each on its
// own thread and host, filling their rooms; then the room kept or taken back.
#include "cli/sliced_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "clone/activate.h"
#include "cli/slice_plan.h"
#include "cli/slice_room.h"

namespace tool {

namespace {

// Counts at which the whole run comes near what the host's arrays can
// number: there the command runs once, so that it meets those limits where
// one run meets them. So does a document of several foreground or background
// layers (the slices' room is made for one of each), one whose polygon
// types the foreground could not all take, and one whose result holds more
// points or polygons than the host's handles can name (the host refuses the
// element past its limits; one run meets it at that element).
constexpr uint64_t kSlicedCountLimit = uint64_t(1) << 31;

bool WithinSlicedLimits(const sim::Document &document, const sim::TwoLayers &layers, uint64_t copies,
                        const sim::HandleLimits &handles) {
    if (document.LayersWithRole(sim::LayerRole::Foreground).size() != 1 ||
        document.LayersWithRole(sim::LayerRole::Background).size() != 1)
        return false;
    const sim::Layer &fg = document.layer(layers.fg), &bg = document.layer(layers.bg);
    for (uint32_t map = 0; map < document.vmaps().size(); ++map)
        if (const sim::LayerValues *values = fg.values(map);
            values && values->corners.poolSize() + copies * bg.totalCorners() >= kSlicedCountLimit)
            return false;
    const uint64_t points = fg.pointCount() + copies * bg.pointCount();
    const uint64_t polygons = fg.polygonCount() + copies * bg.polygonCount();
    return points < kSlicedCountLimit && polygons < kSlicedCountLimit && points <= handles.elements &&
           polygons <= handles.elements &&
           fg.totalCorners() + copies * bg.totalCorners() < kSlicedCountLimit &&
           size_t(fg.typeCount()) + bg.typeCount() <= UINT16_MAX;
}

// The command's edits, from the first survey on, are the foreground survey,
// the background survey, the collection of targets and the build, opened in
// that order; the build's first scan walks the targets. The run on `host`
// is stopped there (the scan delivers nothing): everything the command
// decides from the whole selection is decided, nothing is added, and the
// build's monitor has been given the whole run's total. True when the run
// came that far; false when it ended before (a refusal, a failure), as one
// run would end.
bool DecideOnWholeSelection(sim::Host &host, int &result) {
    const sim::Faults::ScanLength stopAtBuild{{sim::Op::PolyScan, int(host.edits().size()) + 4, 1}, 0};
    host.faults.scanLengths.push_back(stopAtBuild);
    const auto onMonitor = std::move(host.onMonitor);
    host.onMonitor = nullptr;  // the bar shows the slices' work
    result = host.Activate(CloneActivate);
    host.onMonitor = onMonitor;
    host.faults.scanLengths.pop_back();
    const std::vector<std::string> &fired = host.firedFaults();
    return std::find(fired.begin(), fired.end(), sim::DescribeScanLength(stopAtBuild)) != fired.end() &&
           host.messages().empty() && !host.monitors().empty();
}

// One slice: its host (handles as the run's host makes them; no journal: a
// slice's calls are not one run's) over its slice of the run's document, and
// how far its monitor is.
struct SliceRun {
    SliceRun(const sim::Host &run, sim::Document &document, sim::LayerSlice &slice)
        : host(std::make_unique<sim::Host>(sim::HostOptions{run.options().handles, /*journal=*/false, run.options().limits}, document,
                                           slice)),
          slice(&slice) {}
    std::unique_ptr<sim::Host> host;
    const sim::LayerSlice *slice;
    int result = AFUNC_OK;
    bool outOfMemory = false;
    std::atomic<uint64_t> steps{0};
};

// Whether the slice's command failed, or was cancelled, as RunCommand would judge one run.
bool SliceFailed(const SliceRun &slice) {
    if (slice.outOfMemory || slice.result != AFUNC_OK || !slice.host->messages().empty()) return true;
    for (const sim::MonitorRecord &monitor : slice.host->monitors())
        if (monitor.cancelled) return true;
    for (const sim::EditRecord &edit : slice.host->edits())
        if (!edit.closed || edit.result != EDERR_NONE) return true;
    return false;
}

// Runs `work(i)` for every i below `count`, each on a thread of its own; the
// calling thread calls `watch` before they start (a cancel asked already then
// meets every slice at its first step) and every few milliseconds until all
// have ended. No work starts until every thread is made (a slice waits for
// all the others at the activation gate); false, and no work done, when
// the system cannot make them all.
template <typename Work, typename Watch>
bool RunOnThreads(size_t count, Work work, Watch watch) {
    std::mutex mutex;
    std::condition_variable changed;
    bool start = false, abandon = false;
    size_t running = 0;
    std::vector<std::thread> threads;
    watch();
    try {
        for (size_t i = 0; i < count; ++i) {
            threads.emplace_back([&, i] {
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    changed.wait(lock, [&] { return start; });
                }
                if (!abandon) work(i);
                const std::lock_guard<std::mutex> lock(mutex);
                --running;
                changed.notify_all();
            });
            const std::lock_guard<std::mutex> lock(mutex);
            ++running;
        }
    } catch (const std::system_error &) {
        abandon = true;  // read by the threads only after `start`, under the mutex
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        start = true;
        changed.notify_all();
        while (!changed.wait_for(lock, std::chrono::milliseconds(20), [&] { return running == 0; })) {
            lock.unlock();
            watch();
            lock.lock();
        }
    }
    for (std::thread &thread : threads) thread.join();
    return !abandon;
}

// The one monitor of the whole run: the stopped run's, with the slices' steps.
sim::MonitorRecord WholeMonitor(const sim::MonitorRecord &decided, const std::deque<SliceRun> &slices, bool done) {
    sim::MonitorRecord whole;
    whole.title = decided.title;
    whole.caption = decided.caption;
    whole.initialised = decided.initialised;
    whole.total = decided.total;
    for (const SliceRun &slice : slices) whole.steps += slice.steps.load(std::memory_order_relaxed);
    whole.done = done;
    return whole;
}

// Runs every slice's command at once; false when their threads could not all be made (nothing ran).
bool ActivateSlices(std::deque<SliceRun> &slices, const sim::MonitorRecord &decided, const SliceWatch &watch) {
    sim::ActivationGate gate(slices.size());
    // The slices from this one on are cancelled: all of them at the user's
    // cancel, those after a failed slice at its failure (one run stops there).
    std::atomic<size_t> cancelFrom{slices.size()};
    const auto cancelFromSlice = [&cancelFrom](size_t first) {
        size_t now = cancelFrom.load();
        while (first < now && !cancelFrom.compare_exchange_weak(now, first)) {}
    };
    for (size_t i = 0; i < slices.size(); ++i) {
        sim::Host &host = *slices[i].host;
        host.gate = &gate;
        host.onMonitor = [&steps = slices[i].steps](const sim::MonitorRecord &m) {
            steps.store(m.steps, std::memory_order_relaxed);
        };
        host.cancelRequested = [&cancelFrom, i] { return i >= cancelFrom.load(std::memory_order_relaxed); };
    }
    const bool ran = RunOnThreads(
        slices.size(),
        [&](size_t i) {
            try {
                slices[i].result = slices[i].host->Activate(CloneActivate);
            } catch (const std::bad_alloc &) {
                slices[i].outOfMemory = true;
            }
            // A slice whose command made another polygon than its room's
            // stops them all: the command then runs once.
            if (slices[i].slice->mismatched()) cancelFromSlice(0);
            else if (SliceFailed(slices[i])) cancelFromSlice(i + 1);
        },
        [&] {
            if (watch.cancelRequested && watch.cancelRequested()) cancelFromSlice(0);
            if (watch.showMonitor) watch.showMonitor(WholeMonitor(decided, slices, false));
        });
    for (SliceRun &slice : slices) {  // what the hooks refer to ends here
        slice.host->gate = nullptr;
        slice.host->onMonitor = nullptr;
        slice.host->cancelRequested = nullptr;
    }
    if (ran && watch.showMonitor) watch.showMonitor(WholeMonitor(decided, slices, true));
    return ran;
}

}  // namespace

SlicedOutcome RunSliced(sim::Host &host, const sim::TwoLayers &layers, size_t count, const SliceWatch &watch) {
    SlicedOutcome outcome;
    outcome.outcome = &host;
    const sim::Document &document = host.document;
    std::vector<Slice> plan = PlanSlices(document, layers.fg, layers.bg, count);
    uint64_t copies = 0;
    for (const Slice &slice : plan) copies += slice.copies;
    if (plan.size() < 2 || !WithinSlicedLimits(document, layers, copies, host.options().limits)) {
        outcome.result = host.Activate(CloneActivate);
        return outcome;
    }
    if (!DecideOnWholeSelection(host, outcome.result)) return outcome;

    std::unique_ptr<SliceRoom> room;
    std::deque<SliceRun> slices;
    try {
        room = std::make_unique<SliceRoom>(host.document, layers.fg, layers.bg, plan);
        for (size_t i = 0; i < plan.size(); ++i) slices.emplace_back(host, host.document, room->slice(i));
    } catch (const std::bad_alloc &) {
        if (room) room->TakeBack();
        outcome.outOfMemory = true;
        return outcome;
    }
    if (!ActivateSlices(slices, host.monitors().back(), watch)) {
        room->TakeBack();
        outcome.outOfMemory = true;
        return outcome;
    }
    if (room->Mismatched()) {
        // The copies were not the background's polygons as the room foresaw
        // them; one run makes them as the command asks.
        room->TakeBack();
        outcome.result = host.Activate(CloneActivate);
        return outcome;
    }
    for (SliceRun &slice : slices)
        if (SliceFailed(slice)) {
            room->TakeBack();
            outcome.result = slice.result;
            outcome.outOfMemory = slice.outOfMemory;
            outcome.failedSlice = std::move(slice.host);
            outcome.outcome = outcome.failedSlice.get();
            return outcome;
        }
    if (!room->Filled()) {
        // Slices that all succeeded fill their rooms exactly (each copy adds
        // the whole background); were it otherwise, the room would hold
        // elements nobody made, so the command runs once instead.
        room->TakeBack();
        outcome.result = host.Activate(CloneActivate);
        return outcome;
    }
    room->Keep();
    return outcome;
}

}  // namespace tool
