// The simulated Modeler document: layers of points and polygons, and the
// vertex maps over them. Elements are addressed by document index; the host
// turns indexes into handles. Changes made inside an edit can be rolled back
// to a checkpoint exactly.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/lwhost.h"
#include "sim/vmap.h"

namespace sim {

using Vec3 = std::array<double, 3>;

enum class LayerRole { None, Foreground, Background };

struct PointRecord {
    Vec3 position;
    uint32_t layer;
};

struct PolygonRecord {
    LWID type;
    uint32_t surface;      // index into the surface names
    uint32_t firstCorner;  // index into the corner list
    uint32_t cornerCount;
    uint32_t layer;
    uint32_t tags;  // index into the tag sets; 0 is the empty set
    bool selected;
    uint8_t flags = 0;  // the file's polygon flag bits, kept as they came
};

// Polygon tags other than the surface (part, smoothing group, colour, ...).
using PolygonTags = std::vector<std::pair<LWID, std::string>>;

class Document {
public:
    Document();

    // ---- Building -----------------------------------------------------------
    uint32_t AddLayer(LayerRole role, int number = -1);  // number defaults to index + 1
    uint32_t AddPoint(uint32_t layer, const Vec3 &position);
    uint32_t AddPolygon(uint32_t layer, const std::vector<uint32_t> &points,
                        const std::string &surface = "Default", LWID type = LWPOLTYPE_FACE,
                        bool selected = false);
    void SetSelected(uint32_t polygon, bool selected) { polygons_[polygon].selected = selected; }
    void SetRole(uint32_t layer, LayerRole role) { layers_[layer].role = role; }
    void SetTags(uint32_t polygon, const PolygonTags &tags);
    // Finds or creates the map; a map's (type, name) is unique.
    uint32_t AddVMap(LWID type, const std::string &name, int dim);
    void SetPointValue(uint32_t map, uint32_t point, const std::vector<float> &values);
    void SetPolygonValue(uint32_t map, uint32_t polygon, uint32_t point, const std::vector<float> &values);

    // ---- Reading ------------------------------------------------------------
    struct Layer {
        LayerRole role;
        int number;
        std::vector<uint32_t> points, polygons;  // document indexes, in order
    };
    const std::vector<Layer> &layers() const { return layers_; }
    const std::vector<PointRecord> &points() const { return points_; }
    const std::vector<PolygonRecord> &polygons() const { return polygons_; }
    const uint32_t *Corners(uint32_t polygon) const { return corners_.data() + polygons_[polygon].firstCorner; }
    std::vector<uint32_t> CornerList(uint32_t polygon) const;
    const std::string &SurfaceName(uint32_t polygon) const { return surfaceNames_[polygons_[polygon].surface]; }
    const char *SurfaceCString(uint32_t polygon) const { return SurfaceText(polygons_[polygon].surface); }
    const char *SurfaceText(uint32_t surface) const { return surfaceNames_[surface].c_str(); }
    const PolygonTags &Tags(uint32_t polygon) const { return tagSets_[polygons_[polygon].tags]; }
    const std::deque<VMap> &vmaps() const { return vmaps_; }
    VMap &vmap(uint32_t index) { return vmaps_[index]; }
    // The map of exactly that type and name, or -1.
    int FindVMap(LWID type, const char *name) const;
    // Index of the first layer with that role, or -1.
    int FirstLayer(LayerRole role) const;

    // ---- Edits --------------------------------------------------------------
    struct Mark {
        size_t points, polygons, corners, vmaps, undo;
        std::vector<size_t> layerPoints, layerPolygons;
        std::vector<VMap::Mark> maps;
    };
    Mark Checkpoint() const;
    void Rollback(const Mark &mark);
    // While logging, replaced vertex-map entries are kept so Rollback can restore them.
    void SetUndoLogging(bool on);

    // Copies the template's tags to a polygon made by an edit.
    void InheritTags(uint32_t polygon, uint32_t templatePolygon) {
        polygons_[polygon].tags = polygons_[templatePolygon].tags;
        polygons_[polygon].flags = polygons_[templatePolygon].flags;
    }
    void SetFlags(uint32_t polygon, uint8_t flags) { polygons_[polygon].flags = flags; }
    void SetSurface(uint32_t polygon, const std::string &surface) { polygons_[polygon].surface = InternSurface(surface.c_str()); }
    uint32_t InternSurface(const char *name);
    // Appends a polygon whose layer and corners the caller has checked.
    uint32_t AppendPolygon(uint32_t layer, const uint32_t *points, uint32_t count, uint32_t surface, LWID type);
    // Writes through the undo log (used by edits).
    void WritePointValue(uint32_t map, uint32_t point, const float *values);
    void WritePolygonValue(uint32_t map, uint32_t polygon, uint32_t point, const float *values);

private:
    std::vector<Layer> layers_;
    std::vector<PointRecord> points_;
    std::vector<PolygonRecord> polygons_;
    std::vector<uint32_t> corners_;
    std::deque<std::string> surfaceNames_;  // deque: c_str() pointers stay valid
    std::unordered_map<std::string, uint32_t> surfaceIndex_;
    std::vector<PolygonTags> tagSets_;
    std::deque<VMap> vmaps_;
    std::vector<VMapUndo> undo_;
    bool logging_ = false;
};

// A stable text form of the whole document: every layer, point (positions in
// shortest round-trip form, exact to the bit), polygon and map value, in document order.
std::string DescribeDocument(const Document &document);

}  // namespace sim
