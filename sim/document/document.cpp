/*
 * Builds, edits and prints the document. The checked building calls throw on bad arguments and
 * then use the same unchecked writers that edits use. Between BeginEdit and EndEdit those writers
 * log what they overwrite in undo_ and undoValues_; Rollback replays that log backwards, then
 * takes the layers and the map list back to their marks. Surface names and tag sets are interned,
 * so polygons carry only numbers, and both tables only grow, even across a rollback.
 */
#include "sim/document/document.h"

#include "sim/document/text.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace sim {

namespace {

// One string per distinct tag set: each tag as its type's four bytes, its text and a NUL.
std::string TagSetKey(const PolygonTags &tags) {
    // Tags are taken in the order given, so the same tags in another order make another key and
    // another set.
    std::string key;
    for (const auto &[type, text] : tags) {
        for (int shift = 24; shift >= 0; shift -= 8) key += char((type >> shift) & 0xFF);
        key += text;
        key += '\0';
    }
    return key;
}

// A negative dimension counts as zero, so only an empty vector passes for it. The writers take a
// bare pointer and cannot make this check themselves.
void CheckValueSize(const VMapInfo &map, const std::vector<float> &values) {
    if (values.size() != size_t(std::max(map.dim, 0))) throw std::invalid_argument("value size");
}

}  // namespace

Document::Document() {
    tagSets_.emplace_back();  // set 0: no tags
    // TagSetKey gives an empty key for no tags, so InternTags answers 0 for them instead of adding
    // a second empty set.
    tagSetIndex_.emplace(std::string(), 0);
    // The first name interned gets number 0.
    InternSurface("Default");
}

uint32_t Document::AddLayer(LayerRole role, int number) {
    // The size is read before the layer is added, so the first layer gets number 1 by default.
    layers_.emplace_back(role, number < 0 ? int(layers_.size()) + 1 : number);
    const uint32_t layer = uint32_t(layers_.size() - 1);
    layersOfRole_[int(role)].push_back(layer);  // the newest layer comes last: the order holds
    return layer;
}

void Document::SetRole(uint32_t layer, LayerRole role) {
    layers_.at(layer).role = role;
    // A changed role may belong in the middle of another list, so the lists are rebuilt instead of
    // appended to.
    UpdateLayerRoles();
}

// Walking the layers by index leaves each list in document order, which FirstLayer depends on when
// it takes the front.
void Document::UpdateLayerRoles() {
    for (auto &layers : layersOfRole_) layers.clear();
    for (uint32_t i = 0; i < layers_.size(); ++i) layersOfRole_[int(layers_[i].role)].push_back(i);
}

uint32_t Document::AddPoint(uint32_t layer, const Vec3 &position) { return layers_.at(layer).AddPoint(position); }

uint32_t Document::AddPolygon(uint32_t layer, const std::vector<uint32_t> &points, const std::string &surface,
                              LWID type, bool selected) {
    const Layer &target = layers_.at(layer);
    // Checked before anything is added, since AppendPolygon takes the corners as they come.
    for (uint32_t point : points)
        if (point >= target.pointCount()) throw std::out_of_range("polygon corner names no point of its layer");
    uint32_t polygon = 0;
    if (!AppendPolygon(layer, points.data(), uint32_t(points.size()), InternSurface(surface), type, polygon))
        throw std::length_error("too many corners, or polygon types, in one layer");
    Polygon(layer, polygon).selected = selected;
    return polygon;
}

bool Document::AppendPolygon(uint32_t layer, const uint32_t *points, uint32_t count, uint32_t surface, LWID type,
                             uint32_t &polygon) {
    Layer &target = layers_[layer];
    // Tested before the layer is touched, so a refusal here leaves it as it was. The layer's own
    // AddPolygon can still return false after this.
    if (target.totalCorners() + count > UINT32_MAX || target.polygonCount() == UINT32_MAX) return false;
    return target.AddPolygon(points, count, surface, type, polygon);
}

