// The steps before the command: outputs planned, files read, layers picked,
// polygons selected (or, for the demo, its own scene).
#include <optional>
#include <set>

#include "cli/demo_scene.h"
#include "cli/material_libraries.h"
#include "cli/mesh_input.h"
#include "cli/output_plan.h"
#include "cli/plural.h"
#include "cli/run_phase.h"
#include "cli/run_steps.h"
#include "cli/selection.h"
#include "cli/terminal_text.h"
#include "formats/polygon_tags.h"
#include "platform/input_file.h"

namespace tool {

namespace {

// Reading and parsing, each a phase of the run and of its progress line.
bool LoadShowingProgress(RunRecord &run, const std::string &path, MeshFile &file, std::string &error) {
    return LoadMesh(path, run.options.maxInputBytes, run.host.document, file, error, &run.progress,
                    run.options.objFrame);
}

// Where the layer is looked for: the number named (as info shows it), or else the layer
// at `position` in file order.
struct LayerWanted {
    const std::string &path;
    const MeshFile &file;
    std::optional<int> number;
    size_t position;
};

// The document layer wanted, and its number (LAYR; 1 for the one layer of a file without layers, which
// --fg-layer 1 and --bg-layer 1 name, as `info` numbers it).
bool PickLayer(const LayerWanted &wanted, uint32_t &layer, int &layerNumber, std::string &error) {
    const std::string name = InputName(wanted.path);
    const std::vector<FileLayer> &layers = wanted.file.layers;
    if (wanted.number) {
        const FileLayer *found = LayerNumbered(layers, *wanted.number);
        if (!found && !wanted.file.format->numberedLayers)
            return error =
                       name + " has no layer " + std::to_string(*wanted.number) + ": it is read as one layer, layer 1",
                   false;
        if (!found)
            return error = name + " has no layer " + std::to_string(*wanted.number) +
                           " (its layers: " + LayerNumbers(layers) + ")",
                   false;
        layer = found->documentLayer;
        layerNumber = found->number;
        return true;
    }
    if (layers.empty()) return error = name + " holds no layer at all", false;
    // Only the background is looked for past the first layer, in a file of
    // one layer: --bg-layer cannot help there, a second file can.
    if (wanted.position >= layers.size())
        return error = name +
                       " has one layer, which cannot be both the foreground and the background: give the "
                       "background with --bg",
               false;
    layer = layers[wanted.position].documentLayer;
    layerNumber = layers[wanted.position].number;  // a file without layers has one, layer 1
    return true;
}

bool AnySelected(const sim::Document &document, uint32_t layer) {
    for (uint32_t polygon = 0; polygon < document.layer(layer).polygonCount(); ++polygon)
        if (document.layer(layer).polygon(polygon).selected) return true;
    return false;
}

// The temporaries of killed runs that planning the outputs removed.
void ReportLeftovers(const RunRecord &run) {
    if (!run.options.quiet)
        for (const std::string &line : run.outputs.Leftovers())
            std::fprintf(run.err, "quorvane: %s\n", Visible(line).c_str());
}

}  // namespace

bool PlanOutputs(RunRecord &run) {
    const RunOptions &options = run.options;
    std::string error;
    if (!PlanMeshOutput(options.output, options.format, run.outputs, run.format, error) ||
        (!options.picture.empty() && !PlanPictureOutput(options.picture, run.outputs, error)))
        return run.Fail(error);
    ReportLeftovers(run);
    run.oneFile = options.background.empty();
    if (!run.oneFile && options.foreground == "-" && options.background == "-")
        return run.Fail("--fg - and --bg - both name standard input, which can be read only once");
    for (const std::string *input : {&options.foreground, &options.background}) {
        if (input->empty()) continue;
        if (const int clash = run.outputs.SameFileAs(*input); clash >= 0)
            return run.Fail(run.outputs.Option(size_t(clash)) + " " + run.outputs.Name(size_t(clash)) +
                            " names an input file");
    }
    return true;
}

namespace {

// Refuses an output that is one of the files `input` read beside it.
bool RefuseOutputsBeside(RunRecord &run, const std::string &input, const MeshFile &file) {
    for (const std::string &beside : file.besideFiles)
        if (const int clash = run.outputs.SameFileAs(beside); clash >= 0)
            return run.Fail(run.outputs.Option(size_t(clash)) + " " + run.outputs.Name(size_t(clash)) +
                            " names an input file (" + beside + ", which " + InputName(input) + " reads)");
    return true;
}

}  // namespace

bool ReadInputs(RunRecord &run) {
    std::string error;
    if (!LoadShowingProgress(run, run.options.foreground, run.foreground, error)) return run.Fail(error);
    if (!RefuseOutputsBeside(run, run.options.foreground, run.foreground)) return false;
    if (!run.oneFile && !LoadShowingProgress(run, run.options.background, run.background, error))
        return run.Fail(error);
    return run.oneFile || RefuseOutputsBeside(run, run.options.background, run.background);
}

bool PickLayers(RunRecord &run) {
    const RunOptions &options = run.options;
    const std::string &bgPath = run.oneFile ? options.foreground : options.background;
    const MeshFile &bgFile = run.oneFile ? run.foreground : run.background;
    run.names = {InputName(options.foreground), InputName(bgPath), 1, 1, run.oneFile, {}};
    std::string error;
    if (!PickLayer({options.foreground, run.foreground, options.fgLayer, 0}, run.layers.fg, run.names.fgLayer, error) ||
        !PickLayer({bgPath, bgFile, options.bgLayer, run.oneFile ? 1u : 0u}, run.layers.bg, run.names.bgLayer, error))
        return run.Fail(error);
    if (run.layers.fg == run.layers.bg) return run.Fail("the foreground and the background are the same layer");
    run.host.document.SetRole(run.layers.fg, sim::LayerRole::Foreground);
    run.host.document.SetRole(run.layers.bg, sim::LayerRole::Background);
    return true;
}

// The readers' warnings, each naming its file; and, as a note, the part
// and smoothing-group tags each input brought, which are kept.
bool ReportReading(RunRecord &run) {
    std::vector<const MeshFile *> files{&run.foreground};
    std::vector<std::string> names{run.names.foreground};
    if (!run.oneFile) files.push_back(&run.background), names.push_back(run.names.background);
    const sim::Document &document = run.host.document;
    for (size_t i = 0; i < files.size(); ++i) {
        for (const std::string &warning : files[i]->warnings) run.remarks.Warn(warning);
        std::set<std::string> parts, smoothing;
        for (const FileLayer &layer : files[i]->layers)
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
            run.remarks.Note(names[i] + ": " + Counted(parts.size(), "part") + " (OBJ groups, PART tags) and " +
                             Counted(smoothing.size(), "smoothing group") + " (SMGP tags), kept");
    }
    return true;
}

bool SelectPolygons(RunRecord &run) {
    const RunOptions &options = run.options;
    sim::Document &document = run.host.document;
    std::string error;
    SetRunPhase("selecting the polygons of " + run.names.foreground);
    const SelectionReport &found = run.names.selection;
    if (!ApplySelection(options.select, document, run.layers.fg, run.names.selection, error)) return run.Fail(error);
    // With nothing selected the command refuses, and the hint after its message lists them.
    if (!found.outOfRange.empty() && AnySelected(document, run.layers.fg)) {
        const uint32_t count = document.layer(run.layers.fg).polygonCount();
        const std::string range = found.rangeWords + ": " + run.names.foreground + " has " + Counted(count, "polygon") +
                                  (count ? " (0-" + std::to_string(count - 1) + ")" : "") +
                                  "; these select nothing: " + found.outOfRange;
        if (options.strict) return run.Fail(range + " (refused under --strict)");
        run.remarks.Warn(range);
    }
    if (!found.unmatched.empty() && AnySelected(document, run.layers.fg))
        for (const std::string &selector : found.unmatched) {
            const std::string line = "--select " + selector + ": " + run.names.foreground + " " +
                                     UnmatchedText(selector, document, run.layers.fg);
            if (options.strict) return run.Fail(line + " (refused under --strict)");
            run.remarks.Warn(line);
        }
    std::vector<MtllibSource> libraries{{options.foreground, &MtllibLinesOf(run.foreground)}};
    if (!run.oneFile) libraries.push_back({options.background, &MtllibLinesOf(run.background)});
    std::vector<std::string> warnings;
    run.mtllibs = ResultMtllibs(libraries, options.output, &warnings);
    run.libraries = KeptMtllibs(run.mtllibs);
    for (const std::string &warning : warnings) run.remarks.Warn(warning);
    return true;
}

bool PlanDemoOutputs(RunRecord &run) {
    const RunOptions &options = run.options;
    std::string error;
    if (!PlanMeshOutput(options.output, options.format, run.outputs, run.format, error)) return run.Fail(error);
    // The picture goes beside a mesh file; a stream or device has no "beside".
    const std::string picture = !options.picture.empty() ? options.picture
                                : run.outputs.IsFile(0)  ? PictureBeside(options.output)
                                                         : std::string();
    if (!picture.empty() && !PlanPictureOutput(picture, run.outputs, error)) return run.Fail(error);
    ReportLeftovers(run);
    return true;
}

bool BuildDemo(RunRecord &run) {
    run.layers = sim::MakeTwoLayers(run.host.document);
    SetRunPhase("building the demo's scene");
    BuildDemoScene(run.host.document, run.layers.fg, run.layers.bg);
    run.foreground.layers = OneLayer(run.layers.fg);
    run.names = {"the demo's foreground", "the demo's background", 1, 1, false, {}};
    return true;
}

}  // namespace tool
