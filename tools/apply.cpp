#include "tools/apply.h"

#include <chrono>

#include "clone/activate.h"
#include "sim/scene.h"
#include "tools/demo_scene.h"
#include "tools/obj_format.h"
#include "tools/output_file.h"
#include "tools/png_file.h"
#include "tools/progress_bar.h"
#include "tools/selection.h"

namespace tool {

namespace {

int Fail(std::FILE *err, const std::string &what) {
    std::fprintf(err, "quorvane: %s\n", what.c_str());
    return kExitFailed;
}

bool Cancelled(const sim::Host &host, const RunHooks &hooks) {
    for (const sim::MonitorRecord &monitor : host.monitors())
        if (monitor.cancelled) return true;
    return hooks.cancelRequested && hooks.cancelRequested();
}

// Runs the command on the scene in `host` and writes its foreground layer.
int CloneAndWrite(sim::Host &host, const sim::TwoLayers &layers, const std::vector<std::string> &mtllibs,
                  const RunOptions &options, std::FILE *err, const RunHooks &hooks) {
    ProgressBar bar(err);
    host.onMessage = [err](const sim::Message &message) {
        std::fprintf(err, "%s: %s\n", message.title.c_str(), message.text.c_str());
    };
    if (options.progress && !options.quiet) host.onMonitor = [&bar](const sim::MonitorRecord &m) { bar.Show(m); };
    host.cancelRequested = hooks.cancelRequested;
    if (hooks.prepare) hooks.prepare(host);

    const sim::Document &document = host.document;
    const size_t pointsBefore = document.layers()[layers.fg].points.size();
    const size_t polygonsBefore = document.layers()[layers.fg].polygons.size();
    const auto start = std::chrono::steady_clock::now();
    const int result = host.Activate(CloneActivate);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    if (Cancelled(host, hooks)) return std::fputs("quorvane: cancelled; nothing written\n", err), kExitCancelled;
    if (result != AFUNC_OK) return Fail(err, "the command could not run (activation result " + std::to_string(result) + ")");
    if (!host.messages().empty()) return kExitFailed;  // the command has said why
    const bool built = host.edits().size() == 4 && host.edits()[3].closed && host.edits()[3].result == EDERR_NONE;
    if (!built) return Fail(err, "the command's edit failed; nothing written");

    std::string error;
    auto write = [&](const TextSink &sink) { return WriteObj(document, layers.fg, mtllibs, sink); };
    if (!WriteFileAtomically(options.output, write, error)) return Fail(err, error);
    if (!options.picture.empty()) {
        RenderOptions view;
        view.firstColoured = polygonsBefore;  // the foreground's own polygons in grey
        if (!WritePng(options.picture, RenderLayer(document, layers.fg, view), error)) return Fail(err, error);
    }
    if (!options.quiet) {
        const size_t points = document.layers()[layers.fg].points.size() - pointsBefore;
        const size_t polygons = document.layers()[layers.fg].polygons.size() - polygonsBefore;
        const size_t sourcePoints = document.layers()[layers.bg].points.size();
        std::fprintf(err, "quorvane: %zu copies: %zu points and %zu polygons added in %.3f s; wrote %s%s%s\n",
                     sourcePoints ? points / sourcePoints : 0, points, polygons, seconds, options.output.c_str(),
                     options.picture.empty() ? "" : " and ", options.picture.c_str());
    }
    return kExitOk;
}

}  // namespace

int RunApply(const RunOptions &options, std::FILE *err, const RunHooks &hooks) {
    for (const std::string *input : {&options.foreground, &options.background}) {
        if (SameFile(*input, options.output)) return Fail(err, "-o " + options.output + " names an input file");
        if (!options.picture.empty() && SameFile(*input, options.picture))
            return Fail(err, "--png " + options.picture + " names an input file");
    }
    sim::Host host({sim::HandleScheme::Ascending, /*journal=*/false});
    sim::TwoLayers layers = sim::MakeTwoLayers(host.document);
    ObjInfo fgInfo, bgInfo;
    std::string error;
    if (!ReadObj(options.foreground, host.document, layers.fg, fgInfo, error)) return Fail(err, error);
    if (!ReadObj(options.background, host.document, layers.bg, bgInfo, error)) return Fail(err, error);
    for (const auto *info : {&fgInfo, &bgInfo})
        for (const std::string &warning : info->warnings) std::fprintf(err, "quorvane: warning: %s\n", warning.c_str());
    if (!ApplySelection(options.select, host.document, layers.fg, error)) return Fail(err, error);
    return CloneAndWrite(host, layers, fgInfo.mtllibs, options, err, hooks);
}

int RunDemo(const RunOptions &options, std::FILE *err, const RunHooks &hooks) {
    sim::Host host({sim::HandleScheme::Ascending, /*journal=*/false});
    sim::TwoLayers layers = sim::MakeTwoLayers(host.document);
    BuildDemoScene(host.document, layers.fg, layers.bg);
    return CloneAndWrite(host, layers, {}, options, err, hooks);
}

}  // namespace tool
