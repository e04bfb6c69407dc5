/*
 * Works out from element counts alone whether the coming copy would be refused, so that a run can
 * stop before the command does its work. RefuseForeseen drives the rest: it finds how many copies
 * to expect, then tests the strict rules, the handle limits and the output format's limits in that
 * order, and the first failure ends the run. A true result means the run may go on.
 */
#include "cli/foreseen_refusal.h"

#include "cli/run_steps.h"

namespace tool {

// The background layers are summed, so points in one and polygons in another are enough.
bool CommandWillCopy(const sim::Document &document, const Uncopied &uncopied) {
    uint64_t points = 0, polygons = 0;
    for (uint32_t bg : document.LayersWithRole(sim::LayerRole::Background)) {
        points += document.layer(bg).pointCount();
        polygons += document.layer(bg).polygonCount();
    }
    return uncopied.selected > 0 && points > 0 && polygons > 0 && document.vmaps().size() > 0;
}

// Only the foreground grows: 100 points and 10 copies of backgrounds of 5 and 3 points give 100 +
// 50 + 30 = 180.
uint64_t ResultPointCount(const sim::Document &document, uint32_t layer, uint32_t fg, uint64_t copies) {
    uint64_t points = document.layer(layer).pointCount();
    if (layer != fg) return points;
    for (uint32_t bg : document.LayersWithRole(sim::LayerRole::Background))
        points += copies * document.layer(bg).pointCount();
    return points;
}

std::string ForeseenMeshRefusal(const sim::Document &document, const std::vector<FileLayer> &layers, uint32_t fg,
                                uint64_t copies, const MeshFormat &format) {
    // The layers in the order the writer writes them.
    const bool everyLayer = format.Holds(InputContent::OtherLayers);
    std::vector<LayerCount> counts;
    for (const FileLayer &layer : layers)
        if (everyLayer || layer.documentLayer == fg)
            counts.push_back({layer.number, ResultPointCount(document, layer.documentLayer, fg, copies)});
    // Limits without a foresee function are passed over here; the first refusal is the one
    // reported.
    for (const CannotHold &limit : format.cannotHold)
        if (limit.foresee)
            if (std::string refusal = limit.foresee(counts); !refusal.empty()) return refusal;
    return {};
}

std::string ForeseenHandleRefusal(const sim::Document &document, uint32_t fg, uint64_t copies,
                                  const sim::HandleLimits &limits) {
    uint64_t polygons = document.layer(fg).polygonCount();
    for (uint32_t bg : document.LayersWithRole(sim::LayerRole::Background))
        polygons += copies * document.layer(bg).polygonCount();
    // Polygons are tested only when the points fit, so the message names one excess at a time.
    std::string problem = sim::TooManyToName(ResultPointCount(document, fg, fg, copies), "points", limits);
    if (problem.empty()) problem = sim::TooManyToName(polygons, "polygons", limits);
    return problem.empty() ? problem : "the result would hold " + problem;
}

bool RefuseForeseen(RunRecord &run) {
    const sim::Document &document = run.host.document;
    run.uncopied = FindUncopied(document, run.layers.fg);
    if (!CommandWillCopy(document, run.uncopied)) return true;  // the command refuses, in its own words
    const uint64_t copies = ForeseenCopies(run.uncopied);
    if (run.options.strict) {
        run.made.copies = size_t(copies);  // as the command will leave it: one a polygon, fewer than 2^32
        const bool passes = CheckCopies(run);
        // The foreseen count was lent to CheckCopies; it is cleared before either outcome, so the
        // command doesn't start with copies already recorded.
        run.made = {};
        if (!passes) return false;
    }
    const std::string tooMany = ForeseenHandleRefusal(document, run.layers.fg, copies, run.host.options().limits);
    if (!tooMany.empty()) return run.Fail(run.names.foreground + ": " + tooMany + "; nothing written");
    const std::string refusal =
        ForeseenMeshRefusal(document, run.foreground.layers, run.layers.fg, copies, *run.format);
    return refusal.empty() || run.Fail(run.outputs.Name(0) + ": " + refusal + "; nothing written");
}

}  // namespace tool
