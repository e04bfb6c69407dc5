// sim/document/: the first half of the simulated Modeler, the document the
// command edits: layers (layer.h) of points, polygons and corners, vertex
// maps (vmap_list.h) and their values, surfaces and tags, and an undo that
// rolls an edit back exactly. It knows neither the command nor the host's
// calls; readers fill it, writers and the picture read it.
//
// The simulated Modeler document: layers of points and polygons, the surface
// names and polygon tags they use, and the vertex maps over them. An element
// is named by its layer and its number within the layer; the host turns the
// pair into a handle. Changes made inside an edit can be rolled back exactly.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/lwhost.h"
#include "sim/document/layer.h"
#include "sim/document/vmap_list.h"

namespace sim {

// Polygon tags other than the surface (part, smoothing group, colour, ...).
using PolygonTags = std::vector<std::pair<LWID, std::string>>;

class Document {
public:
    Document();

    // ---- Building (checked: a bad layer, corner or value size throws) ----------
    uint32_t AddLayer(LayerRole role, int number = -1);  // number defaults to index + 1
    uint32_t AddPoint(uint32_t layer, const Vec3 &position);
    // Corners are points of the same layer.
    uint32_t AddPolygon(uint32_t layer, const std::vector<uint32_t> &points, const std::string &surface = "Default",
                        LWID type = LWPOLTYPE_FACE, bool selected = false);
    void SetSelected(uint32_t layer, uint32_t polygon, bool selected) { Polygon(layer, polygon).selected = selected; }
    void SetRole(uint32_t layer, LayerRole role);
    void SetTags(uint32_t layer, uint32_t polygon, const PolygonTags &tags);
    // The number of a set of tags, for SetTagSet: a reader that gives many
    // polygons the same tags looks the set up once.
    uint32_t InternTags(const PolygonTags &tags);
    // How many sets of tags there are, the empty set among them: 1 when no polygon has a tag.
    uint32_t tagSetCount() const { return uint32_t(tagSets_.size()); }
    void SetTagSet(uint32_t layer, uint32_t polygon, uint32_t tagSet) { Polygon(layer, polygon).tags = tagSet; }
    void SetFlags(uint32_t layer, uint32_t polygon, uint8_t flags) { Polygon(layer, polygon).flags = flags; }
    void SetSurface(uint32_t layer, uint32_t polygon, const std::string &surface) {
        Polygon(layer, polygon).surface = InternSurface(surface);
    }
    // Finds or creates the map; a map's (type, name) is unique.
    uint32_t AddVMap(LWID type, const std::string &name, int dim);
    void SetPointValue(uint32_t map, uint32_t layer, uint32_t point, const std::vector<float> &values);
    // The point must stand at a corner of the polygon.
    void SetPolygonValue(uint32_t map, uint32_t layer, uint32_t polygon, uint32_t point,
                         const std::vector<float> &values);

    // ---- Preparing a scene for the command (checked, outside edits) ----------
    // Moves a point; its polygons and values stay as they are.
    void MovePoint(uint32_t layer, uint32_t point, const Vec3 &position);
    // A new layer with `role` holding a copy of `layer`: its points, its
    // polygons with their surfaces, tags, flags and selection, and every
    // vertex map's values for both. A tool changes the copy (MovePoint) to
    // feed the command something else than a file holds, while the layer
    // itself, and what is written of it, stays as it was; a copy that stands
    // in for the layer takes its role, and the layer gives it up
    // (SetRole(layer, LayerRole::None)), or the command sees both.
    uint32_t CopyLayer(uint32_t layer, LayerRole role);

    // ---- Reading ------------------------------------------------------------
    uint32_t layerCount() const { return uint32_t(layers_.size()); }
    const Layer &layer(uint32_t layer) const { return layers_[layer]; }
    // Index of the first layer with that role, or -1.
    int FirstLayer(LayerRole role) const {
        const std::vector<uint32_t> &layers = layersOfRole_[int(role)];
        return layers.empty() ? -1 : int(layers.front());
    }
    // The layers with that role, in document order.
    const std::vector<uint32_t> &LayersWithRole(LayerRole role) const { return layersOfRole_[int(role)]; }

    uint32_t surfaceCount() const { return uint32_t(surfaceNames_.size()); }
    const std::string &SurfaceName(uint32_t surface) const { return surfaceNames_[surface]; }
    const std::string &SurfaceOf(uint32_t layer, uint32_t polygon) const {
        return surfaceNames_[layers_[layer].polygon(polygon).surface];
    }
    const PolygonTags &Tags(uint32_t layer, uint32_t polygon) const {
        return tagSets_[layers_[layer].polygon(polygon).tags];
    }

