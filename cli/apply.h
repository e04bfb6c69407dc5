// The tool's runs: the command applied to mesh files, or to the bundled
// sample, in the simulated Modeler, with the foreground written afterwards.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/background_shape.h"
#include "cli/copy_instances.h"
#include "cli/copy_jitter.h"
#include "formats/mesh_format.h"
#include "picture/view.h"
#include "platform/input_file.h"
#include "platform/system_figures.h"
#include "sim/host/host.h"

namespace tool {

// A run cancelled by a signal other than SIGINT exits 128 + its number.
enum ExitStatus { kExitOk = 0, kExitFailed = 2, kExitCancelled = 130 };

struct RunOptions {
    // No background: both layers from the foreground file. "-" is standard
    // input for an input, standard output for an output.
    std::string foreground, background, output;
    std::optional<int> fgLayer, bgLayer;  // LAYR numbers in LWO2 objects
    std::vector<std::string> select;  // each --select given, in order; none selects all
    std::string picture;             // a PNG of the result, when set
    ViewName view = ViewName::Auto;  // where the picture is seen from
    std::string format;  // a written format's name (formats/mesh_format.h), for an output whose name says none
    uint64_t maxInputBytes = kDefaultMaxInputBytes;  // each input larger than this is refused
    NumbersFrame objFrame = NumbersFrame::LightWave;  // the frame of OBJ inputs' and outputs' numbers
    bool quiet = false;                              // no progress, warnings or summary; errors still show
    bool verbose = false;                            // notes too
    bool strict = false;    // a selected polygon without a copy, or no copy at all, is an error
    bool progress = false;  // `err` is a terminal: draw each lasting phase on one line there
    bool dryRun = false;       // read, plan and predict the cost; run nothing, write nothing
    bool noCostCheck = false;  // run even where the prediction says the system cannot give enough
    bool json = false;         // a JSON document of the run on standard output (RunHooks::out)
    BackgroundShape shape;  // --scale, --rotate, --offset: what the command is given of the background
    CopyJitter jitter;      // --jitter-rotate, --jitter-scale, --seed: what the tool does to the copies
    InstanceForm instances = InstanceForm::Realized;  // --instances: how a glTF result holds the copies
};

// What a caller may add to a run: host faults for tests, the front end's
// cancel button (asked at every monitor step, at every piece written, and
// once more before the outputs are put in place), and what the system's
// splitting of the command line made of a mistake in it (a usage error
// before anything else; platform/process_start.h); the system's figures
// that the cost is weighed against, given instead of asked (tests); and
// standard output, where --json's document goes.
struct RunHooks {
    std::function<void(sim::Host &)> prepare;
    std::function<bool()> cancelRequested;
    std::string commandLineMistake;
    std::function<MemoryFigures()> memory;                                    // null: SystemMemory()
    std::function<std::optional<uint64_t>(const std::string &)> freeSpace;  // null: FreeSpaceBeside()
    std::FILE *out = nullptr;
    // The command's monitor, steps done of its total, for a front end that
    // shows its own progress (web/) where no progress line is drawn.
    std::function<void(uint64_t done, uint64_t total)> commandProgress;
};

// quorvane apply: plans the outputs (refusing what cannot be written before
// anything is read), reads both files, selects, runs the command, prepares
// every output and then puts them all in place.
int RunApply(const RunOptions &options, std::FILE *err, const RunHooks &hooks = {});
// quorvane demo: the same on the bundled sample.
int RunDemo(const RunOptions &options, std::FILE *err, const RunHooks &hooks = {});

}  // namespace tool