void Document::MovePoint(uint32_t layer, uint32_t point, const Vec3 &position) {
    // The undo log has no kind of entry for a position, so a move cannot take part in an edit.
    if (editing_) throw std::logic_error("a point moved inside an edit");
    if (layer >= layers_.size() || point >= layers_[layer].pointCount()) throw std::out_of_range("no such point");
    layers_[layer].MovePoint(point, position);
}

// Copies points and polygons in order into a new, empty layer, so each keeps its number. That is
// why the corner lists can be passed on unchanged and the values below are written under the
// source's own point and polygon numbers.
uint32_t Document::CopyLayer(uint32_t layer, LayerRole role) {
    if (editing_) throw std::logic_error("a layer copied inside an edit");
    if (layer >= layers_.size()) throw std::out_of_range("no such layer");
    const uint32_t copy = AddLayer(role);
    // Taken after AddLayer, because adding a layer may move all of them in memory and leave an
    // earlier reference dangling.
    const Layer &source = layers_[layer];
    for (uint32_t point = 0; point < source.pointCount(); ++point) layers_[copy].AddPoint(source.position(point));
    for (uint32_t polygon = 0; polygon < source.polygonCount(); ++polygon) {
        const PolygonRecord &record = source.polygon(polygon);
        const std::vector<uint32_t> corners = source.CornerList(polygon);
        uint32_t made = 0;
        if (!AppendPolygon(copy, corners.data(), uint32_t(corners.size()), record.surface, source.type(polygon), made))
            throw std::length_error("too many corners in one layer");
        // Brings over the tags and flags only; the selection is set separately below.
        InheritTags(copy, made, record);
        Polygon(copy, made).selected = record.selected;
    }
    std::vector<float> value;
    for (uint32_t map = 0; map < vmaps_.size(); ++map) {
        if (!source.values(map)) continue;
        // At least one float, so that data() points to storage even for a map of dimension 0.
        value.resize(size_t(std::max(vmaps_[map].dim, 1)));
        for (uint32_t point = 0; point < source.pointCount(); ++point)
            if (GetPointValue(map, layer, point, value.data())) WritePointValue(map, copy, point, value.data());
        for (uint32_t polygon = 0; polygon < source.polygonCount(); ++polygon)
            for (uint32_t k = 0; k < source.cornerCount(polygon); ++k) {
                // A point at several corners holds one value for the polygon, at its first corner.
                const float *held = CornerValue(map, layer, polygon, k);
                // With corners 4, 7, 4, CornerValue answers for k = 2 with the value of k = 0.
                // CornerOf finds point 4 at the first corner, so k = 2 fails this test and the
                // value is written once.
                const bool first = source.CornerOf(polygon, source.corner(polygon, k)) ==
                                   int64_t(source.polygon(polygon).firstCorner + k);
                if (held && first && !WriteCornerValue(map, copy, polygon, k, held))
                    throw std::length_error("too many per-polygon values in one layer");
            }
    }
    return copy;
}

void Document::CheckPolygon(uint32_t layer, uint32_t polygon) const {
    if (layer >= layers_.size() || polygon >= layers_[layer].polygonCount()) throw std::out_of_range("no such polygon");
}

void Document::SetTags(uint32_t layer, uint32_t polygon, const PolygonTags &tags) {
    CheckPolygon(layer, polygon);
    Polygon(layer, polygon).tags = InternTags(tags);
}

uint32_t Document::InternTags(const PolygonTags &tags) {
    // The number offered is the one the set will get if it is new. If the key is already there,
    // emplace changes nothing and `found` gives the older set's number.
    auto [found, added] = tagSetIndex_.emplace(TagSetKey(tags), uint32_t(tagSets_.size()));
    if (added) tagSets_.push_back(tags);
    return found->second;
}

uint32_t Document::InternSurface(std::string_view name) {
    auto found = surfaceIndex_.find(name);
    if (found != surfaceIndex_.end()) return found->second;
    surfaceNames_.emplace_back(name);
    const uint32_t index = uint32_t(surfaceNames_.size() - 1);
    // The key is a view, so it must point into the stored name and not into the caller's `name`,
    // which may not outlive the call.
    surfaceIndex_.emplace(surfaceNames_.back(), index);
    return index;
}

