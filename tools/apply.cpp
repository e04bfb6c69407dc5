/*
 * Runs the clone command inside a simulated host and writes the resulting mesh, with a picture if
 * one is asked for. RunApply fills the host's document from one or two files, picks the two layers
 * and gives them their roles; RunDemo builds its scene in memory. Both end in CloneAndWrite, which
 * activates the command, decides whether it succeeded and only then writes. Helpers report failure
 * by returning false with a text in `error`, which the caller prints through Fail, and the exit
 * code travels back as the return value.
 */
#include "tools/apply.h"

#include <cctype>
#include <chrono>
#include <cstring>
#include <optional>

#include "clone/activate.h"
#include "sim/scene.h"
#include "tools/demo_scene.h"
#include "tools/lwo_format.h"
#include "tools/obj_format.h"
#include "tools/output_file.h"
#include "tools/png_file.h"
#include "tools/progress_bar.h"
#include "tools/selection.h"

namespace tool {

namespace {

// Returns the exit code so that a caller can report and leave in one statement.
int Fail(std::FILE *err, const std::string &what) {
    std::fprintf(err, "quorvane: %s\n", what.c_str());
    return kExitFailed;
}

// A cancel counts if a monitor recorded it or if the hook says so now, which also catches a
// request made after the last monitor step. The hook may be unset, so it is tested before the
// call.
bool Cancelled(const sim::Host &host, const RunHooks &hooks) {
    for (const sim::MonitorRecord &monitor : host.monitors())
        if (monitor.cancelled) return true;
    return hooks.cancelRequested && hooks.cancelRequested();
}

// Runs the command on the scene in `host` and writes its foreground layer.
bool EndsWith(const std::string &path, const char *suffix) {
    // Only the path is lowered, so `suffix` must be given in lower case: "A.LWO" ends with ".lwo".
    // The length check below keeps the unsigned subtraction from wrapping on short paths.
    const size_t n = std::strlen(suffix);
    if (path.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(path[path.size() - n + i])) != suffix[i]) return false;
    return true;
}

// One input file: an LWO2 object, or an OBJ mesh taken as a one-layer object.
struct Input {
    // Tells which reader filled the rest; `obj` keeps its defaults for an LWO2 file.
    bool lwo = false;
    LwoObject object;
    ObjInfo obj;
};

// Adds to the document and does not replace it, so two calls put the layers of both files side by
// side.
bool Load(const std::string &path, sim::Document &document, Input &input, std::string &error) {
    input.lwo = EndsWith(path, ".lwo");
    if (input.lwo) return ReadLwo(path, document, input.object, error);
    const uint32_t layer = document.AddLayer(sim::LayerRole::None);
    // Gives an OBJ mesh the same layer table as an LWO2 object, so PickLayer handles both alike
    // and an OBJ foreground can be written as LWO2.
    input.object = SingleLayerObject(layer);
    return ReadObj(path, document, layer, input.obj, error);
}

// The document layer of the named LAYR number, or of the layer at `position`
// in file order when no number is named.
bool PickLayer(const std::string &path, const Input &input, std::optional<int> number, size_t position,
               const char *option, uint32_t &layer, std::string &error) {
    // The comma operator sets the message and then returns false; the returns below use the same
    // form.
    if (number && !input.lwo) return error = path + " has no layers; " + option + " applies to LWO2 objects", false;
    if (number) {
        // The number is the file's own, while `layer` receives an index into the shared document.
        // The two can differ, above all for the second file loaded.
        const LwoLayer *found = input.object.Layer(*number);
        if (!found)
            return error = path + " has no layer " + std::to_string(*number) + " (its layers: " +
                           input.object.LayerNumbers() + ")",
                   false;
        layer = found->documentLayer;
        return true;
    }
    // `position` counts from 0: asking for position 1 in a file with one layer fails here.
    if (position >= input.object.layers.size())
        return error = path + " has " + std::to_string(input.object.layers.size()) + " layer(s) (" +
                       input.object.LayerNumbers() + "); name the background with --bg-layer or give --bg",
               false;
    layer = input.object.layers[position].documentLayer;
    return true;
}

// Writes the result: LWO2 (the foreground file's whole object) or OBJ (the
// foreground layer), after the extension of the output.
bool WriteResult(const sim::Document &document, uint32_t fg, const Input &fgInput, const std::string &path,
                 std::string &error) {
    if (EndsWith(path, ".lwo")) {
        std::string bytes;
        // The whole object is formatted in memory first, so a formatting error returns before the
        // output file is touched.
        if (!FormatLwo(document, fgInput.object, bytes, error)) return error = path + ": " + error, false;
        return WriteFileAtomically(path, [&](const TextSink &sink) { return sink(bytes); }, error);
    }
    return WriteFileAtomically(path, [&](const TextSink &sink) { return WriteObj(document, fg, fgInput.obj.mtllibs, sink); },
                               error);
}

int CloneAndWrite(sim::Host &host, const sim::TwoLayers &layers, const Input &fgInput, const RunOptions &options,
                  std::FILE *err, const RunHooks &hooks) {
    ProgressBar bar(err);
    host.onMessage = [err](const sim::Message &message) {
        std::fprintf(err, "%s: %s\n", message.title.c_str(), message.text.c_str());
    };
    // The callback holds a reference to the local `bar`, so the host must not be activated again
    // once this function has returned.
    if (options.progress && !options.quiet) host.onMonitor = [&bar](const sim::MonitorRecord &m) { bar.Show(m); };
    host.cancelRequested = hooks.cancelRequested;
    // Runs after the callbacks are set and before the activation, so the hook can still replace
    // them or change the scene.
    if (hooks.prepare) hooks.prepare(host);

    const sim::Document &document = host.document;
    // Counted before the activation because the copies are added to this same layer.
    const size_t pointsBefore = document.layer(layers.fg).pointCount();
    const size_t polygonsBefore = document.layer(layers.fg).polygonCount();
    const auto start = std::chrono::steady_clock::now();
    const int result = host.Activate(CloneActivate);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // Asked before the result is looked at, so a cancelled run reports kExitCancelled even when
    // the activation or its edit failed as well.
    if (Cancelled(host, hooks)) return std::fputs("quorvane: cancelled; nothing written\n", err), kExitCancelled;
    if (result != AFUNC_OK) return Fail(err, "the command could not run (activation result " + std::to_string(result) + ")");
    if (!host.messages().empty()) return kExitFailed;  // the command has said why
    // The size is tested first, which makes reading edits()[3] valid. Any other number of edits,
    // or a fourth one left open or ended with an error, counts as failure and nothing is written.
    const bool built = host.edits().size() == 4 && host.edits()[3].closed && host.edits()[3].result == EDERR_NONE;
    if (!built) return Fail(err, "the command's edit failed; nothing written");

    std::string error;
    if (!WriteResult(document, layers.fg, fgInput, options.output, error)) return Fail(err, error);
    if (!options.picture.empty()) {
        RenderOptions view;
        // With 10 polygons there before the run, colouring starts at index 10, the first polygon
        // of the first copy.
        view.firstColoured = polygonsBefore;  // the foreground's own polygons in grey
        // The mesh is already on disk here: a failed picture gives kExitFailed but leaves the mesh
        // in place.
        if (!WritePng(options.picture, RenderLayer(document, layers.fg, view), error)) return Fail(err, error);
    }
    if (!options.quiet) {
        const size_t points = document.layer(layers.fg).pointCount() - pointsBefore;
        const size_t polygons = document.layer(layers.fg).polygonCount() - polygonsBefore;
        const size_t sourcePoints = document.layer(layers.bg).pointCount();
        std::fprintf(err, "quorvane: %zu copies: %zu points and %zu polygons added in %.3f s; wrote %s%s%s\n",
                     sourcePoints ? points / sourcePoints : 0, points, polygons, seconds, options.output.c_str(),
                     options.picture.empty() ? "" : " and ", options.picture.c_str());
    }
    return kExitOk;
}

}  // namespace

