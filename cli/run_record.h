// One run of the tool as a record that its steps (cli/run_steps.h) fill in
// turn: what the user asked, the outputs planned, the files read into the
// simulated Modeler, the layers and selection, what the command made, and
// what the writers said. A step that stops the run says why on `err` and
// leaves the exit status in `status`.
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/apply.h"
#include "cli/cost_prediction.h"
#include "cli/progress_line.h"
#include "cli/run_notes.h"
#include "formats/mesh_format.h"
#include "platform/output_files.h"
#include "sim/document/scene.h"
#include "sim/host/host.h"

namespace tool {

// Warnings, unless --quiet, and notes, with --verbose: the run's remarks that
// do not stop it.
struct Remarks {
    std::FILE *err;
    const RunOptions &options;
    mutable std::vector<std::string> warnings = {};  // every warning's text, shown or not (for --json)
    void Warn(const std::string &text) const;
    void Note(const std::string &text) const;
};

// What the command added to the foreground.
struct CopyCount {
    size_t copies = 0, points = 0, polygons = 0;
};

struct RunRecord {
    RunRecord(const RunOptions &options, std::FILE *err, const RunHooks &hooks);

    // When the run began, for the summary's time.
    const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

    // What the user asked, and where the run speaks.
    const RunOptions &options;
    std::FILE *err;
    const RunHooks &hooks;  // its `out` is standard output
    Remarks remarks;
    ProgressLine progress;

    // Planned before anything is read: output 0 the mesh, output 1 the picture (if any).
    OutputFiles outputs;
    const MeshFormat *format = nullptr;  // the mesh output's

    // The simulated Modeler and the files read into it. A lone object is
    // both layers' file: `background` then stays empty.
    sim::Host host{{sim::HandleScheme::Ascending, /*journal=*/false}};
    MeshFile foreground, background;
    bool oneFile = false;

    // The scene the command runs on.
    sim::TwoLayers layers{0, 0};
    SceneNames names;
    std::vector<std::string> mtllibs;  // the result's mtllib lines, made of both inputs'

    // The command's run.
    Uncopied uncopied;                              // the selected polygons it will pass over
    uint32_t pointsBefore = 0, polygonsBefore = 0;  // the foreground's, before the copies
    double seconds = 0;                             // the command's part of the run
    CopyCount made;
    std::optional<CopyInstances> instances;  // the copies the writer holds as instances (--instances nodes)
    CostPrediction predicted;  // made before the command runs
    bool commandOnce = false;  // the command's slices would not fit the system (WeighCost): it runs once

    // What the tool made of both inputs for the result's writer: the
    // foreground's LWO2 object with the background's surfaces carried into
    // it (null: none carried), and `mtllibs` as an OBJ writer keeps them.
    std::shared_ptr<const KeptByFormat> carried, libraries;
    // The background file's kept object, for the looks of the copies' surfaces (null: one file).
    std::shared_ptr<const KeptByFormat> backgroundLooks;
    WriteReport written;
    uint64_t meshBytes = 0, pictureBytes = 0;  // the bytes prepared of each output

    int status = kExitOk;

    // What the writer is given (KeptList): what the tool made, then the
    // foreground file's own, then the background's looks.
    KeptList ResultKept() const;
    bool HasPicture() const { return outputs.size() > 1; }
    // Stops the run: `what` as the tool's error, exit status 2. Always false.
    bool Fail(const std::string &what);
    // Stops the run as cancelled. Always false.
    bool Cancel();
    bool CancelRequested() const;
};

// A step of a run: true to go on, false when it stopped the run.
using RunStep = bool (*)(RunRecord &run);

// Runs the steps in order until one stops; the run's exit status.
int RunSteps(RunRecord &run, std::initializer_list<RunStep> steps);

}  // namespace tool