uint32_t Document::AddVMap(LWID type, const std::string &name, int dim) {
    // A map that is found keeps its own dimension; `dim` counts only for a new one.
    if (int found = vmaps_.Find(type, name); found >= 0) return uint32_t(found);
    return vmaps_.Add(type, name, dim);
}

void Document::SetPointValue(uint32_t map, uint32_t layer, uint32_t point, const std::vector<float> &values) {
    CheckValueSize(vmaps_[map], values);
    if (layer >= layers_.size() || point >= layers_[layer].pointCount()) throw std::out_of_range("no such point");
    WritePointValue(map, layer, point, values.data());
}

void Document::SetPolygonValue(uint32_t map, uint32_t layer, uint32_t polygon, uint32_t point,
                               const std::vector<float> &values) {
    CheckValueSize(vmaps_[map], values);
    CheckPolygon(layer, polygon);
    if (!WritePolygonValue(map, layer, polygon, point, values.data()))
        throw std::invalid_argument("the point is no corner of the polygon");
}

// CornerOf numbers corners across the whole layer, while CornerValues counts from the polygon's
// first. If the polygon starts at corner 12 and the point stands at 14, k is 2. A negative corner
// means the point is not in the polygon.
bool Document::FindPolygonValue(const LayerValues &values, uint32_t layer, uint32_t polygon, uint32_t point,
                                float *out) const {
    const int64_t corner = layers_[layer].CornerOf(polygon, point);
    return corner >= 0 &&
           values.corners.Get(polygon, uint32_t(corner - layers_[layer].polygon(polygon).firstCorner), out);
}

const float *Document::CornerValue(uint32_t map, uint32_t layer, uint32_t polygon, uint32_t k) const {
    const LayerValues *values = layers_[layer].values(map);
    // Spares the search for the point's first corner when no corner of the layer holds a value.
    if (!values || values->corners.count() == 0) return nullptr;
    const Layer &source = layers_[layer];
    // A point at several corners holds one value for the polygon: the first corner's.
    const int64_t first = source.CornerOf(polygon, source.corner(polygon, k));
    return values->corners.Find(polygon, uint32_t(first - source.polygon(polygon).firstCorner));
}

size_t Document::PointValueCount(uint32_t map, uint32_t layer) const {
    const LayerValues *values = layers_[layer].values(map);
    return values ? values->points.count() : 0;
}

size_t Document::CornerValueCount(uint32_t map, uint32_t layer) const {
    const LayerValues *values = layers_[layer].values(map);
    return values ? values->corners.count() : 0;
}

// Saves what `element` holds now, so it must run before the new value is set.
void Document::LogValue(Undo::Kind kind, const ValueColumn &column, uint32_t map, uint32_t layer, size_t element) {
    // The entry keeps an offset into undoValues_, not a pointer, because the array may move as it
    // grows. With 6 floats logged and a map of dimension 3, firstValue is 6 and the array grows to
    // 9. The room is taken even when there was no value; hadValue then stays false and the
    // rollback clears the element.
    Undo entry{kind, false, map, layer, element, undoValues_.size()};
    undoValues_.resize(undoValues_.size() + size_t(column.dim()));
    entry.hadValue = column.Get(element, undoValues_.data() + entry.firstValue);
    undo_.push_back(entry);
}

void Document::WritePointValue(uint32_t map, uint32_t layer, uint32_t point, const float *values) {
    ValueColumn &column = layers_[layer].ValuesForWriting(map, vmaps_[map].dim).points;
    // A point that was there when the edit began keeps what it held, for the rollback.
    if (editing_ && layer < editStart_.size() && point < editStart_[layer].points)
        LogValue(Undo::PointValue, column, map, layer, point);
    column.Set(point, values);
}

bool Document::WritePolygonValue(uint32_t map, uint32_t layer, uint32_t polygon, uint32_t point, const float *values) {
    const int64_t corner = layers_[layer].CornerOf(polygon, point);
    if (corner < 0) return false;
    return WriteCornerValue(map, layer, polygon, uint32_t(corner - layers_[layer].polygon(polygon).firstCorner),
                            values);
}

