/*
 * Defines each run as an ordered list of steps sharing one RunRecord, where later steps build on
 * what earlier ones left.
 */
#include "cli/apply.h"

#include "cli/run_record.h"
#include "cli/run_steps.h"

namespace tool {

// ShapeBackground must follow PickLayers, whose background layer it copies, and precede
// RunCommand, which copies the shaped layer.
int RunApply(const RunOptions &options, std::FILE *err, const RunHooks &hooks) {
    RunRecord run(options, err, hooks);
    return RunSteps(run,
                    {PlanOutputs, RefuseInstancesOutsideGltf, ReadInputs, PickLayers, ReportReading, SelectPolygons,
                     ShapeBackground, RefuseForeseen, WeighCost, RunCommand, CheckCopies, JitterCopies, InstanceCopies,
                     CarryBackgroundSurfaces, WriteOutputs, CommitOutputs, ReportRun, ReportJson});
}

int RunDemo(const RunOptions &options, std::FILE *err, const RunHooks &hooks) {
    RunRecord run(options, err, hooks);
    return RunSteps(run, {PlanDemoOutputs, BuildDemo, RunCommand, CheckCopies, WriteOutputs, CommitOutputs, ReportRun});
}

}  // namespace tool
