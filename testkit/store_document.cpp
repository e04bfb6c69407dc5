/*
 * Keeps a two-layer mesh document in flat arrays and can take back a whole edit. Data comes in
 * through AddPoint, AddPolygon and the two value setters, both from the constructor and from later
 * edits. BeginEdit records the current sizes; after that, the setters log what they overwrite on
 * older elements, while new elements need no log because cutting the arrays back removes them.
 * EndEdit either drops the log or replays it backwards and then shrinks the arrays. Polygon chains
 * and the stored entry numbers count from 1, so that 0 can mean none.
 */
#include "testkit/store_document.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace bench {

namespace {
constexpr uint32_t kIndexLimit = 0xFFFFFFFEu;  // indexes and 1 + index both fit 32 bits

// A null out copies nothing, so PointValue and CornerValue can be asked just whether a value
// exists.
void CopyValues(float *out, const float *from, int dim) {
    if (dim > 0 && out) std::memcpy(out, from, sizeof(float) * size_t(dim));
}
}  // namespace

StoreDocument::StoreDocument(const MeshArrays &foreground, const MeshArrays &background) {
    InternSurface("Default");
    // The order fixes the index space: the counts taken between the two calls are the border
    // between the layers.
    AddMesh(background);
    backgroundPoints_ = pointCount();
    backgroundPolygons_ = polygonCount();
    AddMesh(foreground);
}

// Mesh indexes start at 0 for each mesh, so they are shifted by what is already stored. After a
// background cube of 8 points and 6 polygons, the foreground's point 2 becomes 10 and its polygon
// 0 becomes 6.
void StoreDocument::AddMesh(const MeshArrays &mesh) {
    const uint32_t firstPoint = pointCount(), firstPolygon = polygonCount();
    for (uint32_t p = 0; p < mesh.pointCount(); ++p) {
        uint32_t unused = 0;
        AddPoint(&mesh.positions[size_t(p) * 3], unused);
    }
    std::vector<uint32_t> corners;
    for (uint32_t f = 0; f < mesh.polygonCount(); ++f) {
        corners.clear();
        for (uint32_t c = mesh.cornerStarts[f]; c < mesh.cornerStarts[f + 1]; ++c)
            corners.push_back(firstPoint + mesh.corners[c]);
        uint32_t polygon = 0;
        AddPolygon(LWPOLTYPE_FACE, InternSurface(mesh.surfaces[f].c_str()), corners.data(), uint32_t(corners.size()),
                   polygon);
        // AddPolygon stores each polygon as unselected, so the flag is set afterwards.
        selected_[polygon] = mesh.selected[f];
    }
    for (const MapArrays &source : mesh.maps) {
        const uint32_t map = uint32_t(MapForWriting(source.type, source.name, source.dim));
        const size_t dim = size_t(source.dim);
        for (uint32_t p = 0; p < mesh.pointCount(); ++p)
            SetPointValue(map, firstPoint + p, source.pointValues.data() + p * dim);
        for (size_t k = 0; k < source.corners.size(); ++k)
            SetCornerValue(map, firstPolygon + source.corners[k].polygon, firstPoint + source.corners[k].point,
                           source.cornerValues.data() + k * dim);
    }
}

// ---- Reading --------------------------------------------------------------------

StoreDocument::Range StoreDocument::PointRange(int layer) const {
    return layer == kBackgroundLayer ? Range{0, backgroundPoints_} : Range{backgroundPoints_, pointCount()};
}

StoreDocument::Range StoreDocument::PolygonRange(int layer) const {
    return layer == kBackgroundLayer ? Range{0, backgroundPolygons_} : Range{backgroundPolygons_, polygonCount()};
}

bool StoreDocument::IsCorner(uint32_t polygon, uint32_t point) const {
    const uint32_t *corners = Corners(polygon);
    return std::find(corners, corners + CornerCount(polygon), point) != corners + CornerCount(polygon);
}

