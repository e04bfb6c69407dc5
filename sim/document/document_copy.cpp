// A document copied into a new one, element by element: every layer whole,
// or one layer with a run of its polygons alone.
#include "sim/document/document.h"

#include <algorithm>
#include <stdexcept>

namespace sim {

// Every value a layer's points hold in the map, and those its polygons
// [firstPolygon, endPolygon) hold, copied into `layer`: a point's at its
// number, a polygon's at its number less `firstPolygon` (a corner's value
// stays at its own corner).
void Document::CopyValues(const LayerValues &values, const Layer &from, uint32_t map, uint32_t layer,
                          uint32_t firstPolygon, uint32_t endPolygon) {
    layers_[layer].ValuesForWriting(map, vmaps_[map].dim);  // a layer that has the map's values keeps having them
    for (uint32_t point = 0; point < from.pointCount(); ++point)
        if (values.points.Has(point)) WritePointValue(map, layer, point, values.points.Find(point));
    if (values.corners.count() == 0) return;
    for (uint32_t polygon = firstPolygon; polygon < endPolygon; ++polygon) {
        if (!values.corners.HasRun(polygon)) continue;
        for (uint32_t k = 0; k < from.cornerCount(polygon); ++k)
            if (values.corners.Get(polygon, k, nullptr))
                WriteCornerValue(map, layer, polygon - firstPolygon, k, values.corners.Find(polygon, k));
    }
}

void Document::CopyFrom(const Document &source, uint32_t cutLayer, uint32_t firstPolygon, uint32_t endPolygon) {
    if (!layers_.empty() || vmaps_.size() != 0 || surfaceNames_.size() != 1 || tagSets_.size() != 1)
        throw std::logic_error("a document copied into one that is not new");
    for (uint32_t surface = 1; surface < source.surfaceCount(); ++surface) InternSurface(source.SurfaceName(surface));
    for (uint32_t tagSet = 1; tagSet < source.tagSetCount(); ++tagSet) InternTags(source.tagSets_[tagSet]);
    for (uint32_t map = 0; map < source.vmaps().size(); ++map)
        vmaps_.Add(source.vmaps()[map].type, source.vmaps()[map].name, source.vmaps()[map].dim);
    std::vector<uint32_t> corners;
    for (uint32_t index = 0; index < source.layerCount(); ++index) {
        const Layer &from = source.layer(index);
        const uint32_t layer = AddLayer(from.role, from.number);
        const uint32_t first = index == cutLayer ? firstPolygon : 0;
        const uint32_t end = index == cutLayer ? std::min(endPolygon, from.polygonCount()) : from.polygonCount();
        for (uint32_t point = 0; point < from.pointCount(); ++point) layers_[layer].AddPoint(from.position(point));
        for (uint32_t polygon = first; polygon < end; ++polygon) {
            const PolygonRecord &record = from.polygon(polygon);
            corners.resize(from.cornerCount(polygon));
            for (uint32_t k = 0; k < corners.size(); ++k) corners[k] = from.corner(polygon, k);
            uint32_t made = 0;
            if (!AppendPolygon(layer, corners.data(), uint32_t(corners.size()), record.surface, from.type(polygon),
                               made))
                throw std::length_error("too many corners in one layer");
            InheritTags(layer, made, record);
            Polygon(layer, made).selected = record.selected;
        }
        for (uint32_t map = 0; map < vmaps_.size(); ++map)
            if (const LayerValues *values = from.values(map)) CopyValues(*values, from, map, layer, first, end);
    }
}

}  // namespace sim
