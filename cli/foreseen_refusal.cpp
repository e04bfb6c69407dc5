#include "cli/foreseen_refusal.h"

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
                                MeshFormat format) {
    if (format != MeshFormat::Lwo) return {};
    // The layers in the order the writer checks them: the first it would refuse.
    for (const LwoLayer &layer : object.layers) {
        const uint64_t points = ResultPointCount(document, layer.documentLayer, fg, copies);
        if (std::string fault = LwoLayerPointsFault(layer.number, points); !fault.empty()) return fault;
    }
    return {};
}

}  // namespace tool