// Inside an edit the entries go in a fixed order: the pool's size, then the new run, then the old
// value. Rollback reads them backwards, so it restores values first, drops runs next and cuts the
// pool last.
bool Document::WriteCornerValue(uint32_t map, uint32_t layer, uint32_t polygon, uint32_t k, const float *values) {
    CornerValues &corners = layers_[layer].ValuesForWriting(map, vmaps_[map].dim).corners;
    const bool logging = editing_ && layer < editStart_.size();
    if (logging && corners.edit != editNumber_) {
        // The first write of this edit here: the pool is cut back to this on a rollback.
        undo_.push_back({Undo::PoolSize, false, map, layer, corners.poolSize(), 0});
        // Stamps these values with the edit's number, so that later writes in the same edit do not
        // log a larger pool size.
        corners.edit = editNumber_;
        corners.poolAtEdit = corners.poolSize();
    }
    if (!corners.HasRun(polygon)) {
        if (!corners.MakeRun(polygon, layers_[layer].cornerCount(polygon))) return false;
        if (logging && polygon < editStart_[layer].polygons)
            undo_.push_back({Undo::RunMade, false, map, layer, polygon, 0});
    }
    const size_t slot = corners.Slot(polygon, k);
    // Slots from poolAtEdit on were handed out by this edit and go when the pool is cut, so only
    // older ones need their value saved. If the pool had 40 slots, a write to slot 39 is logged
    // and one to slot 40 is not.
    if (logging && slot < corners.poolAtEdit) LogValue(Undo::CornerValue, corners.pool(), map, layer, slot);
    corners.pool().Set(slot, values);
    return true;
}

Document::Mark Document::BeginEdit() {
    // A new number differs from every stamp left in CornerValues, so the first corner write of
    // this edit logs the pool's size again.
    ++editNumber_;
    editStart_.clear();
    for (const Layer &layer : layers_) editStart_.push_back(layer.Checkpoint());
    editing_ = true;
    return {editStart_, vmaps_.size(), undo_.size(), undoValues_.size()};
}

void Document::Rollback(const Mark &mark) {
    // Newest first, because an element may be logged more than once. If a value went from 1 to 2
    // to 3, the log holds 1 and 2; going backwards sets 2, then 1, the value at the mark.
    for (size_t i = undo_.size(); i-- > mark.undo;) {
        const Undo &entry = undo_[i];
        if (entry.map >= mark.vmaps) continue;  // the map itself goes below
        LayerValues &values = layers_[entry.layer].ValuesForWriting(entry.map, vmaps_[entry.map].dim);
        // Means something only for the two value kinds; the other entries carry a firstValue of 0
        // and never read it.
        const float *previous = undoValues_.data() + entry.firstValue;
        switch (entry.kind) {
        case Undo::PointValue:
            if (entry.hadValue) values.points.Set(entry.element, previous);
            else values.points.Clear(entry.element);
            break;
        case Undo::CornerValue:
            if (entry.hadValue) values.corners.pool().Set(entry.element, previous);
            else values.corners.pool().Clear(entry.element);
            break;
        case Undo::RunMade: values.corners.DropRun(uint32_t(entry.element)); break;
        case Undo::PoolSize: values.corners.CutPool(entry.element); break;
        }
    }
    undo_.resize(mark.undo);
    undoValues_.resize(mark.undoValues);
    // The marks match the layers by index. This follows the replay, which still needs the values
    // of the layers as the edit left them.
    for (size_t i = 0; i < mark.layers.size(); ++i) {
        layers_[i].Rollback(mark.layers[i]);
        layers_[i].DropMapsFrom(mark.vmaps);
    }
    // Comes last, since the replay reads dimensions from vmaps_ and the layers have by now dropped
    // their values for the maps that go.
    vmaps_.Truncate(mark.vmaps);
}

// Keeps the changes and forgets how to undo them. Any Rollback must come first, because a mark
// holds positions in the log emptied here.
void Document::EndEdit() {
    editing_ = false;
    editStart_.clear();
    undo_.clear();
    undoValues_.clear();
}

