/*
 * Stores the document as flat arrays whose records refer to one another by index, and writes it
 * out as text. New elements are appended, so an index stays good until a rollback cuts it off.
 * Rollback relies on this: a checkpoint is mostly a set of sizes, and later elements go when the
 * arrays shrink, while overwritten vertex-map values come back from the undo log. Logging must
 * therefore be on before the writes that are to be reversed.
 */
#include "sim/document.h"

#include "sim/text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace sim {

Document::Document() {
    tagSets_.emplace_back();  // set 0: no tags
    InternSurface("Default");
}

uint32_t Document::AddLayer(LayerRole role, int number) {
    // The size is read before the layer is added, so a third layer without a number of its own
    // gets 3.
    layers_.push_back({role, number < 0 ? int(layers_.size()) + 1 : number, {}, {}});
    return uint32_t(layers_.size() - 1);
}

uint32_t Document::AddPoint(uint32_t layer, const Vec3 &position) {
    uint32_t index = uint32_t(points_.size());
    points_.push_back({position, layer});
    layers_.at(layer).points.push_back(index);
    return index;
}

uint32_t Document::AddPolygon(uint32_t layer, const std::vector<uint32_t> &points, const std::string &surface,
                              LWID type, bool selected) {
    // Both checks come before the surface is interned or anything is appended, so a throw leaves
    // the document as it was.
    for (uint32_t point : points)
        if (point >= points_.size()) throw std::out_of_range("polygon corner names no point");
    if (layer >= layers_.size()) throw std::out_of_range("no such layer");
    uint32_t index = AppendPolygon(layer, points.data(), uint32_t(points.size()), InternSurface(surface.c_str()), type);
    polygons_[index].selected = selected;
    return index;
}

uint32_t Document::AppendPolygon(uint32_t layer, const uint32_t *points, uint32_t count, uint32_t surface, LWID type) {
    uint32_t index = uint32_t(polygons_.size());
    // The record must be pushed before its corners, because firstCorner is the present end of the
    // corner list. With 6 corners stored, a triangle gets firstCorner 6 and fills 6 to 8.
    polygons_.push_back({type, surface, uint32_t(corners_.size()), count, layer, 0, false, 0});
    corners_.insert(corners_.end(), points, points + count);
    layers_[layer].polygons.push_back(index);
    return index;
}

void Document::SetTags(uint32_t polygon, const PolygonTags &tags) {
    auto found = std::find(tagSets_.begin(), tagSets_.end(), tags);
    // When the set is new, found is the end, and its distance from the start is the index
    // push_back gives it below. Equal sets are shared between polygons, so a stored set must not
    // be changed in place.
    polygons_[polygon].tags = uint32_t(found - tagSets_.begin());
    if (found == tagSets_.end()) tagSets_.push_back(tags);
}

uint32_t Document::InternSurface(const char *name) {
    // Names are never removed, not even by Rollback, so an index or a c_str() pointer handed out
    // earlier stays valid. The name must not be null.
    auto found = surfaceIndex_.find(name);
    if (found != surfaceIndex_.end()) return found->second;
    surfaceNames_.emplace_back(name);
    uint32_t index = uint32_t(surfaceNames_.size() - 1);
    surfaceIndex_.emplace(surfaceNames_.back(), index);
    return index;
}

uint32_t Document::AddVMap(LWID type, const std::string &name, int dim) {
    // An existing map keeps the dimension it was made with; dim counts only for a new one.
    if (int found = FindVMap(type, name.c_str()); found >= 0) return uint32_t(found);
    vmaps_.emplace_back(type, name, dim);
    return uint32_t(vmaps_.size() - 1);
}

void Document::SetPointValue(uint32_t map, uint32_t point, const std::vector<float> &values) {
    // The check matters because WritePointValue passes on a bare pointer without its length. A
    // negative dimension counts as 0, so only an empty vector is accepted then.
    if (values.size() != size_t(std::max(vmaps_.at(map).dim(), 0))) throw std::invalid_argument("value size");
    WritePointValue(map, point, values.data());
}

void Document::SetPolygonValue(uint32_t map, uint32_t polygon, uint32_t point, const std::vector<float> &values) {
    if (values.size() != size_t(std::max(vmaps_.at(map).dim(), 0))) throw std::invalid_argument("value size");
    WritePolygonValue(map, polygon, point, values.data());
}

void Document::WritePointValue(uint32_t map, uint32_t point, const float *values) {
    // The map's index goes along because an undo entry has to say which map it belongs to;
    // Rollback reads it there.
    vmaps_[map].SetPoint(point, values, map, logging_ ? &undo_ : nullptr);
}

void Document::WritePolygonValue(uint32_t map, uint32_t polygon, uint32_t point, const float *values) {
    vmaps_[map].SetPolygon(polygon, point, values, map, logging_ ? &undo_ : nullptr);
}

std::vector<uint32_t> Document::CornerList(uint32_t polygon) const {
    const uint32_t *first = Corners(polygon);
    return {first, first + polygons_[polygon].cornerCount};
}

int Document::FindVMap(LWID type, const char *name) const {
    if (!name) return -1;
    for (size_t i = 0; i < vmaps_.size(); ++i)
        if (vmaps_[i].type() == type && (vmaps_[i].name().c_str() == name || vmaps_[i].name() == name))
            return int(i);
    return -1;
}

