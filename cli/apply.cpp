#include "cli/apply.h"

#include <chrono>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string_view>

#include "clone/activate.h"
#include "sim/document/scene.h"
#include "cli/demo_scene.h"
#include "cli/material_clashes.h"
#include "cli/material_libraries.h"
#include "cli/mesh_input.h"
#include "cli/output_losses.h"
#include "cli/plural.h"
#include "cli/progress_line.h"
#include "cli/run_notes.h"
#include "cli/selection.h"
#include "formats/lwo/lwo_format.h"
#include "formats/lwo/lwo_surfaces.h"
#include "cli/output_plan.h"
#include "platform/output_files.h"
#include "picture/png_file.h"
#include "platform/signals.h"

namespace tool {

namespace {

constexpr size_t kPiece = size_t(1) << 20;  // how much is written between two looks at the cancel button

// The LWO2 format's row (an output or an input of LWO2 proper, not LWOB).
bool IsLwo2(const MeshFormat *format) { return format == FormatNamed("lwo"); }

int Fail(std::FILE *err, const std::string &what) {
    std::fprintf(err, "quorvane: %s\n", what.c_str());
    return kExitFailed;
}

int ReportCancelled(std::FILE *err) {
    std::fputs("quorvane: cancelled; nothing written\n", err);
    return kExitCancelled;
}

bool CancelRequested(const RunHooks &hooks) { return hooks.cancelRequested && hooks.cancelRequested(); }

bool Cancelled(const sim::Host &host, const RunHooks &hooks) {
    for (const sim::MonitorRecord &monitor : host.monitors())
        if (monitor.cancelled) return true;
    return CancelRequested(hooks);
}

// Warnings, unless --quiet, and notes, with --verbose: the run's remarks that
// do not stop it.
struct Remarks {
    std::FILE *err;
    const RunOptions &options;
    void Warn(const std::string &text) const {
        if (!options.quiet) std::fprintf(err, "quorvane: warning: %s\n", text.c_str());
    }
    void Note(const std::string &text) const {
        if (options.verbose && !options.quiet) std::fprintf(err, "quorvane: note: %s\n", text.c_str());
    }
};

// The readers' warnings, each naming its file; and, as a note, the part and
// smoothing-group tags each input brought, which are kept.
void ReportReading(const sim::Document &document, const std::vector<const MeshFile *> &inputs,
                   const std::vector<std::string> &names, const Remarks &remarks) {
    for (size_t i = 0; i < inputs.size(); ++i) {
        for (const std::string &warning : inputs[i]->warnings) remarks.Warn(warning);
        std::set<std::string> parts, smoothing;
        for (const LwoLayer &layer : inputs[i]->object.layers)
            for (uint32_t p = 0, last = 0; p < document.layer(layer.documentLayer).polygonCount(); ++p) {
                const uint32_t set = document.layer(layer.documentLayer).polygon(p).tags;
                if (set == last) continue;
                last = set;
                for (const auto &[type, name] : document.Tags(layer.documentLayer, p)) {
                    if (type == kPartTag) parts.insert(name);
                    else if (type == kSmoothingTag) smoothing.insert(name);
                }
            }
        if (!parts.empty() || !smoothing.empty())
            remarks.Note(names[i] + ": " + Counted(parts.size(), "part") + " (OBJ groups, PART tags) and " +
                         Counted(smoothing.size(), "smoothing group") + " (SMGP tags), kept");
    }
}

// The document layer of the named LAYR number, or of the layer at `position`
// in file order when no number is named.
bool PickLayer(const std::string &path, const MeshFile &input, std::optional<int> number, size_t position,
               const char *option, uint32_t &layer, int &layerNumber, std::string &error) {
    const std::string name = InputName(path);
    if (number && !input.format->numberedLayers)
        return error = name + " has no layers; " + option + " applies to LWO2 objects", false;
    if (number) {
        const LwoLayer *found = input.object.Layer(*number);
        if (!found)
            return error = name + " has no layer " + std::to_string(*number) +
                           " (its layers: " + input.object.LayerNumbers() + ")",
                   false;
        layer = found->documentLayer;
        layerNumber = found->number;
        return true;
    }
    if (position >= input.object.layers.size())
        return error = name + " has " + Counted(input.object.layers.size(), "layer") + " (" +
                       input.object.LayerNumbers() + "); name the background with --bg-layer or give --bg",
               false;
    layer = input.object.layers[position].documentLayer;
    layerNumber = input.object.layers[position].number;
    return true;
}

// A sink that stops at the cancel button and shows how much has gone.
ContentSink Watched(const ContentSink &sink, const RunHooks &hooks, ProgressLine &progress) {
    return [&sink, &hooks, &progress, written = uint64_t(0)](std::string_view piece) mutable {
        if (CancelRequested(hooks) || !sink(piece)) return false;
        progress.Update(written += piece.size());
        return true;
    };
}

bool WriteInPieces(std::string_view bytes, const ContentSink &sink) {
    for (size_t at = 0; at < bytes.size(); at += kPiece)
        if (!sink(bytes.substr(at, kPiece))) return false;
    return true;
}

// Output 0: the mesh in its format, streamed to the output (every writer
// checks what its format cannot hold before its first byte); the writer's
// warnings about what it could not hold go to `report`.
bool PrepareMesh(const MeshToWrite &mesh, const MeshFormat &format, OutputFiles &outputs, const RunHooks &hooks,
                 ProgressLine &progress, WriteReport &report, std::string &error) {
    bool prepared = false;
    try {
        progress.Begin("writing " + outputs.Name(0), 0, /*bytes=*/true);
        prepared = outputs.Prepare(
            0,
            [&](const ContentSink &sink) {
                report = {};
                return format.write(mesh, Watched(sink, hooks, progress), report);
            },
            error);
    } catch (const std::bad_alloc &) {
        return error = "out of memory while writing " + outputs.Name(0), false;
    }
    progress.End();
    if (!prepared && error.empty() && !report.refusal.empty()) error = outputs.Name(0) + ": " + report.refusal;
    return prepared;
}

// Output 1: the picture, its own polygons in grey.
bool PreparePicture(const sim::Document &document, uint32_t fg, size_t firstCopy, OutputFiles &outputs,
                    const RunHooks &hooks, ProgressLine &progress, std::string &error) {
    RenderOptions view;
    view.firstColoured = firstCopy;
    std::string png;
    progress.Begin("drawing " + outputs.Name(1));
    try {
        if (!EncodePng(RenderLayer(document, fg, view), png, error))
            return error = outputs.Name(1) + ": " + error, false;
    } catch (const std::bad_alloc &) {
        return error = "out of memory while drawing " + outputs.Name(1), false;
    }
    progress.Begin("writing " + outputs.Name(1), png.size(), /*bytes=*/true);
    const bool prepared = outputs.Prepare(
        1, [&](const ContentSink &sink) { return WriteInPieces(png, Watched(sink, hooks, progress)); }, error);
    progress.End();
    return prepared;
}

// The surface names of the copies (the polygons from `first` on), each once.
std::vector<std::string> CopySurfaces(const sim::Document &document, uint32_t fg, uint32_t first) {
    std::vector<char> seen(document.surfaceCount(), 0);
    std::vector<std::string> names;
    for (uint32_t p = first; p < document.layer(fg).polygonCount(); ++p) {
        const uint32_t surface = document.layer(fg).polygon(p).surface;
        if (!seen[surface]) seen[surface] = 1, names.push_back(document.SurfaceName(surface));
    }
    return names;
}

// For an LWO2 result of two objects: the foreground's object with the
// background's SURF and CLIP chunks that the copies need; a surface renamed
// there is renamed on the copies too. Null when nothing is to be added.
std::unique_ptr<LwoObject> WithBackgroundSurfaces(sim::Document &document, uint32_t fg, uint32_t firstCopy,
                                                  const LwoObject &fgObject, const LwoObject &bgObject,
                                                  const Remarks &remarks) {
    std::vector<std::string> taken(fgObject.tags);
    for (uint32_t s = 0; s < document.surfaceCount(); ++s) taken.push_back(document.SurfaceName(s));
    CarriedSurfaces carried = CarrySurfaces(fgObject, bgObject, CopySurfaces(document, fg, firstCopy), taken);
    if (carried.chunks.empty()) return nullptr;
    for (const auto &[from, to] : carried.renamed)
        remarks.Warn("the background's surface \"" + from +
                     "\" has other settings than the foreground's of that name: "
                     "the copies carry it as \"" +
                     to + "\"");
    RenameOnCopies(document, fg, firstCopy, carried.renamed);
    auto object = std::make_unique<LwoObject>(fgObject);
    std::vector<std::string> &tail = object->layers.empty() ? object->keptBefore : object->layers.back().keptAfter;
    for (std::string &chunk : carried.chunks) tail.push_back(std::move(chunk));
    return object;
}

// After the command: the copies it made, and the selected polygons that got none.
struct CopyCount {
    size_t copies, points, polygons;
};

// The warnings about polygons without a copy; under --strict an error (false).
bool CheckCopies(const Uncopied &uncopied, const CopyCount &made, const RunOptions &options, std::FILE *err,
                 const Remarks &remarks) {
    std::vector<std::string> lines = DescribeUncopied(uncopied);
    // What the document does not explain: copies missing beyond the polygons without a normal.
    const size_t expected = uncopied.selected - uncopied.count();
    if (made.copies < expected)
        lines.push_back(Counted(expected - made.copies, "more selected polygon") +
                        " got no copy, for no reason the tool can see");
    if (made.copies == 0) lines.push_back("no copy was made");
    if (options.strict && !lines.empty()) {
        for (const std::string &line : lines) std::fprintf(err, "quorvane: %s\n", line.c_str());
        std::fputs("quorvane: refused under --strict; nothing written\n", err);
        return false;
    }
    for (const std::string &line : lines) remarks.Warn(line);
    return true;
}

// Runs the command on the scene in `host`, then prepares every output and
// puts them in place together.
int CloneAndWrite(sim::Host &host, const sim::TwoLayers &layers, const MeshFile &fgInput, const MeshFile *bgFile,
                  const std::vector<std::string> &mtllibs, const SceneNames &names, const MeshFormat &format,
                  OutputFiles &outputs, const RunOptions &options, std::FILE *err, const RunHooks &hooks) {
    const Remarks remarks{err, options};
    ProgressLine progress(err, options.progress && !options.quiet);
    host.onMessage = [err, &progress](const sim::Message &message) {
        progress.End();
        std::fprintf(err, "%s: %s\n", message.title.c_str(), message.text.c_str());
    };
    if (options.progress && !options.quiet)
        host.onMonitor = [&progress](const sim::MonitorRecord &m) { progress.ShowMonitor(m); };
    host.cancelRequested = hooks.cancelRequested;
    if (hooks.prepare) hooks.prepare(host);

    const sim::Document &document = host.document;
    const Uncopied uncopied = FindUncopied(document, layers.fg);
    const size_t pointsBefore = document.layer(layers.fg).pointCount();
    const size_t polygonsBefore = document.layer(layers.fg).polygonCount();
    const auto start = std::chrono::steady_clock::now();
    int result = 0;
    {
        const MonitorCancels monitorCancels;  // Ctrl-C is the monitor's cancel button here
        result = host.Activate(CloneActivate);
    }
    progress.End();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    if (Cancelled(host, hooks)) return ReportCancelled(err);
    if (result != AFUNC_OK)
        return Fail(err, "the command could not run (activation result " + std::to_string(result) + ")");
    if (!host.messages().empty()) {  // the command has said why; the tool says what to change
        const std::string hint = RefusalHint(host.messages().back().text, document, layers.fg, layers.bg, names);
        if (!hint.empty()) std::fprintf(err, "%s\n", hint.c_str());
        return kExitFailed;
    }
    const bool built = host.edits().size() == 4 && host.edits()[3].closed && host.edits()[3].result == EDERR_NONE;
    if (!built) return Fail(err, "the command's edit failed; nothing written");

    CopyCount made{0, document.layer(layers.fg).pointCount() - pointsBefore,
                   document.layer(layers.fg).polygonCount() - polygonsBefore};
    const size_t sourcePoints = document.layer(layers.bg).pointCount();
    made.copies = sourcePoints ? made.points / sourcePoints : 0;
    if (!CheckCopies(uncopied, made, options, err, remarks)) return kExitFailed;

    std::unique_ptr<LwoObject> extended;
    // The background's surface settings go with its copies into an LWO2 result, whatever the foreground's format.
    if (IsLwo2(&format) && bgFile && IsLwo2(bgFile->format)) {
        try {
            extended = WithBackgroundSurfaces(host.document, layers.fg, uint32_t(polygonsBefore), fgInput.object,
                                              bgFile->object, remarks);
        } catch (const std::bad_alloc &) {
            return Fail(err, "out of memory while gathering the background's surfaces; nothing written");
        }
    }
    if (bgFile) {  // one material name in both inputs' libraries, defined otherwise
        std::vector<std::string> taken;
        for (uint32_t k = 0; k < document.surfaceCount(); ++k) taken.push_back(document.SurfaceName(k));
        const MaterialClashes clashes =
            FindMaterialClashes({options.foreground, &fgInput.mtllibs}, {options.background, &bgFile->mtllibs},
                                CopySurfaces(document, layers.fg, uint32_t(polygonsBefore)), taken);
        for (const std::string &warning : clashes.warnings) remarks.Warn(warning);
        RenameOnCopies(host.document, layers.fg, uint32_t(polygonsBefore), clashes.renamed);
    }
    std::string error;
    WriteReport written;
    const bool picture = outputs.size() > 1;
    const MeshToWrite mesh{document, layers.fg, extended ? *extended : fgInput.object, mtllibs};
    if (!PrepareMesh(mesh, format, outputs, hooks, progress, written, error) ||
        (picture && !PreparePicture(document, layers.fg, polygonsBefore, outputs, hooks, progress, error)))
        return CancelRequested(hooks) ? ReportCancelled(err) : Fail(err, error + "; nothing written");
    if (CancelRequested(hooks)) return ReportCancelled(err);
    if (!outputs.Commit(error)) return Fail(err, error);
    for (const std::string &warning : written.warnings) remarks.Warn(outputs.Name(0) + ": " + warning);
    const std::vector<std::string> copySurfaces = CopySurfaces(document, layers.fg, uint32_t(polygonsBefore));
    for (const std::string &warning :
         WhatTheResultLeavesOut({fgInput, bgFile, layers.fg, mtllibs, copySurfaces}, IsLwo2(&format)))
        remarks.Warn(outputs.Name(0) + ": " + warning);
    if (!options.quiet)
        std::fprintf(err, "quorvane: %s: %s and %s added in %.3f s; wrote %s%s%s\n",
                     Counted(made.copies, "copy", "copies").c_str(), Counted(made.points, "point").c_str(),
                     Counted(made.polygons, "polygon").c_str(), seconds, outputs.Name(0).c_str(),
                     picture ? " and " : "", picture ? outputs.Name(1).c_str() : "");
    return kExitOk;
}

bool AnySelected(const sim::Document &document, uint32_t layer) {
    for (uint32_t polygon = 0; polygon < document.layer(layer).polygonCount(); ++polygon)
        if (document.layer(layer).polygon(polygon).selected) return true;
    return false;
}

bool LoadShowingProgress(const std::string &path, const RunOptions &options, sim::Document &document, MeshFile &input,
                         ProgressLine &progress, std::string &error) {
    progress.Begin("reading " + InputName(path));
    const bool loaded = LoadMesh(path, options.maxInputBytes, document, input, error, [&](uint64_t bytes) {
        progress.Begin("parsing " + InputName(path), 0, /*bytes=*/true);
        progress.Update(bytes);
    });
    progress.End();
    return loaded;
}

}  // namespace

int RunApply(const RunOptions &options, std::FILE *err, const RunHooks &hooks) {
    // Everything that can be refused without reading is refused first.
    OutputFiles outputs;
    const MeshFormat *format = nullptr;
    std::string error;
    if (!PlanMeshOutput(options.output, options.format, outputs, format, error) ||
        (!options.picture.empty() && !PlanPictureOutput(options.picture, outputs, error)))
        return Fail(err, error);
    const bool oneFile = options.background.empty();
    if (!oneFile && options.foreground == "-" && options.background == "-")
        return Fail(err, "--fg - and --bg - both name standard input, which can be read only once");
    for (const std::string *input : {&options.foreground, &options.background}) {
        if (input->empty()) continue;
        if (const int clash = outputs.SameFileAs(*input); clash >= 0)
            return Fail(err,
                        outputs.Option(size_t(clash)) + " " + outputs.Name(size_t(clash)) + " names an input file");
    }

    sim::Host host({sim::HandleScheme::Ascending, /*journal=*/false});
    sim::Document &document = host.document;
    MeshFile fgInput, bgInput;
    {
        ProgressLine progress(err, options.progress && !options.quiet);
        if (!LoadShowingProgress(options.foreground, options, document, fgInput, progress, error))
            return Fail(err, error);
        if (!oneFile && !LoadShowingProgress(options.background, options, document, bgInput, progress, error))
            return Fail(err, error);
    }
    const std::string &bgPath = oneFile ? options.foreground : options.background;
    const MeshFile &bgSource = oneFile ? fgInput : bgInput;

    sim::TwoLayers layers{0, 0};
    SceneNames names{InputName(options.foreground), InputName(bgPath), 1, 1, oneFile, options.select, {}};
    if (!PickLayer(options.foreground, fgInput, options.fgLayer, 0, "--fg-layer", layers.fg, names.fgLayer, error) ||
        !PickLayer(bgPath, bgSource, options.bgLayer, oneFile ? 1 : 0, "--bg-layer", layers.bg, names.bgLayer, error))
        return Fail(err, error);
    if (layers.fg == layers.bg) return Fail(err, "the foreground and the background are the same layer");
    document.SetRole(layers.fg, sim::LayerRole::Foreground);
    document.SetRole(layers.bg, sim::LayerRole::Background);
    const Remarks remarks{err, options};
    if (oneFile) ReportReading(document, {&fgInput}, {names.foreground}, remarks);
    else ReportReading(document, {&fgInput, &bgInput}, {names.foreground, names.background}, remarks);
    if (!ApplySelection(options.select, document, layers.fg, names.outOfRange, error)) return Fail(err, error);
    // With nothing selected the command refuses, and the hint after its message lists them.
    if (!names.outOfRange.empty() && AnySelected(document, layers.fg)) {
        const uint32_t count = document.layer(layers.fg).polygonCount();
        const std::string range = "--select " + options.select + ": " + names.foreground + " has " +
                                  Counted(count, "polygon") + (count ? " (0-" + std::to_string(count - 1) + ")" : "") +
                                  "; these select nothing: " + names.outOfRange;
        if (options.strict) return Fail(err, range + " (refused under --strict)");
        remarks.Warn(range);
    }
    std::vector<MtllibSource> libraries{{options.foreground, &fgInput.mtllibs}};
    if (!oneFile) libraries.push_back({options.background, &bgInput.mtllibs});
    std::vector<std::string> libraryWarnings;
    const std::vector<std::string> mtllibs = ResultMtllibs(libraries, options.output, &libraryWarnings);
    for (const std::string &warning : libraryWarnings) remarks.Warn(warning);
    return CloneAndWrite(host, layers, fgInput, oneFile ? nullptr : &bgInput, mtllibs, names, *format, outputs, options,
                         err, hooks);
}

int RunDemo(const RunOptions &options, std::FILE *err, const RunHooks &hooks) {
    OutputFiles outputs;
    const MeshFormat *format = nullptr;
    std::string error;
    if (!PlanMeshOutput(options.output, options.format, outputs, format, error)) return Fail(err, error);
    // The picture goes beside a mesh file; a stream or device has no "beside".
    const std::string picture = !options.picture.empty() ? options.picture
                                : outputs.IsFile(0)      ? PictureBeside(options.output)
                                                         : std::string();
    if (!picture.empty() && !PlanPictureOutput(picture, outputs, error)) return Fail(err, error);
    sim::Host host({sim::HandleScheme::Ascending, /*journal=*/false});
    sim::TwoLayers layers = sim::MakeTwoLayers(host.document);
    BuildDemoScene(host.document, layers.fg, layers.bg);
    MeshFile fgInput;
    fgInput.object = SingleLayerObject(layers.fg);
    const SceneNames names{"the demo's foreground", "the demo's background", 1, 1, false, "all", {}};
    return CloneAndWrite(host, layers, fgInput, nullptr, {}, names, *format, outputs, options, err, hooks);
}

}  // namespace tool
