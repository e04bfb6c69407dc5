// Joining the slices: the room and the numbers, each slice's elements, then
// each map's values.
#include "cli/slice_join.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace tool {

namespace {

// The numbers `into` gives the slice's maps, surfaces and polygon types:
// those both had before the slices ran keep theirs, the slice's own are
// found or made.
void Renumber(sim::Document &into, uint32_t fg, const sim::Document &slice, SlicePlace &place) {
    // Each push_back lands at the slice's own number, so the three vectors serve as lookup tables:
    // place.maps[2] is the number `into` uses for the slice's map 2.
    for (uint32_t map = 0; map < slice.vmaps().size(); ++map) {
        const sim::VMapInfo &info = slice.vmaps()[map];
        place.maps.push_back(into.AddVMap(info.type, info.name, info.dim));
    }
    for (uint32_t surface = 0; surface < slice.surfaceCount(); ++surface)
        place.surfaces.push_back(into.InternSurface(slice.SurfaceName(surface)));
    const sim::Layer &from = slice.layer(fg);
    sim::Layer &layer = into.LayerForFilling(fg);
    for (uint16_t type = 0; type < from.typeCount(); ++type) {
        uint16_t index = 0;
        if (!layer.TypeIndex(from.typeAt(type), index)) throw std::length_error("too many polygon types in one layer");
        place.types.push_back(index);
    }
}

// A slice that added no polygon asks for polygon == polygonCount(), which has no record; the
// layer's corner total is used instead, so its count of new corners comes to 0.
uint64_t FirstCornerOf(const sim::Layer &layer, uint32_t polygon) {
    return polygon < layer.polygonCount() ? layer.polygon(polygon).firstCorner : layer.totalCorners();
}

}  // namespace

std::vector<SlicePlace> PlaceSlices(sim::Document &into, uint32_t fg, const std::vector<SliceDocument> &slices) {
    std::vector<SlicePlace> places(slices.size());
    uint64_t points = 0, polygons = 0, corners = 0;
    const sim::Layer &target = into.layer(fg);
    for (size_t i = 0; i < slices.size(); ++i) {
        const sim::Layer &from = slices[i].document->layer(fg);
        Renumber(into, fg, *slices[i].document, places[i]);
        // The target's counts stay fixed during this loop, and the running sums alone move the
        // places: with 100 points and two slices adding 8 each, they start at 100 and 108. If a
        // cast cuts a value off, the limit test below throws before the places are returned.
        places[i].firstPoint = uint32_t(target.pointCount() + points);
        places[i].firstPolygon = uint32_t(target.polygonCount() + polygons);
        places[i].firstCorner = target.totalCorners() + corners;
        // A slice began with all of the target's points but perhaps fewer of its polygons, so new
        // points are counted from the target, new polygons and corners from polygonsBefore.
        points += from.pointCount() - target.pointCount();
        polygons += from.polygonCount() - slices[i].polygonsBefore;
        corners += from.totalCorners() - FirstCornerOf(from, slices[i].polygonsBefore);
    }
    if (target.pointCount() + points > UINT32_MAX || target.polygonCount() + polygons >= UINT32_MAX ||
        target.totalCorners() + corners > UINT32_MAX)
        throw std::length_error("too many points, polygons or corners in one layer");
    into.LayerForFilling(fg).MakeRoom(uint32_t(points), uint32_t(polygons), uint32_t(corners));
    return places;
}

void FillSlice(sim::Layer &layer, uint32_t fg, const SliceDocument &slice, uint32_t pointsBefore,
               const SlicePlace &place) {
    const sim::Layer &from = slice.document->layer(fg);
    for (uint32_t point = pointsBefore; point < from.pointCount(); ++point)
        layer.FillPoint(place.firstPoint + (point - pointsBefore), from.position(point));
    // If the slice's new corners begin at 40 and its place at 400, the shift is 360 and a polygon
    // starting at 44 moves to 404. Should the unsigned difference wrap, the later addition undoes
    // it.
    const uint64_t cornerShift = place.firstCorner - FirstCornerOf(from, slice.polygonsBefore);
    uint32_t corners[64];  // a polygon's corners, renumbered, a few at a time
    for (uint32_t polygon = slice.polygonsBefore; polygon < from.polygonCount(); ++polygon) {
        sim::PolygonRecord record = from.polygon(polygon);
        const uint32_t count = from.cornerCount(polygon);
        record.firstCorner = uint32_t(record.firstCorner + cornerShift);
        record.surface = place.surfaces[record.surface];
        record.typeIndex = place.types[record.typeIndex];
        layer.FillPolygon(place.firstPolygon + (polygon - slice.polygonsBefore), record);
        // Corners pass through the fixed stack buffer at most 64 at a time, so 150 of them go as
        // 64, 64 and 22 without an allocation.
        for (uint32_t done = 0; done < count;) {
            const uint32_t step = std::min<uint32_t>(count - done, 64);
            for (uint32_t k = 0; k < step; ++k) {
                const uint32_t point = from.corner(polygon, done + k);
                // Points below pointsBefore are shared and keep their number. With pointsBefore
                // 100 and firstPoint 108, point 103 becomes 111 and 42 stays 42.
                corners[k] = point >= pointsBefore ? point - pointsBefore + place.firstPoint : point;
            }
            layer.FillCorners(uint64_t(record.firstCorner) + done, corners, step);
            done += step;
        }
    }
}

void JoinSliceValues(sim::Document &into, uint32_t fg, const SliceDocument &slice, uint32_t pointsBefore,
                     const SlicePlace &place) {
    const sim::Document &document = *slice.document;
    const sim::Layer &from = document.layer(fg);
    for (uint32_t map = 0; map < document.vmaps().size(); ++map) {
        const sim::LayerValues *values = from.values(map);
        if (!values) continue;
        const uint32_t to = place.maps[map];
        // Has is asked first, so that a point without a value in the slice is not given one in
        // `into`.
        for (uint32_t point = pointsBefore; point < from.pointCount(); ++point)
            if (values->points.Has(point))
                into.WritePointValue(to, fg, place.firstPoint + (point - pointsBefore), values->points.Find(point));
        if (values->corners.count() == 0) continue;
        for (uint32_t polygon = slice.polygonsBefore; polygon < from.polygonCount(); ++polygon) {
            if (!values->corners.HasRun(polygon)) continue;
            // Corner values are keyed by polygon and corner position, and FillSlice keeps the
            // positions, so only the polygon number is shifted. Get with a null destination serves
            // as a presence test. A refused write throws and leaves the values already written in
            // place.
            for (uint32_t k = 0; k < from.cornerCount(polygon); ++k)
                if (values->corners.Get(polygon, k, nullptr) &&
                    !into.WriteCornerValue(to, fg, place.firstPolygon + (polygon - slice.polygonsBefore), k,
                                           values->corners.Find(polygon, k)))
                    throw std::length_error("too many per-polygon values in one layer");
        }
    }
}

}  // namespace tool