int Document::FirstLayer(LayerRole role) const {
    for (size_t i = 0; i < layers_.size(); ++i)
        if (layers_[i].role == role) return int(i);
    return -1;
}

Document::Mark Document::Checkpoint() const {
    // The order follows the fields of Mark; the three empty lists are filled below, one entry for
    // each layer or map.
    Mark mark{points_.size(), polygons_.size(), corners_.size(), vmaps_.size(), undo_.size(), {}, {}, {}};
    for (const Layer &layer : layers_) {
        mark.layerPoints.push_back(layer.points.size());
        mark.layerPolygons.push_back(layer.polygons.size());
    }
    for (const VMap &map : vmaps_) mark.maps.push_back(map.Checkpoint());
    return mark;
}

void Document::Rollback(const Mark &mark) {
    // Newest first, so that a value written twice ends at its oldest state: after 1, 2, 3 the log
    // holds 1 and 2, and undoing gives 2, then 1.
    while (undo_.size() > mark.undo) {
        const VMapUndo &entry = undo_.back();
        // Entries of maps added after the checkpoint are dropped unapplied, as the maps themselves
        // go next.
        if (entry.map < mark.vmaps) vmaps_[entry.map].Undo(entry);
        undo_.pop_back();
    }
    // This only shrinks the list; the VMap given is a filler that resize requires. It runs before
    // the loop below, which needs a mark for every map left.
    vmaps_.resize(mark.vmaps, VMap(0, "", 0));
    for (size_t i = 0; i < vmaps_.size(); ++i) vmaps_[i].Rollback(mark.maps[i], uint32_t(mark.points));
    points_.resize(mark.points);
    polygons_.resize(mark.polygons);
    corners_.resize(mark.corners);
    // The mark holds sizes for the layers present at the checkpoint, so no layer may be added
    // between the two calls.
    for (size_t i = 0; i < layers_.size(); ++i) {
        layers_[i].points.resize(mark.layerPoints[i]);
        layers_[i].polygons.resize(mark.layerPolygons[i]);
    }
}

void Document::SetUndoLogging(bool on) {
    logging_ = on;
    // Once the log is cleared, overwritten values can no longer be restored, so any Rollback has
    // to come before logging is switched off.
    if (!on) undo_.clear();
}

namespace {

void AppendFloats(std::string &out, const float *values, int dim) {
    for (int i = 0; i < dim; ++i) {
        out += ' ';
        AppendShortest(out, values[i]);
    }
}
}  // namespace

std::string DescribeDocument(const Document &document) {
    std::string out;
    char buffer[160];
    for (const auto &layer : document.layers()) {
        const char *role = layer.role == LayerRole::Foreground ? "fg" : layer.role == LayerRole::Background ? "bg" : "-";
        std::snprintf(buffer, sizeof buffer, "layer %d %s points %zu polygons %zu\n", layer.number, role,
                      layer.points.size(), layer.polygons.size());
        out += buffer;
    }
    const auto &points = document.points();
    for (size_t i = 0; i < points.size(); ++i) {
        const Vec3 &p = points[i].position;
        Append(out, "p", std::to_string(i), " L", std::to_string(points[i].layer));
        for (double c : p) {
            out += ' ';
            AppendShortest(out, c);
        }
        out += '\n';
    }
    const auto &polygons = document.polygons();
    for (size_t i = 0; i < polygons.size(); ++i) {
        const PolygonRecord &poly = polygons[i];
        Append(out, "f", std::to_string(i), " L", std::to_string(poly.layer), " ", IdText(poly.type), " \"",
               document.SurfaceName(uint32_t(i)), "\"", poly.selected ? " sel" : "");
        // Flags are written only when set, so a polygon without them has no such field.
        if (poly.flags) Append(out, " flags ", std::to_string(poly.flags));
        out += " :";
        for (uint32_t corner : document.CornerList(uint32_t(i))) Append(out, " ", std::to_string(corner));
        for (const auto &tag : document.Tags(uint32_t(i))) Append(out, " [", IdText(tag.first), " ", tag.second, "]");
        out += "\n";
    }
    std::vector<float> value;
    for (const VMap &map : document.vmaps()) {
        Append(out, "vmap ", IdText(map.type()), " \"", map.name(), "\" dim ", std::to_string(map.dim()), "\n");
        // One buffer of the map's dimension serves all its values; GetPoint and GetPolygon write
        // into it through a bare pointer.
        value.assign(size_t(std::max(map.dim(), 0)), 0.0f);
        for (size_t i = 0; i < points.size(); ++i) {
            // Points without an entry are left out, which keeps a missing value distinct from a
            // stored zero.
            if (!map.GetPoint(uint32_t(i), value.data())) continue;
            Append(out, "  p", std::to_string(i), ":");
            AppendFloats(out, value.data(), map.dim());
            out += "\n";
        }
        auto keys = map.PolygonKeys();
        // Sorting by polygon, then point, keeps the text independent of the order in which the map
        // returns its keys.
        std::sort(keys.begin(), keys.end());
        for (const auto &[polygon, point] : keys) {
            map.GetPolygon(polygon, point, value.data());
            Append(out, "  f", std::to_string(polygon), "/p", std::to_string(point), ":");
            AppendFloats(out, value.data(), map.dim());
            out += "\n";
        }
    }
    return out;
}

}  // namespace sim
