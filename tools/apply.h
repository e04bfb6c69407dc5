// The tool's runs: the command applied to mesh files, or to the bundled
// sample, in the simulated Modeler, with the foreground written afterwards.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "sim/host.h"

namespace tool {

enum ExitStatus { kExitOk = 0, kExitFailed = 2, kExitCancelled = 130 };

struct RunOptions {
    std::string foreground, background, output;  // no background: both layers from the foreground file
    std::optional<int> fgLayer, bgLayer;          // LAYR numbers in LWO2 objects
    std::string select = "all";
    std::string picture;  // a PNG of the result, when set
    bool quiet = false;
    bool progress = false;  // draw the monitor as a bar on `err`
};

// What a caller may add to a run: host faults for tests, and the front end's
// cancel button (asked at every monitor step and once more before writing).
struct RunHooks {
    std::function<void(sim::Host &)> prepare;
    std::function<bool()> cancelRequested;
};

// quorvane apply: reads both files, selects, runs the command, writes.
int RunApply(const RunOptions &options, std::FILE *err, const RunHooks &hooks = {});
// quorvane demo: the same on the bundled sample.
int RunDemo(const RunOptions &options, std::FILE *err, const RunHooks &hooks = {});

}  // namespace tool
