#include "cli/foreseen_refusal.h"

#include "cli/run_steps.h"
#include "formats/lwo/lwo_format.h"

namespace tool {

bool CommandWillCopy(const sim::Document &document, const Uncopied &uncopied) {
    uint64_t points = 0, polygons = 0;
    for (uint32_t bg : document.LayersWithRole(sim::LayerRole::Background)) {
        points += document.layer(bg).pointCount();
        polygons += document.layer(bg).polygonCount();
    }
    return uncopied.selected > 0 && points > 0 && polygons > 0 && document.vmaps().size() > 0;
}

uint64_t ResultPointCount(const sim::Document &document, uint32_t layer, uint32_t fg, uint64_t copies) {
    uint64_t points = document.layer(layer).pointCount();
    if (layer != fg) return points;
    for (uint32_t bg : document.LayersWithRole(sim::LayerRole::Background))
        points += copies * document.layer(bg).pointCount();
    return points;
}

std::string ForeseenMeshRefusal(const sim::Document &document, const LwoObject &object, uint32_t fg, uint64_t copies,
                                const MeshFormat &format) {
    if (format.write != WriteLwoMesh) return {};
    // The layers in the order the writer checks them: the first it would refuse.
    for (const LwoLayer &layer : object.layers) {
        const uint64_t points = ResultPointCount(document, layer.documentLayer, fg, copies);
        if (std::string fault = LwoLayerPointsFault(layer.number, points); !fault.empty()) return fault;
    }
    return {};
}

bool RefuseForeseen(RunRecord &run) {
    const sim::Document &document = run.host.document;
    run.uncopied = FindUncopied(document, run.layers.fg);
    if (!CommandWillCopy(document, run.uncopied)) return true;  // the command refuses, in its own words
    const uint64_t copies = ForeseenCopies(run.uncopied);
    if (run.options.strict) {
        run.made.copies = copies;  // as the command will leave it
        const bool passes = CheckCopies(run);
        run.made = {};
        if (!passes) return false;
    }
    const std::string refusal =
        ForeseenMeshRefusal(document, run.foreground.object, run.layers.fg, copies, *run.format);
    return refusal.empty() || run.Fail(run.outputs.Name(0) + ": " + refusal + "; nothing written");
}

}  // namespace tool