namespace {

void AppendFloats(std::string &out, const float *values, int dim) {
    for (int i = 0; i < dim; ++i) {
        out += ' ';
        AppendShortest(out, values[i]);
    }
}

const char *RoleText(LayerRole role) {
    return role == LayerRole::Foreground ? "fg" : role == LayerRole::Background ? "bg" : "-";
}

// Writes one line per point and then one per polygon, each named by layer and number: point 3 of
// layer 0 begins with p0.3. Flags, selection and tags appear only where a polygon has them.
void DescribeLayer(const Document &document, uint32_t index, std::string &out) {
    const Layer &layer = document.layer(index);
    for (uint32_t i = 0; i < layer.pointCount(); ++i) {
        Append(out, "p", std::to_string(index), ".", std::to_string(i));
        for (double c : layer.position(i)) {
            out += ' ';
            AppendShortest(out, c);
        }
        out += '\n';
    }
    for (uint32_t i = 0; i < layer.polygonCount(); ++i) {
        const PolygonRecord &poly = layer.polygon(i);
        Append(out, "f", std::to_string(index), ".", std::to_string(i), " ", IdText(layer.type(i)), " \"",
               document.SurfaceOf(index, i), "\"", poly.selected ? " sel" : "");
        if (poly.flags) Append(out, " flags ", std::to_string(poly.flags));
        out += " :";
        for (uint32_t k = 0; k < layer.cornerCount(i); ++k) Append(out, " ", std::to_string(layer.corner(i, k)));
        for (const auto &tag : document.Tags(index, i)) Append(out, " [", IdText(tag.first), " ", tag.second, "]");
        out += "\n";
    }
}

void DescribeValues(const Document &document, uint32_t map, uint32_t index, std::string &out) {
    const Layer &layer = document.layer(index);
    const int dim = document.vmaps()[map].dim;
    // May be empty for a map of dimension 0; a point that holds such a value still gets its line,
    // with no numbers after the colon.
    std::vector<float> value(size_t(std::max(dim, 0)));
    for (uint32_t i = 0; i < layer.pointCount(); ++i) {
        if (!document.GetPointValue(map, index, i, value.data())) continue;
        Append(out, "  p", std::to_string(index), ".", std::to_string(i), ":");
        AppendFloats(out, value.data(), dim);
        out += "\n";
    }
    // Saves a walk over every corner of the layer when none holds a value.
    if (document.CornerValueCount(map, index) == 0) return;
    for (uint32_t f = 0; f < layer.polygonCount(); ++f)
        for (uint32_t k = 0; k < layer.cornerCount(f); ++k) {
            const float *held = document.CornerValue(map, index, f, k);
            // CornerValue gives a repeated point the same value at each of its corners; only the
            // first is printed, as in CopyLayer.
            if (!held || layer.CornerOf(f, layer.corner(f, k)) != int64_t(layer.polygon(f).firstCorner) + k) continue;
            Append(out, "  f", std::to_string(index), ".", std::to_string(f), "/p", std::to_string(layer.corner(f, k)),
                   ":");
            AppendFloats(out, held, dim);
            out += "\n";
        }
}

}  // namespace

std::string DescribeDocument(const Document &document) {
    std::string out;
    // Ample for the layer line, which holds only three numbers and a role of at most two letters.
    // Names can be of any length and go through Append instead.
    char buffer[160];
    for (uint32_t i = 0; i < document.layerCount(); ++i) {
        const Layer &layer = document.layer(i);
        std::snprintf(buffer, sizeof buffer, "layer %d %s points %u polygons %u\n", layer.number, RoleText(layer.role),
                      layer.pointCount(), layer.polygonCount());
        out += buffer;
    }
    for (uint32_t i = 0; i < document.layerCount(); ++i) DescribeLayer(document, i, out);
    // Values are grouped by map and then by layer. A map's own line is written even when no layer
    // holds a value for it.
    for (uint32_t map = 0; map < document.vmaps().size(); ++map) {
        const VMapInfo &info = document.vmaps()[map];
        Append(out, "vmap ", IdText(info.type), " \"", info.name, "\" dim ", std::to_string(info.dim), "\n");
        for (uint32_t i = 0; i < document.layerCount(); ++i) DescribeValues(document, map, i, out);
    }
    return out;
}

}  // namespace sim