bool StoreDocument::Normal(uint32_t polygon, double normal[3]) const {
    const uint32_t count = CornerCount(polygon);
    if (count < 3) return false;
    const uint32_t *corners = Corners(polygon);
    double nx = 0.0, ny = 0.0, nz = 0.0;
    for (uint32_t i = 0; i < count; ++i) {
        // The modulo closes the outline from the last corner to the first. For the quad (0,0,0),
        // (0,0,1), (1,0,1), (1,0,0) only the third edge adds anything, (1 - 0) * (1 + 1) = 2 to
        // ny, which gives the normal (0, 1, 0).
        const double *a = Position(corners[i]), *b = Position(corners[(i + 1) % count]);
        nx += (a[1] - b[1]) * (a[2] + b[2]);
        ny += (a[2] - b[2]) * (a[0] + b[0]);
        nz += (a[0] - b[0]) * (a[1] + b[1]);
    }
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    // Written as a negated comparison so that a NaN length is refused too; the second test catches
    // sums that overflowed.
    if (!(length > 0.0) || !std::isfinite(length)) return false;
    normal[0] = nx / length, normal[1] = ny / length, normal[2] = nz / length;
    return true;
}

// ---- Vertex maps ----------------------------------------------------------------

int StoreDocument::FindMap(LWID type, std::string_view name) const {
    auto found = mapIndex_.find(MapKey{type, name});
    return found == mapIndex_.end() ? -1 : int(found->second);
}

int StoreDocument::MapForWriting(LWID type, std::string_view name, int dim) {
    if (int found = FindMap(type, name); found >= 0) return maps_[size_t(found)].dim == dim ? found : -1;
    const uint32_t index = mapCount();
    // The keys below must view the name stored in the deque, not the caller's, whose storage may
    // end after the call.
    const StoreMap &map = maps_.emplace_back(StoreMap{type, std::string(name), dim, {}, {}, {}, {}, {}});
    try {
        mapIndex_.emplace(MapKey{type, map.name}, index);
        mapsOfType_[type].push_back(index);
    } catch (const std::bad_alloc &) {  // no map half listed
        // The key goes before the map, because it views the map's name. When the first emplace was
        // what failed, the erase finds nothing.
        mapIndex_.erase(MapKey{type, map.name});
        maps_.pop_back();
        throw;
    }
    return int(index);
}

int StoreDocument::MapOfType(LWID type, int index) const {
    if (index < 0) return -1;
    if (type == 0) return index < int(mapCount()) ? index : -1;
    auto found = mapsOfType_.find(type);
    if (found == mapsOfType_.end() || size_t(index) >= found->second.size()) return -1;
    return int(found->second[size_t(index)]);
}

int StoreDocument::MapCountOfType(LWID type) const {
    if (type == 0) return int(mapCount());
    auto found = mapsOfType_.find(type);
    return found == mapsOfType_.end() ? 0 : int(found->second.size());
}

bool StoreDocument::PointValue(uint32_t map, uint32_t point, float *out) const {
    const StoreMap &m = maps_[map];
    // The arrays reach only as far as the highest point written, so a point beyond them has no
    // value.
    if (point >= m.pointHasValue.size() || !m.pointHasValue[point]) return false;
    CopyValues(out, m.pointValues.data() + size_t(point) * size_t(m.dim), m.dim);
    return true;
}

uint32_t StoreDocument::ChainEntry(const StoreMap &map, uint32_t polygon, uint32_t point) const {
    if (polygon >= map.polygonChains.size()) return 0;
    // Example: storing points 8 and then 9 for a polygon as entries 0 and 1 gives the head 2;
    // entry 1 has next 1, and entry 0 has next 0. Looking for 8 goes 2, 1 and returns 1.
    uint32_t entry = map.polygonChains[polygon];
    while (entry != 0 && map.entries[entry - 1].point != point) entry = map.entries[entry - 1].next;
    return entry;
}

bool StoreDocument::CornerValue(uint32_t map, uint32_t polygon, uint32_t point, float *out) const {
    const StoreMap &m = maps_[map];
    const uint32_t entry = ChainEntry(m, polygon, point);
    if (entry == 0) return false;
    CopyValues(out, m.entryValues.data() + size_t(entry - 1) * size_t(m.dim), m.dim);
    return true;
}