int RunApply(const RunOptions &options, std::FILE *err, const RunHooks &hooks) {
    const bool oneFile = options.background.empty();
    // Checked before anything is loaded, so that neither the mesh nor the picture replaces a file
    // it is made from. An empty background name is skipped.
    for (const std::string *input : {&options.foreground, &options.background}) {
        if (input->empty()) continue;
        if (SameFile(*input, options.output)) return Fail(err, "-o " + options.output + " names an input file");
        if (!options.picture.empty() && SameFile(*input, options.picture))
            return Fail(err, "--png " + options.picture + " names an input file");
    }
    sim::Host host({sim::HandleScheme::Ascending, /*journal=*/false});
    sim::Document &document = host.document;
    Input fgInput, bgInput;
    std::string error;
    if (!Load(options.foreground, document, fgInput, error)) return Fail(err, error);
    if (!oneFile && !Load(options.background, document, bgInput, error)) return Fail(err, error);
    const std::string &bgPath = oneFile ? options.foreground : options.background;
    // With one file, both layers come from a single load; loading it again would add its layers to
    // the document twice.
    const Input &bgSource = oneFile ? fgInput : bgInput;

    sim::TwoLayers layers{0, 0};
    // Without --bg-layer, the background is the second layer of a single file (position 1) or the
    // first layer of a separate one (position 0).
    if (!PickLayer(options.foreground, fgInput, options.fgLayer, 0, "--fg-layer", layers.fg, error) ||
        !PickLayer(bgPath, bgSource, options.bgLayer, oneFile ? 1 : 0, "--bg-layer", layers.bg, error))
        return Fail(err, error);
    // Can happen with one file: --fg-layer names its second layer and --bg-layer is left out, so
    // both choices meet there.
    if (layers.fg == layers.bg) return Fail(err, "the foreground and the background are the same layer");
    document.SetRole(layers.fg, sim::LayerRole::Foreground);
    document.SetRole(layers.bg, sim::LayerRole::Background);
    for (const auto *input : {&fgInput, &bgInput})
        for (const std::string &warning : input->obj.warnings) std::fprintf(err, "quorvane: warning: %s\n", warning.c_str());
    // Needs the foreground's document index, so it follows PickLayer, and it must precede the
    // activation for the command to see the selection.
    if (!ApplySelection(options.select, document, layers.fg, error)) return Fail(err, error);
    return CloneAndWrite(host, layers, fgInput, options, err, hooks);
}

// Takes the output, picture and reporting options from `options`; the input, layer and selection
// options are not used.
int RunDemo(const RunOptions &options, std::FILE *err, const RunHooks &hooks) {
    sim::Host host({sim::HandleScheme::Ascending, /*journal=*/false});
    sim::TwoLayers layers = sim::MakeTwoLayers(host.document);
    BuildDemoScene(host.document, layers.fg, layers.bg);
    Input fgInput;
    // Lets WriteResult produce LWO2 output although no file was read.
    fgInput.object = SingleLayerObject(layers.fg);
    return CloneAndWrite(host, layers, fgInput, options, err, hooks);
}

}  // namespace tool
