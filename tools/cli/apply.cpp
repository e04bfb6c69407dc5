/*
 * Carries a run from files to files: plans the outputs, loads the inputs into one simulated
 * document, picks and marks the two layers, runs the command and writes the result. RunApply and
 * RunDemo differ in where the scene comes from and meet in CloneAndWrite. Outputs are first
 * prepared, then committed together, so each refusal, failure or cancel before Commit returns
 * without putting anything in place. Helpers report through a bool and an `error` string, which
 * the callers turn into a message and an exit status.
 */
#include "tools/cli/apply.h"

#include <chrono>
#include <new>
#include <optional>
#include <string_view>

#include "clone/activate.h"
#include "sim/scene.h"
#include "tools/cli/demo_scene.h"
#include "tools/lwo_format.h"
#include "tools/obj_format.h"
#include "tools/output_files.h"
#include "tools/output_formats.h"
#include "tools/picture/png_file.h"
#include "tools/cli/progress_bar.h"
#include "tools/cli/selection.h"
#include "tools/signals.h"

namespace tool {

namespace {

constexpr size_t kPiece = size_t(1) << 20;  // how much is written between two looks at the cancel button

int Fail(std::FILE *err, const std::string &what) {
    std::fprintf(err, "quorvane: %s\n", what.c_str());
    return kExitFailed;
}

int ReportCancelled(std::FILE *err) {
    std::fputs("quorvane: cancelled; nothing written\n", err);
    return kExitCancelled;
}

// The hook is optional, and calling an empty std::function throws, so it is tested first.
bool CancelRequested(const RunHooks &hooks) { return hooks.cancelRequested && hooks.cancelRequested(); }

// Looks at the monitor records as well as the hook: a cancel that the command saw at a monitor
// step must count even if the hook no longer reports it.
bool Cancelled(const sim::Host &host, const RunHooks &hooks) {
    for (const sim::MonitorRecord &monitor : host.monitors())
        if (monitor.cancelled) return true;
    return CancelRequested(hooks);
}

// One input file: an LWO2 object, or an OBJ mesh taken as a one-layer object.
struct Input {
    // Set by Load; stays false for the demo's scene, which comes from no file.
    bool lwo = false;
    // Filled for OBJ input too, with a single layer, so that picking a layer and writing LWO2 need
    // no separate case.
    LwoObject object;
    // Filled by ParseObj alone: the material libraries passed on to an OBJ output, and the
    // warnings that RunApply prints.
    ObjInfo obj;
};

// By the extension, else (standard input, other names) by the FORM header.
bool IsLwo(const std::string &path, const std::string &bytes) {
    // A .lwo or .obj extension decides without a look at the content.
    const std::string extension = Extension(path);
    if (extension == ".lwo" || extension == ".obj") return extension == ".lwo";
    // The header is "FORM", four bytes of size, then "LWO2" at offset 8. The length test comes
    // first because compare throws when its offset lies past the end.
    return bytes.size() >= 12 && bytes.compare(0, 4, "FORM") == 0 && bytes.compare(8, 4, "LWO2") == 0;
}

// Both inputs of a run are loaded into the same document, so what tells them apart afterwards is
// the document layer recorded in each Input's `object`. Returns false with `error` set when the
// file is refused or memory runs out.
bool Load(const std::string &path, uint64_t maxBytes, sim::Document &document, Input &input, std::string &error) {
    std::string bytes;
    if (!ReadInputFile(path, maxBytes, bytes, error)) return false;
    input.lwo = IsLwo(path, bytes);
    try {
        if (input.lwo) return ParseLwo(bytes, InputName(path), document, input.object, error);
        // The layer starts without a role; RunApply assigns foreground and background once both
        // inputs are loaded and the layers picked.
        const uint32_t layer = document.AddLayer(sim::LayerRole::None);
        input.object = SingleLayerObject(layer);
        return ParseObj(bytes, InputName(path), document, layer, input.obj, error);
    } catch (const std::bad_alloc &) {
        return error = OutOfMemoryReading(path), false;
    }
}

// The document layer of the named LAYR number, or of the layer at `position`
// in file order when no number is named.
bool PickLayer(const std::string &path, const Input &input, std::optional<int> number, size_t position,
               const char *option, uint32_t &layer, std::string &error) {
    const std::string name = InputName(path);
    if (number && !input.lwo) return error = name + " has no layers; " + option + " applies to LWO2 objects", false;
    if (number) {
        // A LAYR number is not a position: in an object with layers 2 and 5, --bg-layer 5 finds
        // the second one, and --bg-layer 1 is refused with the list of numbers.
        const LwoLayer *found = input.object.Layer(*number);
        if (!found)
            return error = name + " has no layer " + std::to_string(*number) + " (its layers: " +
                           input.object.LayerNumbers() + ")",
                   false;
        layer = found->documentLayer;
        return true;
    }
    // Reached without a number. A lone object is asked for position 1 as its background, so one
    // with a single layer ends here.
    if (position >= input.object.layers.size())
        return error = name + " has " + std::to_string(input.object.layers.size()) + " layer(s) (" +
                       input.object.LayerNumbers() + "); name the background with --bg-layer or give --bg",
               false;
    layer = input.object.layers[position].documentLayer;
    return true;
}

// A sink that stops at the cancel button.
ContentSink Cancellable(const ContentSink &sink, const RunHooks &hooks) {
    // Holds `sink` and `hooks` by reference, so the result must not outlive either. The cancel
    // button is asked before each piece, and a cancelled piece never reaches the sink; the false
    // it returns looks like a failed write until the caller asks CancelRequested again.
    return [&sink, &hooks](std::string_view piece) { return !CancelRequested(hooks) && sink(piece); };
}

// Cuts the bytes so that a cancel is noticed between pieces: 2.5 MiB goes out as 1, 1 and 0.5 MiB.
// Empty input calls the sink not once and succeeds.
bool WriteInPieces(std::string_view bytes, const ContentSink &sink) {
    for (size_t at = 0; at < bytes.size(); at += kPiece)
        if (!sink(bytes.substr(at, kPiece))) return false;
    return true;
}

// Output 0: LWO2 (the foreground file's whole object) or OBJ (the foreground layer).
bool PrepareMesh(const sim::Document &document, uint32_t fg, const Input &fgInput, MeshFormat format,
                 OutputFiles &outputs, const RunHooks &hooks, std::string &error) {
    // `refusal` takes the formatter's reason and `error` that of the output, so that neither
    // overwrites the other; they are joined at the end.
    std::string refusal, bytes;
    bool prepared = false;
    try {
        if (format == MeshFormat::Lwo) {
            // The whole object is formatted in memory first, so a refusal comes before output 0 is
            // prepared. OBJ text is instead produced while the sink takes it.
            if (!FormatLwo(document, fgInput.object, bytes, refusal)) return error = outputs.Name(0) + ": " + refusal, false;
            prepared = outputs.Prepare(0, [&](const ContentSink &sink) { return WriteInPieces(bytes, Cancellable(sink, hooks)); },
                                       error);
        } else {
            prepared = outputs.Prepare(0, [&](const ContentSink &sink) {
                return WriteObj(document, fg, fgInput.obj.mtllibs, Cancellable(sink, hooks), &refusal);
            }, error);
        }
    } catch (const std::bad_alloc &) {
        return error = "out of memory while writing " + outputs.Name(0), false;
    }
    // The formatter's reason is used when Prepare gave none of its own. After a cancel both may be
    // empty, which is why CloneAndWrite asks about the cancel before it reports a failure.
    if (!prepared && error.empty() && !refusal.empty()) error = outputs.Name(0) + ": " + refusal;
    return prepared;
}

// Output 1: the picture, its own polygons in grey.
bool PreparePicture(const sim::Document &document, uint32_t fg, size_t firstCopy, OutputFiles &outputs,
                    const RunHooks &hooks, std::string &error) {
    RenderOptions view;
    // The copies follow the layer's own polygons, so the polygon count from before the command is
    // the index of the first copy.
    view.firstColoured = firstCopy;
    std::string png;
    try {
        if (!EncodePng(RenderLayer(document, fg, view), png, error)) return error = outputs.Name(1) + ": " + error, false;
    } catch (const std::bad_alloc &) {
        return error = "out of memory while drawing " + outputs.Name(1), false;
    }
    return outputs.Prepare(1, [&](const ContentSink &sink) { return WriteInPieces(png, Cancellable(sink, hooks)); }, error);
}

// Runs the command on the scene in `host`, then prepares every output and
// puts them in place together.
int CloneAndWrite(sim::Host &host, const sim::TwoLayers &layers, const Input &fgInput, MeshFormat format,
                  OutputFiles &outputs, const RunOptions &options, std::FILE *err, const RunHooks &hooks) {
    ProgressBar bar(err);
    // Prints each message as it is raised; the check of host.messages() further down therefore
    // returns without more text.
    host.onMessage = [err](const sim::Message &message) {
        std::fprintf(err, "%s: %s\n", message.title.c_str(), message.text.c_str());
    };
    if (options.progress && !options.quiet) host.onMonitor = [&bar](const sim::MonitorRecord &m) { bar.Show(m); };
    host.cancelRequested = hooks.cancelRequested;
    // Runs after the handlers are set, so it can replace them, and before the counts are taken, so
    // what it adds to the scene is not reported as copies.
    if (hooks.prepare) hooks.prepare(host);

    const sim::Document &document = host.document;
    // Taken before the command, since the foreground layer grows in place and the additions can be
    // told only by difference.
    const size_t pointsBefore = document.layer(layers.fg).pointCount();
    const size_t polygonsBefore = document.layer(layers.fg).polygonCount();
    const auto start = std::chrono::steady_clock::now();
    int result = 0;
    {
        // The braces end this object's life as soon as Activate returns, so it does not cover the
        // writing that follows.
        const MonitorCancels monitorCancels;  // Ctrl-C is the monitor's cancel button here
        result = host.Activate(CloneActivate);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // Asked before the result is looked at: a cancelled run must end with kExitCancelled, even if
    // the command also returned an error or raised a message.
    if (Cancelled(host, hooks)) return ReportCancelled(err);
    if (result != AFUNC_OK) return Fail(err, "the command could not run (activation result " + std::to_string(result) + ")");
    if (!host.messages().empty()) return kExitFailed;  // the command has said why
    // The size is tested first, which keeps the index 3 in range. The last of the four edits must
    // be closed and free of errors for the layer to be written.
    const bool built = host.edits().size() == 4 && host.edits()[3].closed && host.edits()[3].result == EDERR_NONE;
    if (!built) return Fail(err, "the command's edit failed; nothing written");

    std::string error;
    const bool picture = outputs.size() > 1;
    // The picture is prepared after the mesh and skipped if that failed. A cancel makes a sink
    // return false just as a write error does, so the hook decides which of the two is reported.
    if (!PrepareMesh(document, layers.fg, fgInput, format, outputs, hooks, error) ||
        (picture && !PreparePicture(document, layers.fg, polygonsBefore, outputs, hooks, error)))
        return CancelRequested(hooks) ? ReportCancelled(err) : Fail(err, error + "; nothing written");
    // The last look at the cancel button; from Commit on, the run is no longer given up for it.
    if (CancelRequested(hooks)) return ReportCancelled(err);
    if (!outputs.Commit(error)) return Fail(err, error);
    if (!options.quiet) {
        const size_t points = document.layer(layers.fg).pointCount() - pointsBefore;
        const size_t polygons = document.layer(layers.fg).polygonCount() - polygonsBefore;
        const size_t sourcePoints = document.layer(layers.bg).pointCount();
        // The number of copies is derived from the points: with 5 background points, 100 added
        // points make 20 copies. A background without points would divide by zero, so 0 is printed
        // instead.
        std::fprintf(err, "quorvane: %zu copies: %zu points and %zu polygons added in %.3f s; wrote %s%s%s\n",
                     sourcePoints ? points / sourcePoints : 0, points, polygons, seconds, outputs.Name(0).c_str(),
                     picture ? " and " : "", picture ? outputs.Name(1).c_str() : "");
    }
    return kExitOk;
}

}  // namespace

int RunApply(const RunOptions &options, std::FILE *err, const RunHooks &hooks) {
    // Everything that can be refused without reading is refused first.
    OutputFiles outputs;
    MeshFormat format = MeshFormat::Obj;
    std::string error;
    // The order matters: the mesh is planned first and becomes output 0, the picture output 1, and
    // the code that prepares and names them relies on those indexes.
    if (!PlanMeshOutput(options.output, options.format, outputs, format, error) ||
        (!options.picture.empty() && !PlanPictureOutput(options.picture, outputs, error)))
        return Fail(err, error);
    const bool oneFile = options.background.empty();
    if (!oneFile && options.foreground == "-" && options.background == "-")
        return Fail(err, "--fg - and --bg - both name standard input, which can be read only once");
    // Compared before anything is read, so that an output cannot replace one of the run's own
    // inputs. SameFileAs gives the index of the clashing output, or a negative number for none.
    for (const std::string *input : {&options.foreground, &options.background}) {
        if (input->empty()) continue;
        if (const int clash = outputs.SameFileAs(*input); clash >= 0)
            return Fail(err, outputs.Option(size_t(clash)) + " " + outputs.Name(size_t(clash)) + " names an input file");
    }

    sim::Host host({sim::HandleScheme::Ascending, /*journal=*/false});
    sim::Document &document = host.document;
    Input fgInput, bgInput;
    if (!Load(options.foreground, options.maxInputBytes, document, fgInput, error)) return Fail(err, error);
    if (!oneFile && !Load(options.background, options.maxInputBytes, document, bgInput, error)) return Fail(err, error);
    // With one file, its path and its Input serve for both layers, and bgInput stays empty.
    const std::string &bgPath = oneFile ? options.foreground : options.background;
    const Input &bgSource = oneFile ? fgInput : bgInput;

    sim::TwoLayers layers{0, 0};
    if (!PickLayer(options.foreground, fgInput, options.fgLayer, 0, "--fg-layer", layers.fg, error) ||
        !PickLayer(bgPath, bgSource, options.bgLayer, oneFile ? 1 : 0, "--bg-layer", layers.bg, error))
        return Fail(err, error);
    // Happens, for example, when a lone object's second layer is named with --fg-layer and no
    // --bg-layer is given, as the background then defaults to that same layer.
    if (layers.fg == layers.bg) return Fail(err, "the foreground and the background are the same layer");
    document.SetRole(layers.fg, sim::LayerRole::Foreground);
    document.SetRole(layers.bg, sim::LayerRole::Background);
    // Warnings are printed even with --quiet, which silences the progress bar and the closing
    // summary.
    for (const auto *input : {&fgInput, &bgInput})
        for (const std::string &warning : input->obj.warnings) std::fprintf(err, "quorvane: warning: %s\n", warning.c_str());
    // Needs the foreground layer, so it comes after the picking, and before the command, which
    // works on the selected polygons.
    if (!ApplySelection(options.select, document, layers.fg, error)) return Fail(err, error);
    return CloneAndWrite(host, layers, fgInput, format, outputs, options, err, hooks);
}

// Needs no input file and ignores `select` and the layer options: BuildDemoScene makes both layers
// and marks the selection itself.
int RunDemo(const RunOptions &options, std::FILE *err, const RunHooks &hooks) {
    OutputFiles outputs;
    MeshFormat format = MeshFormat::Obj;
    std::string error;
    if (!PlanMeshOutput(options.output, options.format, outputs, format, error)) return Fail(err, error);
    // The picture goes beside a mesh file; a stream or device has no "beside".
    const std::string picture =
        !options.picture.empty() ? options.picture : outputs.IsFile(0) ? PictureBeside(options.output) : std::string();
    if (!picture.empty() && !PlanPictureOutput(picture, outputs, error)) return Fail(err, error);
    sim::Host host({sim::HandleScheme::Ascending, /*journal=*/false});
    sim::TwoLayers layers = sim::MakeTwoLayers(host.document);
    BuildDemoScene(host.document, layers.fg, layers.bg);
    Input fgInput;
    // Describes the built layer as a one-layer object, so that the demo can also be written as
    // LWO2.
    fgInput.object = SingleLayerObject(layers.fg);
    return CloneAndWrite(host, layers, fgInput, format, outputs, options, err, hooks);
}

}  // namespace tool