void StoreDocument::SetPointValue(uint32_t map, uint32_t point, const float *values) {
    StoreMap &m = maps_[map];
    const size_t dim = size_t(m.dim);
    if (point >= m.pointHasValue.size()) {
        m.pointValues.resize((size_t(point) + 1) * dim);  // the values first: a flag never lacks its slot
        m.pointHasValue.resize(size_t(point) + 1, 0);
    }
    // Taken after the resize, which may move the pool.
    float *slot = m.pointValues.data() + size_t(point) * dim;
    // The old value is logged before it is overwritten, so a failed log leaves it in place. Maps
    // and points newer than the mark are skipped, since a rollback removes them whole.
    if (editing_ && map < mark_.maps && point < mark_.points)
        Log(Undo::PointValue, map, point, m.pointHasValue[point], slot);
    m.pointHasValue[point] = 1;
    CopyValues(slot, values, m.dim);
}

bool StoreDocument::SetCornerValue(uint32_t map, uint32_t polygon, uint32_t point, const float *values) {
    StoreMap &m = maps_[map];
    const size_t dim = size_t(m.dim);
    const bool older = editing_ && map < mark_.maps;
    if (const uint32_t entry = ChainEntry(m, polygon, point); entry != 0) {
        float *slot = m.entryValues.data() + size_t(entry - 1) * dim;
        // entry counts from 1, so with 4 entries at the mark, entry 4 is old and logged, while 5
        // is new. Testing older first also keeps new maps from indexing mark_.entries, which has
        // no item for them.
        if (older && entry <= mark_.entries[map]) Log(Undo::EntryValue, map, entry - 1, true, slot);
        CopyValues(slot, values, m.dim);
        return true;
    }
    if (m.entries.size() >= kIndexLimit) return false;
    if (polygon >= m.polygonChains.size()) m.polygonChains.resize(size_t(polygon) + 1, 0);
    uint32_t &head = m.polygonChains[polygon];
    // The new entry goes to the front of the chain, so the head is the one older thing that
    // changes. Polygons newer than the mark lose their chain in a rollback anyway.
    if (older && polygon < mark_.polygons) Log(Undo::ChainHead, map, polygon, true, nullptr, head);
    try {
        m.entryValues.insert(m.entryValues.end(), values, values + dim);
        m.entries.push_back({point, head});
    } catch (const std::bad_alloc &) {  // entries and values stay in step
        m.entryValues.resize(m.entries.size() * dim);
        throw;
    }
    // Set last, so a chain never leads to an entry that failed to be stored. The size now equals 1
    // + the new entry's index.
    head = uint32_t(m.entries.size());
    return true;
}

// ---- Adding ---------------------------------------------------------------------

bool StoreDocument::AddPoint(const double position[3], uint32_t &index) {
    if (pointCount() >= kIndexLimit) return false;
    index = pointCount();
    positions_.insert(positions_.end(), position, position + 3);
    return true;
}

bool StoreDocument::AddPolygon(LWID type, uint32_t surface, const uint32_t *points, uint32_t count, uint32_t &index) {
    if (polygonCount() >= kIndexLimit) return false;
    index = polygonCount();
    try {
        corners_.insert(corners_.end(), points, points + count);
        cornerStarts_.push_back(corners_.size());
        types_.push_back(type);
        surfaces_.push_back(surface);
        selected_.push_back(0);
    } catch (const std::bad_alloc &) {  // no polygon half added
        // Uses the index saved above, as polygonCount() has already grown if types_ took its
        // element before the failure.
        Truncate(pointCount(), index);
        throw;
    }
    return true;
}

uint32_t StoreDocument::InternSurface(const char *name) {
    if (auto found = surfaceIndex_.find(std::string_view(name)); found != surfaceIndex_.end()) return found->second;
    const uint32_t index = uint32_t(surfaceNames_.size());
    // A surface's number is its position in the deque, so names are only ever appended.
    surfaceNames_.emplace_back(name);
    surfaceIndex_.emplace(surfaceNames_.back(), index);
    return index;
}

