// The steps of a run, each over the run record (cli/run_record.h), in the
// order `apply` takes them; `demo` takes the same from its own scene on.
#pragma once

#include "cli/run_record.h"

namespace tool {

// apply: the outputs planned, and what can be refused before reading (an
// unknown extension, an output that names an input, standard input twice).
bool PlanOutputs(RunRecord &run);
// apply: both files read into the simulated document; an output that is a
// file an input read beside it (a glTF buffer) refused.
bool ReadInputs(RunRecord &run);
// apply: the foreground and background layers, with their roles.
bool PickLayers(RunRecord &run);
// apply: the readers' warnings (after the layers, which may refuse the run first).
bool ReportReading(RunRecord &run);
// apply: --select applied to the foreground; the result's mtllib lines.
bool SelectPolygons(RunRecord &run);
// apply: --scale, --rotate and --offset applied to a copy of the background
// layer, which takes its role (cli/background_shape.h).
bool ShapeBackground(RunRecord &run);

// demo: the mesh output (and the picture beside it) planned.
bool PlanDemoOutputs(RunRecord &run);
// demo: the bundled sample as the scene.
bool BuildDemo(RunRecord &run);

// What is sure to be refused after the command, refused before it: an
// output beyond its format's limits, a --strict refusal of polygons that
// can get no copy (cli/foreseen_refusal.h).
bool RefuseForeseen(RunRecord &run);
// The run's cost predicted from the counts read: shown under --verbose,
// printed by --dry-run (which ends the run here, writing nothing, exit 0),
// and a run the system cannot give enough memory or room refused, unless
// --no-cost-check (cli/cost_check.h). A run whose command in slices would
// not fit the system's memory, or address space, runs it once (said under --verbose).
bool WeighCost(RunRecord &run);
// The command run in the simulated Modeler, under its progress monitor; a
// refusal shown with the tool's hint.
bool RunCommand(RunRecord &run);
// The slices RunCommand runs the command in: one per thread QUORVANE_THREADS
// allows, or one where WeighCost chose one run or a front end prepares the
// host (faults, a journal to read: the host's record is then one run's).
size_t CommandSlices(const RunRecord &run);
// The copies counted; the polygons without one warned of (an error under --strict).
bool CheckCopies(RunRecord &run);
// apply: each copy turned and scaled by --jitter-rotate and --jitter-scale (cli/copy_jitter.h).
bool JitterCopies(RunRecord &run);
// apply: --instances nodes refused before reading for an output that cannot hold instances.
bool RefuseInstancesOutsideGltf(RunRecord &run);
// apply: with --instances nodes, each copy's transform, kept where it matches
// the copy's points (cli/copy_instances.h); the others, counted, stay realized.
bool InstanceCopies(RunRecord &run);
// For an LWO2 result of two LWO2 files, the background's surfaces carried.
bool CarryBackgroundSurfaces(RunRecord &run);
// Every output prepared in full, nothing yet in place.
bool WriteOutputs(RunRecord &run);
// Every output put in place together.
bool CommitOutputs(RunRecord &run);
// The writers' warnings and the summary line.
bool ReportRun(RunRecord &run);
// With --json, the run's JSON document on standard output (cli/run_json.h).
bool ReportJson(RunRecord &run);

}  // namespace tool
