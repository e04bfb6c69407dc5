// Appending a slice's additions: points, polygons, then each map's values.
#include "cli/slice_join.h"

#include <stdexcept>
#include <vector>

namespace tool {

namespace {

// The numbers `into` gives the slice's maps and surfaces: those both had
// before the slices ran keep theirs, those the slice made are found or made.
struct Renumbering {
    std::vector<uint32_t> maps, surfaces;
};

Renumbering RenumberFor(sim::Document &into, const sim::Document &slice) {
    Renumbering numbers;
    for (uint32_t map = 0; map < slice.vmaps().size(); ++map) {
        const sim::VMapInfo &info = slice.vmaps()[map];
        numbers.maps.push_back(into.AddVMap(info.type, info.name, info.dim));
    }
    for (uint32_t surface = 0; surface < slice.surfaceCount(); ++surface)
        numbers.surfaces.push_back(into.InternSurface(slice.SurfaceName(surface)));
    return numbers;
}

// The slice's new polygons, their corners at new points renumbered from `firstPoint`, where those points landed.
void JoinPolygons(sim::Document &into, uint32_t fg, const sim::Layer &from, uint32_t pointsBefore,
                  uint32_t polygonsBefore, uint32_t firstPoint, const Renumbering &numbers) {
    std::vector<uint32_t> corners;
    for (uint32_t polygon = polygonsBefore; polygon < from.polygonCount(); ++polygon) {
        corners.resize(from.cornerCount(polygon));
        for (uint32_t k = 0; k < corners.size(); ++k) {
            const uint32_t point = from.corner(polygon, k);
            corners[k] = point >= pointsBefore ? point - pointsBefore + firstPoint : point;
        }
        const sim::PolygonRecord &record = from.polygon(polygon);
        uint32_t made = 0;
        if (!into.AppendPolygon(fg, corners.data(), uint32_t(corners.size()), numbers.surfaces[record.surface],
                                from.type(polygon), made))
            throw std::length_error("too many corners in one layer");
        into.InheritTags(fg, made, record);
        into.SetSelected(fg, made, record.selected);
    }
}

// The map's values at the slice's new points and polygons, written where they landed.
void JoinValues(sim::Document &into, uint32_t fg, const sim::Layer &from, const sim::LayerValues &values, uint32_t map,
                uint32_t firstPoint, uint32_t firstPolygon, uint32_t pointsBefore, uint32_t polygonsBefore) {
    for (uint32_t point = pointsBefore; point < from.pointCount(); ++point)
        if (values.points.Has(point))
            into.WritePointValue(map, fg, firstPoint + (point - pointsBefore), values.points.Find(point));
    if (values.corners.count() == 0) return;
    for (uint32_t polygon = polygonsBefore; polygon < from.polygonCount(); ++polygon) {
        if (!values.corners.HasRun(polygon)) continue;
        for (uint32_t k = 0; k < from.cornerCount(polygon); ++k)
            if (values.corners.Get(polygon, k, nullptr))
                if (!into.WriteCornerValue(map, fg, firstPolygon + (polygon - polygonsBefore), k,
                                           values.corners.Find(polygon, k)))
                    throw std::length_error("too many per-polygon values in one layer");
    }
}

}  // namespace

void JoinSlice(sim::Document &into, uint32_t fg, const sim::Document &slice, uint32_t pointsBefore,
               uint32_t polygonsBefore) {
    const Renumbering numbers = RenumberFor(into, slice);
    const sim::Layer &from = slice.layer(fg);
    const uint32_t firstPoint = into.layer(fg).pointCount(), firstPolygon = into.layer(fg).polygonCount();
    for (uint32_t point = pointsBefore; point < from.pointCount(); ++point) into.AppendPoint(fg, from.position(point));
    JoinPolygons(into, fg, from, pointsBefore, polygonsBefore, firstPoint, numbers);
    for (uint32_t map = 0; map < slice.vmaps().size(); ++map)
        if (const sim::LayerValues *values = from.values(map))
            JoinValues(into, fg, from, *values, numbers.maps[map], firstPoint, firstPolygon, pointsBefore,
                       polygonsBefore);
}

}  // namespace tool
