// The command's run in the simulated Modeler, and what the tool checks of
// its work afterwards.
#include <chrono>

#include "clone/activate.h"
#include "cli/run_phase.h"
#include "cli/sliced_run.h"
#include "cli/writer_threads.h"
#include "cli/terminal_text.h"
#include "cli/plural.h"
#include "cli/run_steps.h"
#include "platform/signals.h"

namespace tool {

namespace {

// The command's own outcome, as the host saw its edits: Modeler keeps an
// edit's work only when the edit is closed with done and no error (one closed
// with an error, or left open, has taken back all it added), and a command
// that fails closes its edit with the failing code. So its work stands when
// every edit it opened in this activation, `first` on, was closed with done
// and no error; what it made is then what the document gained.
bool CommandEditsStood(const sim::Host &host, size_t first) {
    const auto &edits = host.edits();
    for (size_t i = first; i < edits.size(); ++i)
        if (!edits[i].closed || edits[i].result != EDERR_NONE) return false;
    return true;
}

// Every copy is the whole background mesh, so each adds the background's
// points exactly: the copies made are the points added over that count.
size_t CopiesMade(size_t pointsAdded, size_t backgroundPoints) {
    return backgroundPoints ? pointsAdded / backgroundPoints : 0;
}

bool MonitorCancelled(const sim::Host &host) {
    for (const sim::MonitorRecord &monitor : host.monitors())
        if (monitor.cancelled) return true;
    return false;
}

// The host's messages on `err` as Modeler would show them; its monitor on
// the progress line; the front end's cancel button as the monitor's.
void ConnectHost(RunRecord &run) {
    sim::Host &host = run.host;
    host.onMessage = [err = run.err, &progress = run.progress](const sim::Message &message) {
        progress.End();
        std::fprintf(err, "%s: %s\n", Visible(message.title).c_str(), Visible(message.text).c_str());
    };
    if (run.options.progress && !run.options.quiet)
        host.onMonitor = [&run](const sim::MonitorRecord &m) {
            // At its start, what its steps count: each selected polygon takes a copy's points and polygons.
            if (m.steps == 0 && !m.done) {
                const sim::Layer &bg = run.host.document.layer(run.layers.bg);
                run.progress.CountPlacing(run.uncopied.selected, uint64_t(bg.pointCount()) + bg.polygonCount());
            }
            run.progress.ShowMonitor(m);
        };
    else if (run.hooks.commandProgress)
        host.onMonitor = [&told = run.hooks.commandProgress](const sim::MonitorRecord &m) { told(m.steps, m.total); };
    host.cancelRequested = run.hooks.cancelRequested;
    if (run.hooks.prepare) run.hooks.prepare(host);
}

// The command on the run's host, once or in slices; the host whose record
// tells its outcome, and what its activation returned.
SlicedOutcome ActivateCommand(RunRecord &run) {
    SliceWatch watch;
    if (run.options.progress && !run.options.quiet)
        watch.showMonitor = [&progress = run.progress](const sim::MonitorRecord &m) { progress.ShowMonitor(m); };
    else if (run.hooks.commandProgress)
        watch.showMonitor = [&told = run.hooks.commandProgress](const sim::MonitorRecord &m) { told(m.steps, m.total); };
    watch.cancelRequested = run.hooks.cancelRequested;
    SlicedOutcome outcome = RunSliced(run.host, run.layers, CommandSlices(run), watch);
    if (outcome.failedSlice && run.host.onMessage)  // a slice's messages, as one run would have shown them
        for (const sim::Message &message : outcome.failedSlice->messages()) run.host.onMessage(message);
    return outcome;
}

}  // namespace

size_t CommandSlices(const RunRecord &run) {
    std::string ignoredWarning;  // the writers' to give
    return run.hooks.prepare || run.commandOnce ? 1 : WriterThreads(ignoredWarning);
}

bool RunCommand(RunRecord &run) {
    ConnectHost(run);
    SetRunPhase("running the command on " + run.names.foreground);
    sim::Host &host = run.host;
    const sim::Document &document = host.document;
    const sim::Layer &fg = document.layer(run.layers.fg);
    run.uncopied = FindUncopied(document, run.layers.fg);
    run.pointsBefore = fg.pointCount();
    run.polygonsBefore = fg.polygonCount();
    const auto start = std::chrono::steady_clock::now();
    const size_t firstEdit = host.edits().size();  // edits made before the command are not its own
    SlicedOutcome activated;
    {
        const MonitorCancels monitorCancels;  // Ctrl-C is the monitor's cancel button here
        activated = ActivateCommand(run);
    }
    run.progress.End();
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const sim::Host &outcome = *activated.outcome;
    if (activated.outOfMemory) return run.Fail(OutOfMemoryWhile(RunPhase()) + "; nothing written");
    if (MonitorCancelled(outcome) || run.CancelRequested()) return run.Cancel();
    if (!outcome.refusal().empty())
        return run.Fail(run.names.foreground + ": " + outcome.refusal() + "; nothing written");
    if (activated.result != AFUNC_OK)
        return run.Fail("the command could not run (activation result " + std::to_string(activated.result) + ")");
    if (!outcome.messages().empty()) {  // the command has said why; the tool says what to change
        const std::string &said = outcome.messages().back().text;
        // Out of memory in the command is said as the tool says it anywhere else.
        const std::string hint = IsMemoryRefusal(said)
                                     ? "quorvane: " + OutOfMemoryWhile(RunPhase()) + "; nothing written"
                                     : RefusalHint(said, document, run.layers.fg, run.layers.bg, run.names);
        if (!hint.empty()) std::fprintf(run.err, "%s\n", Visible(hint).c_str());
        run.status = kExitFailed;
        return false;
    }
    if (!CommandEditsStood(outcome, &outcome == &host ? firstEdit : 0))
        return run.Fail("the command's edit failed; nothing written");
    run.made.points = fg.pointCount() - run.pointsBefore;
    run.made.polygons = fg.polygonCount() - run.polygonsBefore;
    run.made.copies = CopiesMade(run.made.points, document.layer(run.layers.bg).pointCount());
    return true;
}

bool CheckCopies(RunRecord &run) {
    const Uncopied &uncopied = run.uncopied;
    std::vector<std::string> lines = DescribeUncopied(uncopied);
    // What the document does not explain: copies missing beyond the polygons without a normal.
    const size_t expected = uncopied.selected - uncopied.count();
    if (run.made.copies < expected)
        lines.push_back(Counted(expected - run.made.copies, "more selected polygon") +
                        " got no copy, for no reason the tool can see");
    if (run.made.copies == 0) lines.push_back("no copy was made");
    if (run.options.strict && !lines.empty()) {
        for (const std::string &line : lines) std::fprintf(run.err, "quorvane: %s\n", Visible(line).c_str());
        std::fputs("quorvane: refused under --strict; nothing written\n", run.err);
        run.status = kExitFailed;
        return false;
    }
    for (const std::string &line : lines) run.remarks.Warn(line);
    return true;
}

}  // namespace tool
