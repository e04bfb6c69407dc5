// Making the slices' room ready, and keeping it or taking it back.
#include "cli/slice_room.h"

#include <new>

namespace tool {

namespace {

// A background polygon whose copies get a run of slots in a map: one with a
// value of its own at some corner (the command copies those, and only those).
struct RunPolygon {
    uint32_t polygon, corners;
};

std::vector<RunPolygon> PolygonsWithValues(const sim::Document &document, uint32_t map, uint32_t bg) {
    std::vector<RunPolygon> polygons;
    const sim::Layer &layer = document.layer(bg);
    const sim::LayerValues *values = layer.values(map);
    if (!values || values->corners.count() == 0) return polygons;
    for (uint32_t polygon = 0; polygon < layer.polygonCount(); ++polygon) {
        if (!values->corners.HasRun(polygon)) continue;
        const uint32_t corners = layer.cornerCount(polygon);
        for (uint32_t k = 0; k < corners; ++k)
            if (document.GetPolygonValue(map, bg, polygon, layer.corner(polygon, k), nullptr)) {
                polygons.push_back({polygon, corners});
                break;
            }
    }
    return polygons;
}

// What one copy of the background adds to the foreground, as one run of the
// command adds it: every point in order, then every polygon in order on them
// with the background polygon's surface, type, tags and flags, unselected.
// The foreground is given the background's polygon types (within its limit:
// the caller keeps the counts).
std::shared_ptr<const sim::RepeatPattern> CopyPattern(const sim::Layer &background, sim::Layer &foreground) {
    auto pattern = std::make_shared<sim::RepeatPattern>();
    pattern->points = background.pointCount();
    pattern->polygons.reserve(background.polygonCount());
    pattern->corners.reserve(size_t(background.totalCorners()));
    for (uint32_t polygon = 0; polygon < background.polygonCount(); ++polygon) {
        sim::PolygonRecord record = background.polygon(polygon);
        record.firstCorner = uint32_t(pattern->corners.size());
        foreground.TypeIndex(background.typeAt(record.typeIndex), record.typeIndex);
        record.selected = false;
        pattern->polygons.push_back(record);
        for (uint32_t k = 0, count = background.cornerCount(polygon); k < count; ++k)
            pattern->corners.push_back(background.corner(polygon, k));
    }
    return pattern;
}

}  // namespace

SliceRoom::SliceRoom(sim::Document &document, uint32_t fg, uint32_t bg, const std::vector<Slice> &plan)
    : document_(document), fg_(fg), before_(document.layer(fg).Checkpoint()) {
    uint64_t copies = 0;
    for (const Slice &slice : plan) copies += slice.copies;
    try {
        Prepare(bg, copies);
        MakeSlices(bg, plan);
    } catch (const std::bad_alloc &) {
        slices_.clear();
        TakeBack();
        throw;
    }
}

void SliceRoom::MakeSlices(uint32_t bg, const std::vector<Slice> &plan) {
    const sim::Layer &background = document_.layer(bg);
    uint64_t copiesBefore = 0;
    for (const Slice &slice : plan) {
        sim::LayerSlice::Room room;
        room.firstPoint = uint32_t(slice.firstPoint);
        room.endPoint = uint32_t(slice.firstPoint + slice.copies * background.pointCount());
        room.firstPolygon = uint32_t(slice.firstNewPolygon);
        room.endPolygon = uint32_t(slice.firstNewPolygon + slice.copies * background.polygonCount());
        room.firstCorner = before_.corners + copiesBefore * background.totalCorners();
        room.endCorner = room.firstCorner + slice.copies * background.totalCorners();
        copiesBefore += slice.copies;
        slices_.emplace_back(document_.LayerForFilling(fg_), fg_, document_.vmaps().size(), before_.points,
                             slice.firstPolygon, slice.endPolygon, room);
    }
}

void SliceRoom::Prepare(uint32_t bg, uint64_t copies) {
    const sim::Layer &background = document_.layer(bg);
    sim::Layer &layer = document_.LayerForFilling(fg_);
    const sim::Layer::Room room = layer.MakeRepeatedRoom(CopyPattern(background, layer), uint32_t(copies));
    whole_ = {room.firstPoint, layer.pointCount(), room.firstPolygon, layer.polygonCount(), room.firstCorner,
              layer.totalCorners()};
    for (uint32_t map = 0; map < document_.vmaps().size(); ++map) PrepareMap(map, bg, copies);
}

void SliceRoom::PrepareMap(uint32_t map, uint32_t bg, uint64_t copies) {
    const int dim = document_.vmaps()[map].dim;
    const sim::Layer &background = document_.layer(bg);
    const sim::LayerValues *source = background.values(map);
    if (dim < 0 || copies == 0 || !source) return;  // the command copies no map of a negative dimension
    const bool pointValues = source->points.count() > 0;
    const std::vector<RunPolygon> runs = PolygonsWithValues(document_, map, bg);
    if (!pointValues && runs.empty()) return;
    sim::Layer &layer = document_.LayerForFilling(fg_);
    maps_.push_back({map, layer.values(map) != nullptr, 0});
    sim::LayerValues &values = layer.ValuesForWriting(map, dim);
    maps_.back().poolBefore = values.corners.poolSize();
    if (pointValues) values.points.Prepare(whole_.firstPoint, whole_.endPoint);
    if (runs.empty()) return;
    // Runs in the order one run of the command makes them: copy by copy, polygon by polygon.
    for (uint64_t copy = 0; copy < copies; ++copy) {
        const uint64_t first = whole_.firstPolygon + copy * background.polygonCount();
        for (const RunPolygon &run : runs)
            if (!values.corners.MakeRun(uint32_t(first + run.polygon), run.corners)) throw std::bad_alloc();
    }
    values.corners.pool().Prepare(maps_.back().poolBefore, values.corners.poolSize());
}

bool SliceRoom::Filled() const {
    for (const sim::LayerSlice &slice : slices_)
        if (!slice.full()) return false;
    return true;
}

bool SliceRoom::Mismatched() const {
    for (const sim::LayerSlice &slice : slices_)
        if (slice.mismatched()) return true;
    return false;
}

void SliceRoom::CountValues() {
    if (counted_) return;
    counted_ = true;
    for (const PreparedMap &prepared : maps_) {
        int64_t points = 0, corners = 0;
        for (const sim::LayerSlice &slice : slices_) {
            points += slice.PointValuesAdded(prepared.map);
            corners += slice.CornerValuesAdded(prepared.map);
        }
        sim::LayerValues &values = *document_.LayerForFilling(fg_).ValuesInPlace(prepared.map);
        values.points.AddToCount(points);
        values.corners.pool().AddToCount(corners);
    }
}

void SliceRoom::Keep() { CountValues(); }

void SliceRoom::TakeBack() {
    CountValues();
    sim::Layer &layer = document_.LayerForFilling(fg_);
    layer.Rollback(before_);
    for (const PreparedMap &prepared : maps_) {
        if (!prepared.existed) {
            layer.DropValues(prepared.map);
            continue;
        }
        layer.ValuesInPlace(prepared.map)->corners.CutPool(prepared.poolBefore);
    }
    maps_.clear();
}

}  // namespace tool