// ---- Edits ----------------------------------------------------------------------

void StoreDocument::BeginEdit() {
    // Edits do not nest: a second call moves the mark and clears the log, and the changes before
    // it can no longer be taken back.
    mark_ = {pointCount(), polygonCount(), mapCount(), {}};
    for (const StoreMap &map : maps_) mark_.entries.push_back(map.entries.size());
    undo_.clear();
    undoValues_.clear();
    editing_ = true;
}

void StoreDocument::EndEdit(bool keep) {
    // Needs an earlier BeginEdit: Rollback goes to whatever mark_ holds, without looking at
    // editing_. It must also run before the log is cleared.
    if (!keep) Rollback();
    undo_.clear();
    undoValues_.clear();
    editing_ = false;
}

// For a chain head there are no values, and only previous matters. Writing one element twice logs
// it twice, which Rollback's order allows for.
void StoreDocument::Log(Undo::Kind kind, uint32_t map, uint32_t element, bool had, const float *values,
                        uint32_t previous) {
    const size_t at = undoValues_.size();  // the values first: a record never lacks them
    if (values) undoValues_.insert(undoValues_.end(), values, values + maps_[map].dim);
    undo_.push_back({kind, had, map, element, previous, at});
}

void StoreDocument::Restore(const Undo &undo) {
    StoreMap &m = maps_[undo.map];
    const float *values = undoValues_.data() + undo.valuesAt;
    const size_t dim = size_t(m.dim);
    switch (undo.kind) {
    case Undo::PointValue:
        // If the point had no value before, clearing the flag is what hides it again; the floats
        // copied back are then not read.
        m.pointHasValue[undo.element] = undo.had;
        CopyValues(m.pointValues.data() + undo.element * dim, values, m.dim);
        break;
    case Undo::EntryValue: CopyValues(m.entryValues.data() + undo.element * dim, values, m.dim); break;
    case Undo::ChainHead: m.polygonChains[undo.element] = undo.previous; break;
    }
}

void StoreDocument::Rollback() {
    // Newest first, so the oldest record wins: a value changed from 1 to 2 to 3 logged 1 and 2,
    // and ends as 1. This also turns chain heads away from new entries before those are cut off
    // below.
    for (auto undo = undo_.rbegin(); undo != undo_.rend(); ++undo) Restore(*undo);
    while (mapCount() > mark_.maps) {
        const StoreMap &map = maps_.back();
        // Both the key and the reference depend on the map, so it is popped last. Each type's list
        // is in ascending order, so the newest map is at its end.
        mapIndex_.erase(MapKey{map.type, map.name});
        mapsOfType_[map.type].pop_back();
        maps_.pop_back();
    }
    for (uint32_t i = 0; i < mapCount(); ++i) {
        StoreMap &map = maps_[i];
        // The minimum keeps this from growing an array: a map written only up to point 3 has 4
        // flags and keeps 4, even if the mark is at 10 points.
        map.pointHasValue.resize(std::min<size_t>(map.pointHasValue.size(), mark_.points));
        map.pointValues.resize(map.pointHasValue.size() * size_t(map.dim));
        map.polygonChains.resize(std::min<size_t>(map.polygonChains.size(), mark_.polygons));
        // Needs no minimum, since entries are only added during an edit and never fall below the
        // mark.
        map.entries.resize(mark_.entries[i]);
        map.entryValues.resize(mark_.entries[i] * size_t(map.dim));
    }
    Truncate(mark_.points, mark_.polygons);
}

void StoreDocument::Truncate(uint32_t points, uint32_t polygons) {
    positions_.resize(size_t(points) * 3);
    // Reads the end of the last kept polygon before cornerStarts_ is cut. Back to a cube's 6
    // quads, cornerStarts_[6] is 24, so 24 corners and 7 starts remain.
    corners_.resize(cornerStarts_[polygons]);
    cornerStarts_.resize(size_t(polygons) + 1);
    types_.resize(polygons);
    surfaces_.resize(polygons);
    selected_.resize(polygons);
}

}  // namespace bench
