/*
 * Implements how a run speaks and how it stops. RunSteps calls the steps in turn on one record; a
 * step stops the run by returning false, usually through Fail or Cancel, which print the reason
 * and set the status that RunSteps returns.
 */
#include "cli/run_record.h"

#include "cli/run_phase.h"
#include "cli/terminal_text.h"

namespace tool {

void Remarks::Warn(const std::string &text) const {
    warnings.push_back(text);
    if (!options.quiet) std::fprintf(err, "quorvane: warning: %s\n", Visible(text).c_str());
}

void Remarks::Note(const std::string &text) const {
    if (options.verbose && !options.quiet) std::fprintf(err, "quorvane: note: %s\n", Visible(text).c_str());
}

// The record and its remarks keep references to `options`, so the caller's object must outlive
// them.
RunRecord::RunRecord(const RunOptions &options, std::FILE *err, const RunHooks &hooks)
    : options(options), err(err), hooks(hooks), remarks{err, options},
      progress(err, options.progress && !options.quiet) {
    SetPredictedPeak(0);  // no prediction of an earlier run in this process stands for this one
}

KeptList RunRecord::ResultKept() const {
    KeptList kept;
    // The list borrows these pointers, so the record must keep the objects while a writer uses it.
    for (const KeptByFormat *entry : {carried.get(), libraries.get(), foreground.kept.get(), backgroundLooks.get()})
        if (entry) kept.push_back(entry);
    return kept;
}

bool RunRecord::Fail(const std::string &what) {
    std::fprintf(err, "quorvane: %s\n", Visible(what).c_str());
    status = kExitFailed;
    return false;
}

bool RunRecord::Cancel() {
    std::fputs("quorvane: cancelled; nothing written\n", err);
    status = kExitCancelled;
    return false;
}

// Without a hook the run is never cancelled.
bool RunRecord::CancelRequested() const { return hooks.cancelRequested && hooks.cancelRequested(); }

int RunSteps(RunRecord &run, std::initializer_list<RunStep> steps) {
    for (const RunStep step : steps)
        if (!step(run)) return run.status;
    return run.status;
}

}  // namespace tool
