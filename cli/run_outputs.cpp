// The steps after the command: the background's surfaces carried into an
// LWO2 result, every output prepared, all put in place, the summary.
#include <new>
#include <string_view>

#include "cli/material_clashes.h"
#include "cli/material_libraries.h"
#include "cli/output_losses.h"
#include "cli/terminal_text.h"
#include "cli/plural.h"
#include "cli/run_phase.h"
#include "cli/run_steps.h"
#include "cli/writer_threads.h"
#include "formats/lwo/lwo_surfaces.h"
#include "picture/png_file.h"
#include "picture/render.h"
#include "picture/view.h"
#include "platform/progress_hook.h"
#include "platform/signals.h"

namespace tool {

namespace {

constexpr size_t kPiece = size_t(1) << 20;  // how much is written between two looks at the cancel button

// An output that is no file (standard output, a FIFO, a device) is made in a
// temporary and copied onto its stream at the commit: one bar, the making
// filling its first part, the copying the rest. The making takes most of
// the time: 56-67 % of it (a 1 GB OBJ result through -o - onto a file, in
// three runs), so the making fills 60 % of the bar.
constexpr double kMadeShare = 0.6;

BarPart MadePart(const OutputFiles &outputs, size_t index) {
    return outputs.IsFile(index) ? BarPart{} : BarPart{0, kMadeShare};
}

BarPart CopiedPart(const OutputFiles &outputs, size_t index) {
    return outputs.IsFile(index) ? BarPart{} : BarPart{kMadeShare, 1};
}

// The outputs' own stages on the progress line: "writing NAME" while one is
// copied onto its stream (its bar's last part), "syncing NAME" while its
// data goes to the disk.
OutputStageListener StagesShown(RunRecord &run) {
    return [&run](OutputStage stage, const std::string &name) {
        if (stage == OutputStage::Syncing) return run.progress.Begin("syncing " + name);
        for (size_t index = 0; index < run.outputs.size(); ++index)
            if (run.outputs.Name(index) == name)
                return run.progress.Begin("writing " + name, 0, /*bytes=*/true, CopiedPart(run.outputs, index));
    };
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

// One material name defined otherwise in the OBJ libraries of both inputs:
// the copies carry the background's under a new name.
void RenameClashingMaterials(RunRecord &run) {
    const std::vector<std::string> &fgLines = MtllibLinesOf(run.foreground), &bgLines = MtllibLinesOf(run.background);
    if (fgLines.empty() || bgLines.empty()) return;
    sim::Document &document = run.host.document;
    std::vector<std::string> taken;
    for (uint32_t k = 0; k < document.surfaceCount(); ++k) taken.push_back(document.SurfaceName(k));
    const MaterialClashes clashes =
        FindMaterialClashes({run.options.foreground, &fgLines, run.options.maxInputBytes},
                            {run.options.background, &bgLines, run.options.maxInputBytes},
                            CopySurfaces(document, run.layers.fg, run.polygonsBefore), taken);
    for (const std::string &warning : clashes.warnings) run.remarks.Warn(warning);
    RenameOnCopies(document, run.layers.fg, run.polygonsBefore, clashes.renamed);
}

// The foreground's LWO2 object (or one of its layers, from another format)
// with the SURF and CLIP chunks of the background's that the copies need; a
// surface renamed there is renamed on the copies too. Null when nothing is
// to be added.
std::shared_ptr<const KeptByFormat> WithBackgroundSurfaces(RunRecord &run, const LwoObject &bgObject) {
    sim::Document &document = run.host.document;
    const uint32_t fg = run.layers.fg, firstCopy = run.polygonsBefore;
    const LwoObject *kept = FirstKept<LwoObject>({run.foreground.kept.get()});
    const LwoObject made = kept ? LwoObject() : ObjectOfLayers(run.foreground.layers);
    const LwoObject &fgObject = kept ? *kept : made;
    std::vector<std::string> taken(fgObject.tags);
    for (uint32_t s = 0; s < document.surfaceCount(); ++s) taken.push_back(document.SurfaceName(s));
    CarriedSurfaces carried = CarrySurfaces(fgObject, bgObject, CopySurfaces(document, fg, firstCopy), taken);
    if (carried.chunks.empty()) return nullptr;
    for (const auto &[from, to] : carried.renamed)
        run.remarks.Warn("the background's surface \"" + from +
                         "\" has other settings than the foreground's of that name: "
                         "the copies carry it as \"" +
                         to + "\"");
    RenameOnCopies(document, fg, firstCopy, carried.renamed);
    auto object = std::make_shared<LwoObject>(fgObject);
    std::vector<std::string> &tail = object->layers.empty() ? object->keptBefore : object->layers.back().keptAfter;
    for (std::string &chunk : carried.chunks) tail.push_back(std::move(chunk));
    return object;
}

// A sink that stops at the cancel button and shows how much has gone: as
// the phase's measure unless `inBytes` points to false, else beside a
// measure of its own.
ContentSink Watched(const ContentSink &sink, RunRecord &run, const bool *inBytes = nullptr) {
    return [&sink, &run, inBytes, written = uint64_t(0)](std::string_view piece) mutable {
        if (run.CancelRequested() || !sink(piece)) return false;
        written += piece.size();
        if (!inBytes || *inBytes) run.progress.Update(written);
        else run.progress.Count(written);
        return true;
    };
}

// An LWO2 file's whole size, from its FORM header: the size of what follows it.
uint64_t FormSize(std::string_view first) {
    if (first.size() < 8 || first.substr(0, 4) != "FORM") return 0;
    uint64_t size = 0;
    for (size_t k = 4; k < 8; ++k) size = size << 8 | uint8_t(first[k]);
    return size + 8;
}

bool WriteInPieces(std::string_view bytes, const ContentSink &sink) {
    for (size_t at = 0; at < bytes.size(); at += kPiece)
        if (!sink(bytes.substr(at, kPiece))) return false;
    return true;
}

// Output 0: the mesh in its format, streamed to the output (every writer
// checks what its format cannot hold before its first byte).
bool PrepareMesh(RunRecord &run, std::string &error) {
    OutputFiles &outputs = run.outputs;
    std::string threadsWarning;
    const unsigned threads = WriterThreads(threadsWarning);
    if (!threadsWarning.empty()) run.remarks.Warn(threadsWarning);
    const MeshToWrite mesh{run.host.document, run.layers.fg, run.foreground.layers, run.ResultKept(),
                           WriteOptions{.threads = threads,
                                        .frame = run.options.objFrame,
                                        .instances = run.instances ? &*run.instances : nullptr}};
    bool prepared = false;
    try {
        // An LWO2 FORM tells the file's size in its first bytes; another
        // format's writer reports its share (OBJ: of the layer's elements),
        // shown with the bytes written beside it.
        const std::string label = "writing " + outputs.Name(0);
        const BarPart part = MadePart(outputs, 0);
        bool sized = false;
        const ProgressListener share = [&](uint64_t done, uint64_t total) {
            if (!sized) run.progress.Update(done, total);
        };
        const ListenToProgress listening(share);
        prepared = outputs.Prepare(
            0,
            [&](const ContentSink &sink) {
                run.written = {};
                run.meshBytes = 0;
                bool first = true;
                sized = false;
                run.progress.Begin(label, 0, false, part);
                const ContentSink watched = Watched(sink, run, &sized);
                return run.format->write(
                    mesh,
                    [&](std::string_view piece) {
                        if (first && FormSize(piece) > 0)
                            run.progress.Begin(label, FormSize(piece), /*bytes=*/true, part);
                        sized = sized || (first && FormSize(piece) > 0);
                        first = false;
                        run.meshBytes += piece.size();
                        return watched(piece);
                    },
                    run.written);
            },
            error);
    } catch (const std::bad_alloc &) {
        return error = OutOfMemoryWhile("writing " + outputs.Name(0)), false;
    }
    run.progress.End();
    if (!prepared && error.empty() && !run.written.refusal.empty())
        error = outputs.Name(0) + ": " + run.written.refusal;
    return prepared;
}

// The picture's options: seen as --view says (by default from the side the
// selected polygons face), the foreground's own polygons in grey, a legend;
// progress and Ctrl-C heard while it is drawn.
RenderOptions PictureOptions(RunRecord &run) {
    RenderOptions view;
    view.firstColoured = run.polygonsBefore;
    view.towardViewer = TowardViewer(run.options.view, run.host.document, run.layers.fg, run.polygonsBefore);
    view.legend = true;
    view.copies = run.made.copies;
    view.progress = [&run](uint64_t drawn, uint64_t total) { run.progress.Update(drawn, total); };
    view.cancelled = [&run] { return run.CancelRequested(); };
    return view;
}

// Output 1: the picture. Empty `error` where it was cancelled.
bool PreparePicture(RunRecord &run, std::string &error) {
    OutputFiles &outputs = run.outputs;
    std::string png;
    run.progress.Begin("drawing " + outputs.Name(1));
    try {
        Image image;
        {
            const MonitorCancels drawingCancels;  // Ctrl-C stops the drawing at its next look
            image = RenderLayer(run.host.document, run.layers.fg, PictureOptions(run));
        }
        if (image.rgb.empty()) return run.progress.End(), false;
        if (!EncodePng(image, png, error)) return error = outputs.Name(1) + ": " + error, false;
    } catch (const std::bad_alloc &) {
        return error = OutOfMemoryWhile("drawing " + outputs.Name(1)), false;
    }
    run.pictureBytes = png.size();
    run.progress.Begin("writing " + outputs.Name(1), png.size(), /*bytes=*/true, MadePart(outputs, 1));
    const bool prepared = outputs.Prepare(
        1, [&](const ContentSink &sink) { return WriteInPieces(png, Watched(sink, run)); }, error);
    run.progress.End();
    return prepared;
}

}  // namespace

bool CarryBackgroundSurfaces(RunRecord &run) {
    if (run.oneFile) return true;
    if (run.background.kept) run.backgroundLooks = std::make_shared<BackgroundKept>(run.background.kept.get());
    // Whatever the foreground's format, a result that holds surface settings
    // takes those of an LWO2 background.
    const LwoObject *bgObject = FirstKept<LwoObject>({run.background.kept.get()});
    const bool settings =
        run.format->Holds(InputContent::SurfaceSettings) && bgObject && !bgObject->SurfaceSettings().empty();
    try {
        RenameClashingMaterials(run);
        if (settings) run.carried = WithBackgroundSurfaces(run, *bgObject);
    } catch (const std::bad_alloc &) {
        const std::string gathering =
            "gathering the surfaces of " + run.names.background + " for " + run.outputs.Name(0);
        return run.Fail(OutOfMemoryWhile(gathering) + "; nothing written");
    }
    return true;
}

bool WriteOutputs(RunRecord &run) {
    const OutputStageListener stages = StagesShown(run);
    const ListenToOutputStages listening(stages);
    std::string error;
    if (PrepareMesh(run, error) && (!run.HasPicture() || PreparePicture(run, error))) return true;
    return run.CancelRequested() ? run.Cancel() : run.Fail(error + "; nothing written");
}

bool CommitOutputs(RunRecord &run) {
    if (run.CancelRequested()) return run.Cancel();
    // Putting files in place is quick; what takes time here is copying a
    // prepared result onto a stream, FIFO or file rewritten in place, which
    // says so and reports its bytes, and syncing a file rewritten.
    const OutputStageListener stages = StagesShown(run);
    const ListenToOutputStages stagesShown(stages);
    const ProgressListener copying = [&run](uint64_t done, uint64_t total) { run.progress.Update(done, total); };
    const ListenToProgress listening(copying);
    std::string error;
    const bool committed = run.outputs.Commit(error);
    run.progress.End();
    return committed || run.Fail(error);
}

bool ReportRun(RunRecord &run) {
    const OutputFiles &outputs = run.outputs;
    for (const std::string &warning : run.written.warnings) run.remarks.Warn(outputs.Name(0) + ": " + warning);
    // The copies' surfaces matter only for the background's settings that the result leaves out.
    const KeptByFormat *bgKept = run.oneFile ? nullptr : run.background.kept.get();
    const bool bgSettings =
        bgKept && ((!run.format->Holds(InputContent::SurfaceSettings) && !bgKept->SurfaceSettings().empty()) ||
                   (!run.format->Holds(InputContent::MaterialSettings) && !bgKept->MaterialSettings().empty()));
    const std::vector<std::string> copySurfaces =
        bgSettings ? CopySurfaces(run.host.document, run.layers.fg, run.polygonsBefore) : std::vector<std::string>();
    for (const std::string &warning : WhatTheResultLeavesOut(
             {run.foreground, run.oneFile ? nullptr : &run.background, run.layers.fg, run.mtllibs, copySurfaces},
             *run.format))
        run.remarks.Warn(outputs.Name(0) + ": " + warning);
    // The run's time, from its start to its last output in place, with the command's part.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - run.started).count();
    if (!run.options.quiet)
        std::fprintf(run.err, "quorvane: %s: %s and %s added; wrote %s%s%s; %.3f s (the command %.3f s)\n",
                     Counted(run.made.copies, "copy", "copies").c_str(), Counted(run.made.points, "point").c_str(),
                     Counted(run.made.polygons, "polygon").c_str(), Visible(outputs.Name(0)).c_str(),
                     run.HasPicture() ? " and " : "", run.HasPicture() ? Visible(outputs.Name(1)).c_str() : "", seconds,
                     run.seconds);
    return true;
}

}  // namespace tool
