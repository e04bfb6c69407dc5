// The document of the store host: a foreground layer (1) and a background
// layer (2) in flat arrays that grow as elements are added. Elements of both
// layers share one index space, the background's first: the background's
// points are [0, backgroundPoints), the foreground's come after it, and
// everything added goes to the foreground. Every lookup is O(1), or at most
// a walk of one polygon's corners. Growth that runs out of memory throws
// std::bad_alloc and leaves the document as it was.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "testkit/mesh_arrays.h"
#include "host/lwhost.h"

namespace bench {

constexpr int kForegroundLayer = 1, kBackgroundLayer = 2;

// One vertex map: a value per point, and per-polygon values kept as a chain
// of (point, value) entries per polygon.
struct StoreMap {
    struct Entry {
        uint32_t point;
        uint32_t next;  // 1 + the next entry of the polygon's chain; 0 ends it
    };
    LWID type;
    std::string name;
    int dim;
    std::vector<float> pointValues;       // dim per point
    std::vector<uint8_t> pointHasValue;   // per point
    std::vector<uint32_t> polygonChains;  // per polygon: 1 + its first entry; 0 for none
    std::vector<Entry> entries;
    std::vector<float> entryValues;  // dim per entry
};

class StoreDocument {
public:
    StoreDocument(const MeshArrays &foreground, const MeshArrays &background);

    // ---- Reading ---------------------------------------------------------------
    struct Range {
        uint32_t first, end;
    };
    // The layer's elements when asked; elements added later are not in it.
    Range PointRange(int layer) const;
    Range PolygonRange(int layer) const;
    int PointLayer(uint32_t point) const { return point < backgroundPoints_ ? kBackgroundLayer : kForegroundLayer; }
    int PolygonLayer(uint32_t polygon) const {
        return polygon < backgroundPolygons_ ? kBackgroundLayer : kForegroundLayer;
    }
    uint32_t pointCount() const { return uint32_t(positions_.size() / 3); }
    uint32_t polygonCount() const { return uint32_t(types_.size()); }
    const double *Position(uint32_t point) const { return &positions_[size_t(point) * 3]; }
    const uint32_t *Corners(uint32_t polygon) const { return corners_.data() + cornerStarts_[polygon]; }
    uint32_t CornerCount(uint32_t polygon) const {
        return uint32_t(cornerStarts_[size_t(polygon) + 1] - cornerStarts_[polygon]);
    }
    bool IsCorner(uint32_t polygon, uint32_t point) const;
    bool Selected(uint32_t polygon) const { return selected_[polygon] != 0; }
    LWID Type(uint32_t polygon) const { return types_[polygon]; }
    uint32_t Surface(uint32_t polygon) const { return surfaces_[polygon]; }
    const char *SurfaceName(uint32_t surface) const { return surfaceNames_[surface].c_str(); }
    // The unit normal by Newell's method; false for fewer than three corners or no area.
    bool Normal(uint32_t polygon, double normal[3]) const;

    // ---- Vertex maps -------------------------------------------------------------
    uint32_t mapCount() const { return uint32_t(maps_.size()); }
    const StoreMap &map(uint32_t index) const { return maps_[index]; }
    // The map of exactly that type and name, or -1.
    int FindMap(LWID type, std::string_view name) const;
    // The map, created when missing; -1 when it exists with another dimension.
    int MapForWriting(LWID type, std::string_view name, int dim);
    // The index-th map of the type (0: of every type), or -1.
    int MapOfType(LWID type, int index) const;
    int MapCountOfType(LWID type) const;
    bool PointValue(uint32_t map, uint32_t point, float *out) const;
    bool CornerValue(uint32_t map, uint32_t polygon, uint32_t point, float *out) const;
    void SetPointValue(uint32_t map, uint32_t point, const float *values);
    // False when the map has no room for another per-polygon value.
    bool SetCornerValue(uint32_t map, uint32_t polygon, uint32_t point, const float *values);

    // ---- Adding ------------------------------------------------------------------
    // False when the index space is full.
    bool AddPoint(const double position[3], uint32_t &index);
    bool AddPolygon(LWID type, uint32_t surface, const uint32_t *points, uint32_t count, uint32_t &index);
    uint32_t InternSurface(const char *name);

    // ---- Edits -------------------------------------------------------------------
    // Starts remembering what a change would have to take back: the sizes now,
    // and from now on the values replaced on elements older than this.
    void BeginEdit();
    // Keeps the changes since BeginEdit, or puts the document back as it was then.
    void EndEdit(bool keep);

private:
    struct MapKey {
        LWID type;
        std::string_view name;
        bool operator==(const MapKey &) const = default;
    };
    struct MapKeyHash {
        size_t operator()(const MapKey &key) const {
            return std::hash<std::string_view>()(key.name) ^ (size_t(key.type) * 0x9E3779B97F4A7C15ull);
        }
    };
    // A replaced value of an element older than the edit: a point's value
    // (`element` a point), a per-polygon entry's value (`element` an entry),
    // or a polygon's chain head (`element` a polygon).
    struct Undo {
        enum Kind : uint8_t { PointValue, EntryValue, ChainHead } kind;
        bool had;
        uint32_t map, element, previous;  // previous: the old chain head
        size_t valuesAt;                  // into undoValues_
    };
    struct TransparentHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };

    void AddMesh(const MeshArrays &mesh);
    uint32_t ChainEntry(const StoreMap &map, uint32_t polygon, uint32_t point) const;  // 1 + entry; 0 for none
    void Log(Undo::Kind kind, uint32_t map, uint32_t element, bool had, const float *values, uint32_t previous = 0);
    void Restore(const Undo &undo);
    void Rollback();
    // Drops the elements from these counts on (shrinking only: it cannot fail).
    void Truncate(uint32_t points, uint32_t polygons);

    std::vector<double> positions_;
    std::vector<uint32_t> corners_;
    std::vector<uint64_t> cornerStarts_{0};  // per polygon, plus the end
    std::vector<LWID> types_;
    std::vector<uint32_t> surfaces_;
    std::vector<uint8_t> selected_;
    uint32_t backgroundPoints_ = 0, backgroundPolygons_ = 0;
    std::deque<std::string> surfaceNames_;  // a deque: the names' storage never moves
    std::unordered_map<std::string, uint32_t, TransparentHash, std::equal_to<>> surfaceIndex_;
    std::deque<StoreMap> maps_;  // likewise, for the names the keys view
    std::unordered_map<MapKey, uint32_t, MapKeyHash> mapIndex_;
    std::unordered_map<LWID, std::vector<uint32_t>> mapsOfType_;
    struct Mark {
        uint32_t points, polygons, maps;
        std::vector<size_t> entries;  // per map
    };
    bool editing_ = false;
    Mark mark_{};
    std::vector<Undo> undo_;
    std::vector<float> undoValues_;
};

}  // namespace bench
