// A whole document copied into a new one, element by element, each at the
// number it had.
#include "sim/document/document.h"

#include <algorithm>
#include <stdexcept>

namespace sim {

// Every value a layer's points and corners hold in the map, each copied into
// the same place of `layer` (a corner's value stays at its own corner).
void Document::CopyValues(const LayerValues &values, const Layer &from, uint32_t map, uint32_t layer) {
    layers_[layer].ValuesForWriting(map, vmaps_[map].dim);  // a layer that has the map's values keeps having them
    for (uint32_t point = 0; point < from.pointCount(); ++point)
        if (values.points.Has(point)) WritePointValue(map, layer, point, values.points.Find(point));
    if (values.corners.count() == 0) return;
    for (uint32_t polygon = 0; polygon < from.polygonCount(); ++polygon) {
        if (!values.corners.HasRun(polygon)) continue;
        for (uint32_t k = 0; k < from.cornerCount(polygon); ++k)
            if (values.corners.Get(polygon, k, nullptr))
                WriteCornerValue(map, layer, polygon, k, values.corners.Find(polygon, k));
    }
}

void Document::CopyFrom(const Document &source) {
    if (!layers_.empty() || vmaps_.size() != 0 || surfaceNames_.size() != 1 || tagSets_.size() != 1)
        throw std::logic_error("a document copied into one that is not new");
    for (uint32_t surface = 1; surface < source.surfaceCount(); ++surface) InternSurface(source.SurfaceName(surface));
    for (uint32_t tagSet = 1; tagSet < source.tagSetCount(); ++tagSet) InternTags(source.tagSets_[tagSet]);
    for (uint32_t map = 0; map < source.vmaps().size(); ++map)
        vmaps_.Add(source.vmaps()[map].type, source.vmaps()[map].name, source.vmaps()[map].dim);
    for (uint32_t index = 0; index < source.layerCount(); ++index) {
        const Layer &from = source.layer(index);
        const uint32_t layer = AddLayer(from.role, from.number);
        for (uint32_t point = 0; point < from.pointCount(); ++point) layers_[layer].AddPoint(from.position(point));
        for (uint32_t polygon = 0; polygon < from.polygonCount(); ++polygon) {
            const PolygonRecord &record = from.polygon(polygon);
            const std::vector<uint32_t> corners = from.CornerList(polygon);
            uint32_t made = 0;
            if (!AppendPolygon(layer, corners.data(), uint32_t(corners.size()), record.surface, from.type(polygon),
                               made))
                throw std::length_error("too many corners in one layer");
            InheritTags(layer, made, record);
            Polygon(layer, made).selected = record.selected;
        }
        for (uint32_t map = 0; map < vmaps_.size(); ++map)
            if (const LayerValues *values = from.values(map)) CopyValues(*values, from, map, layer);
    }
}

}  // namespace sim
