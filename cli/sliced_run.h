// The command run on slices of the selection at once (cli/slice_plan.h),
// each slice through a host of its own over the run's document, which the
// slices share: each sees its own selected polygons of the foreground and
// writes its additions into its place there, made beforehand
// (cli/slice_room.h). The document, and the outcome, are those one run over
// the whole selection gives.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "sim/host/host.h"
#include "sim/document/scene.h"

namespace tool {

// How the command is watched while it runs: `showMonitor` is handed one
// monitor for the whole run (its total that of one run, its steps the
// slices' sum), `cancelRequested` is asked on the calling thread.
struct SliceWatch {
    std::function<void(const sim::MonitorRecord &)> showMonitor;
    std::function<bool()> cancelRequested;
};

// What a sliced run ended with. `outcome` is the host whose record tells the
// command's outcome as after one run (its messages, edits and monitors; the
// activation's result in `result`): the first slice, in selection order,
// that failed or was cancelled (kept in `failedSlice` for its record alone:
// its messages, not shown yet, its edits and monitors; the document is then
// as before the slices), else the run's own host, whose document then holds
// every slice's additions. `outOfMemory` when the slices' room or a slice's
// run ran out of memory, or the slices' threads could not be made.
struct SlicedOutcome {
    const sim::Host *outcome = nullptr;
    std::unique_ptr<sim::Host> failedSlice;
    int result = 0;
    bool outOfMemory = false;
};

// Runs the command on at most `slices` slices of the selected polygons of
// `layers.fg`. What depends on the whole selection (the surveys' refusals,
// the workspace's size, the monitor's total) is decided first by the command
// itself on `host`, stopped where its build begins; then the slices run in
// `host`'s document, their additions kept if all succeed. With a single
// slice, counts near the host's limits, or more than one foreground or
// background layer, the command simply runs once on `host`.
SlicedOutcome RunSliced(sim::Host &host, const sim::TwoLayers &layers, size_t slices, const SliceWatch &watch);

}  // namespace tool