    const VMapList &vmaps() const { return vmaps_; }
    int FindVMap(LWID type, std::string_view name) const { return vmaps_.Find(type, name); }
    int FindVMap(LWID type, const char *name) const { return vmaps_.Find(type, name); }
    int FindVMap(LWID type, const std::string &name) const { return vmaps_.Find(type, std::string_view(name)); }
    // Copies a value into out (the map's dim floats; out may be null); false when there is none.
    bool GetPointValue(uint32_t map, uint32_t layer, uint32_t point, float *out) const {
        const LayerValues *values = layers_[layer].values(map);
        return values && values->points.Get(point, out);
    }
    bool GetPolygonValue(uint32_t map, uint32_t layer, uint32_t polygon, uint32_t point, float *out) const {
        const LayerValues *values = layers_[layer].values(map);
        // Most polygons hold no value of their own: they are told apart without looking at their corners.
        return values && values->corners.HasRun(polygon) && FindPolygonValue(*values, layer, polygon, point, out);
    }
    // The value a polygon's k-th corner holds for that polygon, in place, or null.
    const float *CornerValue(uint32_t map, uint32_t layer, uint32_t polygon, uint32_t k) const;
    // How many points, and polygon corners, of the layer hold a value of the map.
    size_t PointValueCount(uint32_t map, uint32_t layer) const;
    size_t CornerValueCount(uint32_t map, uint32_t layer) const;

    // ---- Edits (unchecked: the host checks what the plug-in passes) ----------
    struct Mark {
        std::vector<Layer::Mark> layers;
        uint32_t vmaps;
        size_t undo, undoValues;
    };
    // Starts an edit: the mark to roll back to; from now on a value written
    // over one that existed at the mark is logged so the rollback restores it.
    Mark BeginEdit();
    void Rollback(const Mark &mark);
    void EndEdit();

    uint32_t InternSurface(std::string_view name);
    // The surface's number; false when the document has no surface of that name (nothing is made).
    bool FindSurface(std::string_view name, uint32_t &surface) const {
        const auto found = surfaceIndex_.find(name);
        if (found == surfaceIndex_.end()) return false;
        surface = found->second;
        return true;
    }
    // Appends a polygon whose corners the caller has checked; false when the
    // layer can hold no more corners.
    bool AppendPolygon(uint32_t layer, const uint32_t *points, uint32_t count, uint32_t surface, LWID type,
                       uint32_t &polygon);
    // Gives a polygon made by an edit the template's tags and flags.
    void InheritTags(uint32_t layer, uint32_t polygon, const PolygonRecord &templatePolygon) {
        Polygon(layer, polygon).tags = templatePolygon.tags;
        Polygon(layer, polygon).flags = templatePolygon.flags;
    }
    uint32_t AppendPoint(uint32_t layer, const Vec3 &position) { return layers_[layer].AddPoint(position); }
    // The layer itself, to make room in it and fill the room (Layer::MakeRepeatedRoom).
    Layer &LayerForFilling(uint32_t layer) { return layers_[layer]; }
    void WritePointValue(uint32_t map, uint32_t layer, uint32_t point, const float *values);
    // False when the point stands at no corner of the polygon.
    bool WritePolygonValue(uint32_t map, uint32_t layer, uint32_t polygon, uint32_t point, const float *values);
    // The same for corner k of the polygon; false when the layer can hold no more such values.
    bool WriteCornerValue(uint32_t map, uint32_t layer, uint32_t polygon, uint32_t k, const float *values);

private:
    PolygonRecord &Polygon(uint32_t layer, uint32_t polygon) { return layers_.at(layer).EditPolygon(polygon); }
    bool FindPolygonValue(const LayerValues &values, uint32_t layer, uint32_t polygon, uint32_t point,
                          float *out) const;
    void CheckPolygon(uint32_t layer, uint32_t polygon) const;
    void UpdateLayerRoles();

    // What an edit changed in what existed when it began.
    struct Undo {
        enum Kind : uint8_t {
            PointValue,   // element: the point
            CornerValue,  // element: the pool slot
            RunMade,      // element: the polygon that got its run of slots
            PoolSize,     // element: the pool's size before the edit wrote to it
        } kind;
        bool hadValue;
        uint32_t map, layer;
        size_t element;
        size_t firstValue;  // into undoValues_
    };
    void LogValue(Undo::Kind kind, const ValueColumn &column, uint32_t map, uint32_t layer, size_t element);

    std::vector<Layer> layers_;              // layers are added only while a document is built
    std::vector<uint32_t> layersOfRole_[3];  // by LayerRole
    std::deque<std::string> surfaceNames_;   // deque: names never move
    std::unordered_map<std::string_view, uint32_t> surfaceIndex_;
    std::vector<PolygonTags> tagSets_;
    std::unordered_map<std::string, uint32_t> tagSetIndex_;  // by TagSetKey
    VMapList vmaps_;
    bool editing_ = false;
    uint64_t editNumber_ = 0;             // counts the edits begun
    std::vector<Layer::Mark> editStart_;  // the layers when the edit began
    std::vector<Undo> undo_;
    std::vector<float> undoValues_;
};

// A stable text form of the whole document: every layer, point (positions in
// shortest round-trip form, exact to the bit), polygon and map value, in order.
std::string DescribeDocument(const Document &document);

}  // namespace sim
