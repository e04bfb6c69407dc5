// Layers of the document as glTF 2.0: for each layer a node (named as the
// layer, a child of its parent layer's, translated to its pivot) and a mesh,
// and a child node and mesh per part (PART tag) of its polygons, named as
// the part; in each mesh one primitive per (surface, kind) in order of first
// use, each with its own vertices (one per point, split only where the
// point's UV, colour or normal differs between its polygons); then the
// JSON put together with the buffer as .glb or .gltf; positions, normals
// and winding turned into glTF's frame (gltf_frame.h). The mesh is held
// once, as the primitives' vertices and indices: the buffer's bytes are
// made from them (and the document's positions) only as they are streamed
// to the sink, after the JSON (gltf_buffer.h). The polygons' corners are
// made ready in blocks on several threads (their values, triangles and flat
// normals) and welded into vertices in polygon order on one; the buffer is
// made in pieces on several threads (gltf_buffer.h): the bytes are the same
// whatever the thread count.
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "formats/gltf/gltf_base64.h"
#include "formats/gltf/gltf_block_vertices.h"
#include "formats/gltf/gltf_buffer.h"
#include "formats/gltf/gltf_format.h"
#include "formats/gltf/gltf_frame.h"
#include "formats/gltf/gltf_instances.h"
#include "formats/gltf/gltf_materials.h"
#include "formats/gltf/gltf_vertex_store.h"
#include "formats/ordered_blocks.h"
#include "formats/polygon_tags.h"
#include "formats/vertex_normals.h"
#include "sim/document/geometry.h"
#include "sim/document/triangulation.h"

namespace tool {

namespace {

using Json = nlohmann::ordered_json;

constexpr int kPoints = 0, kLines = 1, kTriangles = 4;
constexpr size_t kPiece = size_t(1) << 20;
// The polygons a worker makes ready at a time.
constexpr uint32_t kPolygonsPerBlock = 4096;

// The most floats a vertex holds beside its position: a normal, a UV and a colour.
constexpr size_t kMostValues = 3 + 2 + 4;

// The maps a layer's vertices take their values from; -1 for none.
struct LayerMaps {
    int normal = -1, uv = -1, colour = -1;
    int colourDim = 0;
};

struct Losses {
    uint64_t otherTypes = 0, noCorners = 0, loosePoints = 0, missingUVs = 0, clampedColours = 0, notUtf8 = 0;
    uint64_t missingNormals = 0, pointlessNormals = 0;  // corners given their polygon's flat normal instead
    std::map<uint32_t, uint64_t> mapsLeftOut;  // by map: in how many layers
    std::map<LWID, uint64_t> tagsLeftOut;      // by type: on how many polygons
    uint64_t pivotsNotFinite = 0;

    // Adds the counts a block of polygons makes (MeshBuilder::Prepare).
    void AddPolygonCounts(const Losses &block) {
        otherTypes += block.otherTypes, noCorners += block.noCorners, missingUVs += block.missingUVs;
        clampedColours += block.clampedColours, missingNormals += block.missingNormals;
        pointlessNormals += block.pointlessNormals;
    }
};

std::string TypeName(LWID type) { return {char(type >> 24), char(type >> 16), char(type >> 8), char(type)}; }

bool HasValues(const sim::Document &document, uint32_t map, uint32_t layer) {
    return document.PointValueCount(map, layer) > 0 || document.CornerValueCount(map, layer) > 0;
}

LayerMaps ChooseMaps(const sim::Document &document, uint32_t layer, Losses &losses) {
    LayerMaps chosen;
    const sim::VMapList &maps = document.vmaps();
    for (uint32_t map = 0; map < maps.size(); ++map) {
        if (!HasValues(document, map, layer)) continue;
        const sim::VMapInfo &info = maps[map];
        if (chosen.normal < 0 && info.type == kNormalMapType && info.dim == 3) chosen.normal = int(map);
        else if (chosen.uv < 0 && info.type == LWVMAP_TXUV && info.dim == 2) chosen.uv = int(map);
        else if (chosen.colour < 0 &&
                 ((info.type == LWVMAP_RGB && info.dim == 3) || (info.type == LWVMAP_RGBA && info.dim == 4)))
            chosen.colour = int(map), chosen.colourDim = info.dim;
        else ++losses.mapsLeftOut[map];
    }
    return chosen;
}

// The values one corner takes from the layer's chosen maps.
struct CornerData {
    bool hasNormal, hasUV, hasColour;
    bool own;  // some value is the polygon's own at the corner, not its point's
    std::array<float, 3> normal;
    std::array<float, 2> uv;
    std::array<float, 4> colour;
};

// The corner's normal in glTF's frame at unit length, else `flat` (telling `isFlat`).
std::array<float, 3> NormalOf(const CornerData &corner, const std::array<float, 3> &flat, bool &isFlat,
                              Losses *losses) {
    isFlat = true;
    if (!corner.hasNormal) return losses && ++losses->missingNormals, flat;
    std::array<float, 3> normal = corner.normal;
    gltf::SwapFrame(normal.data());
    if (!MakeUnit(normal.data())) return losses && ++losses->pointlessNormals, flat;
    isFlat = false;
    return normal;
}

// Which floats a primitive's vertices hold: a normal, a UV, a colour of `colourDim`.
struct VertexFloats {
    bool normal, uv, colour;
    int colourDim;
};

// The floats a corner gives a vertex holding `floats` (Primitive::values),
// into `out`, the polygon's flat normal being `normal`; true when they are
// what the corner's point gives (no value of the polygon's own, no flat
// normal), so that PointRows makes them again from the point. What is lost
// is counted in `losses`, when given.
bool CornerFloats(const VertexFloats &floats, const CornerData &corner, const std::array<float, 3> &normal,
                  float *out, Losses *losses) {
    bool fromPoint = !corner.own;
    if (floats.normal) {
        bool isFlat = false;
        const std::array<float, 3> unit = NormalOf(corner, normal, isFlat, losses);
        fromPoint = fromPoint && !isFlat;
        for (float c : unit) *out++ = c == 0.0f ? 0.0f : c;  // -0 and +0 are one vertex
    }
    if (floats.uv) {
        if (corner.hasUV) *out++ = corner.uv[0], *out++ = 1.0f - corner.uv[1];
        else losses && ++losses->missingUVs, *out++ = 0.0f, *out++ = 1.0f;
    }
    if (floats.colour)
        for (int i = 0; i < floats.colourDim; ++i) {
            const float c = corner.hasColour ? corner.colour[size_t(i)] : 1.0f;
            const float clamped = std::isnan(c) ? 0.0f : std::min(1.0f, std::max(0.0f, c));
            if (clamped != c && losses) ++losses->clampedColours;
            *out++ = clamped;
        }
    return fromPoint;
}

// The floats a layer's point gives the vertices at it, as CornerFloats gives
// them for a corner without values of its own: what the primitives do not
// hold, made again when their buffer is streamed (on any thread).
class PointRows {
public:
    PointRows(const sim::LayerValues *normal, const sim::LayerValues *uv, const sim::LayerValues *colour)
        : normal_(normal), uv_(uv), colour_(colour) {}
    void Row(const VertexFloats &floats, uint32_t point, float *out) const {
        CornerData corner{};
        corner.hasNormal = normal_ && normal_->points.Get(point, corner.normal.data());
        corner.hasUV = uv_ && uv_->points.Get(point, corner.uv.data());
        corner.hasColour = colour_ && colour_->points.Get(point, corner.colour.data());
        CornerFloats(floats, corner, {0, 0, 0}, out, nullptr);  // counted when the vertex was made
    }

private:
    const sim::LayerValues *normal_, *uv_, *colour_;
};

struct Primitive {
    Primitive(uint32_t part, uint32_t surface, int mode, bool normal, bool uv, bool colour, uint32_t colourDim,
              std::shared_ptr<const PointRows> pointRows)
        : part(part), surface(surface), mode(mode), normal(normal), uv(uv), colour(colour), colourDim(colourDim),
          pointRows(std::move(pointRows)), values((normal ? 3 : 0) + (uv ? 2 : 0) + (colour ? colourDim : 0)) {}

    uint32_t part;  // 0: none; else the layer's part (MeshBuilder::parts) numbered from 1
    uint32_t surface;
    int mode;
    bool normal, uv, colour;  // whether its vertices have NORMAL, TEXCOORD_0, COLOR_0
    uint32_t colourDim;       // COLOR_0's components (3 or 4) when it has one
    std::shared_ptr<const PointRows> pointRows;  // the rows `values` does not hold
    gltf::PackedNumbers points;  // by vertex: its point
    // By vertex, its floats as written: its normal, then UV, then colour,
    // those it has; not held where they are what its point gives (PointRows).
    gltf::VertexRows values;
    gltf::PackedNumbers indices;

    uint32_t vertexCount() const { return uint32_t(points.size()); }
    VertexFloats floats() const { return {normal, uv, colour, int(colourDim)}; }
    // The vertex's row: held, else made again from its point into `room`.
    const float *Row(uint32_t vertex, uint32_t point, float *room) const {
        if (!values.AsPoint(vertex)) return values.Row(vertex);
        pointRows->Row(floats(), point, room);
        return room;
    }
};

// A block of a layer's polygons made ready on a worker: for each polygon
// written, what its primitive is but for its part, and each vertex it asks
// for, in the order they are welded: a vertex of the block (its point and
// its floats, each distinct one once).
struct PolygonBlock {
    uint32_t first = 0, end = 0;  // the polygons [first, end)
    struct Written {
        uint32_t polygon, surface, tags;  // tags: its tag set
        int mode;
        bool normal, uv, colour;  // whether any of its corners has one
        uint32_t uses;            // its vertices asked for (per triangle, 3)
    };
    std::vector<Written> written;
    std::vector<uint32_t> uses;      // by vertex asked for, in the polygons' order: the block's vertex
    gltf::BlockVertices vertices;    // its floats as Primitive::values holds them, and whether its point gives them
    Losses losses;                   // the block's counts alone
    // The worker's own, kept for the next block.
    std::vector<CornerData> corners;
    sim::Triangulator triangulator;
    std::vector<uint32_t> made;  // the welder's: by vertex of the block, its vertex in its primitive
};

class MeshBuilder {
public:
    // `instances`, when given, names the copies whose polygons are left out.
    MeshBuilder(const sim::Document &document, uint32_t layer, Losses &losses, const CopyInstances *instances)
        : document_(document), layer_(layer), source_(document.layer(layer)), losses_(losses), instances_(instances),
          maps_(ChooseMaps(document, layer, losses)), normalValues_(MapValues(maps_.normal)),
          uvValues_(MapValues(maps_.uv)), colourValues_(MapValues(maps_.colour)),
          pointRows_(std::make_shared<PointRows>(normalValues_, uvValues_, colourValues_)),
          pointSlot_(source_.pointCount(), Slot{kNone, kNone}) {}

    // The layer's primitives, its polygons made ready on up to `threads` threads.
    std::vector<Primitive> Build(unsigned threads);
    // The names of the layer's parts, in order of first use (Primitive::part - 1).
    const std::vector<std::string> &parts() const { return parts_; }

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    // Makes the block's polygons ready (PolygonBlock); reads the document alone, on any thread.
    void Prepare(PolygonBlock &block) const;
    // Gathers `corners` for the polygon: each corner's own value, else its point's.
    void Gather(uint32_t polygon, std::vector<CornerData> &corners) const;
    // A corner's value of the map (its own, telling `own`, else its point's); false for none.
    bool CornerValue(int map, const sim::LayerValues *values, uint32_t polygon, uint32_t k, float *out,
                     bool &own) const;
    const sim::LayerValues *MapValues(int map) const { return map < 0 ? nullptr : source_.values(uint32_t(map)); }
    // Welds the block's vertices into the primitives, in order; one block at a time, in polygon order.
    void Weld(PolygonBlock &block, std::vector<Primitive> &primitives);
    uint32_t PrimitiveFor(const PolygonBlock::Written &polygon, std::vector<Primitive> &primitives);
    // The part (0: none) of the polygon of tag set `set`, counting its polygons for CountTagsLeftOut.
    uint32_t PartOf(uint32_t polygon, uint32_t set);
    // Counts the tags glTF has no place for in the losses, once every polygon is welded.
    void CountTagsLeftOut();
    // The vertex at `point` holding `values` in the primitive (`asPoint`:
    // what the point gives, CornerFloats), made on first use.
    uint32_t VertexOf(uint32_t primitive, Primitive &into, uint32_t point, const float *values, bool asPoint);

    const sim::Document &document_;
    const uint32_t layer_;
    const sim::Layer &source_;
    Losses &losses_;
    const CopyInstances *instances_;
    const LayerMaps maps_;
    const sim::LayerValues *const normalValues_, *const uvValues_, *const colourValues_;  // the maps' values; null: none
    const std::shared_ptr<const PointRows> pointRows_;
    struct KeyHash {
        size_t operator()(const std::pair<uint64_t, uint32_t> &key) const {
            return std::hash<uint64_t>()(key.first * 0x9E3779B97F4A7C15ull ^ key.second);
        }
    };
    // ((surface, mode, normal, uv, colour), part) → index
    std::unordered_map<std::pair<uint64_t, uint32_t>, uint32_t, KeyHash> primitiveOf_;
    // The last polygon's: its primitive's key and index (no key is all ones).
    std::pair<std::pair<uint64_t, uint32_t>, uint32_t> lastPrimitive_{{UINT64_MAX, 0}, 0};
    // By tag set: its part and the types of the tags left out.
    struct TagSetUse {
        uint32_t part = 0;
        std::vector<LWID> leftOut;
        uint64_t polygons = 0;  // written with it
    };
    std::unordered_map<uint32_t, TagSetUse> tagSetUse_;
    std::pair<uint32_t, TagSetUse *> lastTagSet_{0, nullptr};  // the last polygon's (set 0: none)
    std::unordered_map<std::string, uint32_t> partNumber_;
    std::vector<std::string> parts_;
    // The vertices made at each point: few, so finding one again costs a
    // short walk. Most points have one vertex, held in the point's own
    // slot; a point with more has its slot name the head of a chain of
    // entries (kChained), which holds every vertex made at it.
    struct Slot {
        uint32_t primitive, vertex;  // primitive kNone: none made; kChained: `vertex` is an entry
    };
    struct Entry {
        Slot made;
        uint32_t next;  // kNone at the chain's end
    };
    static constexpr uint32_t kChained = UINT32_MAX - 1;
    // The vertex of `primitive` at the slot's point holding `values`, or kNone.
    uint32_t Find(const Slot &slot, uint32_t primitive, const Primitive &into, uint32_t point, const float *values,
                  bool asPoint) const;
    // Adds the vertex to the point's slot.
    void Record(Slot &slot, uint32_t primitive, uint32_t vertex);
    std::vector<Slot> pointSlot_;  // by point
    std::deque<Entry> entries_;
};

bool MeshBuilder::CornerValue(int map, const sim::LayerValues *values, uint32_t polygon, uint32_t k, float *out,
                              bool &own) const {
    if (!values) return false;
    if (values->corners.count() > 0 && values->corners.HasRun(polygon))
        if (const float *value = document_.CornerValue(uint32_t(map), layer_, polygon, k)) {
            std::memcpy(out, value, sizeof(float) * size_t(document_.vmaps()[uint32_t(map)].dim));
            return own = true;
        }
    return values->points.Get(source_.corner(polygon, k), out);
}

void MeshBuilder::Gather(uint32_t polygon, std::vector<CornerData> &corners) const {
    const uint32_t count = source_.cornerCount(polygon);
    corners.resize(count);
    for (uint32_t k = 0; k < count; ++k) {
        CornerData &c = corners[k];
        c.own = false;
        c.hasNormal = CornerValue(maps_.normal, normalValues_, polygon, k, c.normal.data(), c.own);
        c.hasUV = CornerValue(maps_.uv, uvValues_, polygon, k, c.uv.data(), c.own);
        c.hasColour = CornerValue(maps_.colour, colourValues_, polygon, k, c.colour.data(), c.own);
    }
}

uint32_t MeshBuilder::VertexOf(uint32_t primitive, Primitive &into, uint32_t point, const float *values,
                               bool asPoint) {
    Slot &slot = pointSlot_[point];
    if (const uint32_t found = Find(slot, primitive, into, point, values, asPoint); found != kNone) return found;
    const uint32_t made = into.vertexCount();
    into.points.Append(point);
    into.values.Append(values, asPoint);
    Record(slot, primitive, made);
    return made;
}

uint32_t MeshBuilder::Find(const Slot &slot, uint32_t primitive, const Primitive &into, uint32_t point,
                           const float *values, bool asPoint) const {
    // Compared bit for bit: a vertex per distinct value, as written. Two
    // vertices a point gives in one primitive are the same vertex.
    std::array<float, kMostValues> room;
    const auto same = [&](const Slot &made) {
        const size_t width = into.values.width();
        if (made.primitive != primitive) return false;
        if (width == 0 || (asPoint && into.values.AsPoint(made.vertex))) return true;
        const float *row = into.Row(made.vertex, point, room.data());
        for (size_t i = 0; i < width; ++i) {
            uint32_t a, b;
            std::memcpy(&a, &row[i], sizeof a), std::memcpy(&b, &values[i], sizeof b);
            if (a != b) return false;
        }
        return true;
    };
    if (slot.primitive != kChained) return same(slot) ? slot.vertex : kNone;
    for (uint32_t e = slot.vertex; e != kNone; e = entries_[e].next)
        if (same(entries_[e].made)) return entries_[e].made.vertex;
    return kNone;
}

void MeshBuilder::Record(Slot &slot, uint32_t primitive, uint32_t vertex) {
    if (slot.primitive == kNone) return (void)(slot = {primitive, vertex});
    if (slot.primitive != kChained) {
        entries_.push_back({slot, kNone});
        slot = {kChained, uint32_t(entries_.size() - 1)};
    }
    entries_.push_back({{primitive, vertex}, slot.vertex});
    slot.vertex = uint32_t(entries_.size() - 1);
}

// The key of the polygon's primitive but for its part: its surface, mode and attributes.
uint64_t KeyOf(const PolygonBlock::Written &polygon) {
    return uint64_t(polygon.surface) << 8 | uint64_t(polygon.mode) << 3 | uint64_t(polygon.normal) << 2 |
           uint64_t(polygon.uv) << 1 | uint64_t(polygon.colour);
}

// Polygons with normals (or UVs, or colours) and polygons without go to
// primitives of their own, so that no vertex gets a value the document does
// not hold, and a client computes the normals the document does not give.

uint32_t MeshBuilder::PrimitiveFor(const PolygonBlock::Written &polygon, std::vector<Primitive> &primitives) {
    const auto [surface, mode, normal, uv, colour] =
        std::tuple{polygon.surface, polygon.mode, polygon.normal, polygon.uv, polygon.colour};
    const uint64_t key = KeyOf(polygon);
    const uint32_t part = PartOf(polygon.polygon, polygon.tags);
    if (lastPrimitive_.first == std::pair{key, part}) return lastPrimitive_.second;  // neighbours mostly share one
    const auto [found, made] = primitiveOf_.try_emplace({key, part}, uint32_t(primitives.size()));
    if (made) primitives.emplace_back(part, surface, mode, normal, uv, colour, uint32_t(maps_.colourDim), pointRows_);
    lastPrimitive_ = {found->first, found->second};
    return found->second;
}

uint32_t MeshBuilder::PartOf(uint32_t polygon, uint32_t set) {
    if (set == 0) return 0;  // no tags
    if (set == lastTagSet_.first) return ++lastTagSet_.second->polygons, lastTagSet_.second->part;  // neighbours mostly share one
    auto [use, fresh] = tagSetUse_.try_emplace(set);
    if (fresh)
        for (const auto &[type, name] : document_.Tags(layer_, polygon)) {
            if (type != kPartTag || use->second.part != 0) {  // a second part tag is left out too
                use->second.leftOut.push_back(type);
                continue;
            }
            const auto [number, made] = partNumber_.try_emplace(name, uint32_t(parts_.size() + 1));
            if (made) parts_.push_back(name);
            use->second.part = number->second;
        }
    lastTagSet_ = {set, &use->second};
    ++use->second.polygons;
    return use->second.part;
}

void MeshBuilder::CountTagsLeftOut() {
    for (const auto &[set, use] : tagSetUse_)
        for (LWID type : use.leftOut) losses_.tagsLeftOut[type] += use.polygons;
}

std::array<float, 3> FlatNormal(const sim::Layer &layer, uint32_t polygon) {
    const sim::Vec3 sum = sim::NewellSum(layer.cornerCount(polygon), [&](uint32_t k) -> const sim::Vec3 & {
        return layer.position(layer.corner(polygon, k));
    });
    const double length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    // A polygon without area has no normal of its own; any unit one will do.
    if (!(length > 0) || !std::isfinite(length)) return {0.0f, 1.0f, 0.0f};
    std::array<float, 3> normal{float(sum[0] / length), float(sum[1] / length), float(sum[2] / length)};
    gltf::SwapFrame(normal.data());
    return normal;
}

void MeshBuilder::Prepare(PolygonBlock &block) const {
    block.written.clear(), block.uses.clear(), block.vertices.Clear();
    block.losses = Losses{};
    for (uint32_t polygon = block.first; polygon < block.end; ++polygon) {
        if (instances_ && instances_->LeavesOutPolygon(layer_, polygon)) continue;
        const uint32_t count = source_.cornerCount(polygon);
        if (count == 0) {
            ++block.losses.noCorners;
            continue;
        }
        if (source_.type(polygon) != LWPOLTYPE_FACE) ++block.losses.otherTypes;
        Gather(polygon, block.corners);
        const sim::PolygonRecord &record = source_.polygon(polygon);
        PolygonBlock::Written written{polygon, record.surface, record.tags,
                                      count == 1 ? kPoints : count == 2 ? kLines : kTriangles, false, false, false, 0};
        for (const CornerData &c : block.corners)
            written.normal |= c.hasNormal, written.uv |= c.hasUV, written.colour |= c.hasColour;
        const std::array<float, 3> normal =
            written.normal ? FlatNormal(source_, polygon) : std::array<float, 3>{0, 0, 0};
        const uint32_t width =
            (written.normal ? 3 : 0) + (written.uv ? 2 : 0) + (written.colour ? uint32_t(maps_.colourDim) : 0);
        const gltf::VertexKind kind{KeyOf(written), written.tags};
        const size_t before = block.uses.size();
        const auto ask = [&](uint32_t k) {
            std::array<float, kMostValues> values;
            const VertexFloats floats{written.normal, written.uv, written.colour, maps_.colourDim};
            const bool asPoint = CornerFloats(floats, block.corners[k], normal, values.data(), &block.losses);
            block.uses.push_back(
                block.vertices.VertexOf(source_.corner(polygon, k), kind, values.data(), width, asPoint));
        };
        if (written.mode != kTriangles) {
            for (uint32_t k = 0; k < count; ++k) ask(k);
        } else {
            const auto &triangles = block.triangulator.Triangulate(
                count, [&](uint32_t k) -> const sim::Vec3 & { return source_.position(source_.corner(polygon, k)); });
            // Vertices are made in the polygon's own corner order (the reader
            // makes points in vertex order), indices in glTF's winding (Weld).
            for (const auto &triangle : triangles)
                for (uint32_t k : triangle) ask(k);
        }
        written.uses = uint32_t(block.uses.size() - before);
        block.written.push_back(written);
    }
}

void MeshBuilder::Weld(PolygonBlock &block, std::vector<Primitive> &primitives) {
    losses_.AddPolygonCounts(block.losses);
    const gltf::BlockVertices &blockVertices = block.vertices;
    block.made.assign(blockVertices.count(), kNone);
    const uint32_t *use = block.uses.data();
    for (const PolygonBlock::Written &written : block.written) {
        const uint32_t index = PrimitiveFor(written, primitives);
        Primitive &primitive = primitives[index];
        // Each of the block's vertices is welded at its first use, in the order it was asked for.
        const auto vertex = [&] {
            uint32_t &made = block.made[*use];
            if (made == kNone)
                made = VertexOf(index, primitive, blockVertices.point(*use), blockVertices.values(*use),
                                blockVertices.asPoint(*use));
            ++use;
            return made;
        };
        if (written.mode != kTriangles) {
            for (uint32_t k = 0; k < written.uses; ++k) primitive.indices.Append(vertex());
            continue;
        }
        for (uint32_t k = 0; k < written.uses; k += 3) {
            const uint32_t a = vertex(), b = vertex(), c = vertex();
            // glTF's winding: the first corner kept, the others the other way round (gltf::ReverseWinding).
            primitive.indices.Append(a), primitive.indices.Append(c), primitive.indices.Append(b);
        }
    }
}

std::vector<Primitive> MeshBuilder::Build(unsigned threads) {
    std::vector<Primitive> primitives;
    const uint32_t polygons = source_.polygonCount();
    uint32_t next = 0;
    const auto prepare = [&](PolygonBlock &block) {
        if (next == polygons) return false;
        block.first = next;
        block.end = next = polygons - next > kPolygonsPerBlock ? next + kPolygonsPerBlock : polygons;
        return true;
    };
    const auto work = [this](PolygonBlock &block, BlockTurn &) { Prepare(block); };
    const auto weld = [&](PolygonBlock &block) { return Weld(block, primitives), true; };
    RunOrderedBlocks<PolygonBlock>(polygons > kPolygonsPerBlock ? threads : 1, prepare, work, weld);
    CountTagsLeftOut();
    for (uint32_t point = 0; point < pointSlot_.size(); ++point)
        if (pointSlot_[point].primitive == kNone && !(instances_ && instances_->LeavesOutPoint(layer_, point)))
            ++losses_.loosePoints;
    return primitives;
}

const char *TypeOf(uint32_t components) {
    switch (components) {
    case 1: return "SCALAR";
    case 2: return "VEC2";
    case 3: return "VEC3";
    default: return "VEC4";
    }
}

size_t AddAccessor(Json accessor, Json &root) {
    root["accessors"].push_back(std::move(accessor));
    return root["accessors"].size() - 1;
}

// An accessor of `count` elements of `components` floats over the view;
// with POSITION's min and max when `bounds` are given. Its index.
size_t FloatAccessor(size_t view, uint64_t count, uint32_t components, const std::array<float, 6> *bounds,
                     Json &root) {
    Json accessor;
    accessor["bufferView"] = view;
    accessor["componentType"] = 5126;
    accessor["count"] = count;
    accessor["type"] = TypeOf(components);
    for (size_t c = 0; bounds && c < 3; ++c) {
        accessor["min"].push_back(double((*bounds)[c]));
        accessor["max"].push_back(double((*bounds)[3 + c]));
    }
    return AddAccessor(std::move(accessor), root);
}

// The point's position as written: relative to `origin` (the layer's
// pivot, where its node stands), in glTF's frame, as 32-bit floats.
std::array<float, 3> PositionOf(const sim::Layer &layer, uint32_t point, const sim::Vec3 &origin) {
    sim::Vec3 at = layer.position(point);
    for (size_t c = 0; c < 3; ++c) at[c] -= origin[c];
    gltf::SwapFrame(at.data());
    return {float(at[0]), float(at[1]), float(at[2])};
}

// The buffer asks for the numbers packed from where a reader may start.
static_assert(gltf::BufferLayout::kElementsPerFill % gltf::PackedNumbers::kReadFrom == 0);

// Bounds, per component: low x, y, z, then high x, y, z.
using Bounds = std::array<float, 6>;

// The bounds grown by `at` (each bound kept where `at` only equals it).
void Extend(Bounds &bounds, const float *at) {
    for (size_t c = 0; c < 3; ++c) bounds[c] = std::min(bounds[c], at[c]), bounds[3 + c] = std::max(bounds[3 + c], at[c]);
}

// The bounds of the primitive's vertices [first, first + count) (count > 0, first a multiple of kReadFrom).
Bounds RangeBounds(const sim::Layer &layer, const Primitive &primitive, const sim::Vec3 &origin, uint64_t first,
                   uint64_t count) {
    gltf::PackedNumbers::Reader points(primitive.points, first);
    const std::array<float, 3> start = PositionOf(layer, points.Next(), origin);
    Bounds bounds{start[0], start[1], start[2], start[0], start[1], start[2]};
    for (uint64_t v = 1; v < count; ++v) Extend(bounds, PositionOf(layer, points.Next(), origin).data());
    return bounds;
}

// The lowest and highest position of the primitive's vertices, per
// component, on up to `threads` threads: ranges of vertices, joined in order.
Bounds PositionBounds(const sim::Layer &layer, const Primitive &primitive, const sim::Vec3 &origin, unsigned threads) {
    struct Range {
        uint64_t first = 0, count = 0;
        Bounds bounds;
    };
    constexpr uint64_t kPerRange = gltf::BufferLayout::kElementsPerFill;
    const uint64_t vertices = primitive.vertexCount();
    uint64_t next = 0;
    const auto prepare = [&](Range &range) {
        if (next == vertices) return false;
        range.first = next, range.count = std::min(kPerRange, vertices - next), next += range.count;
        return true;
    };
    const auto work = [&](Range &range, BlockTurn &) {
        range.bounds = RangeBounds(layer, primitive, origin, range.first, range.count);
    };
    Bounds bounds;
    const auto join = [&](const Range &range) {
        if (range.first == 0) return bounds = range.bounds, true;
        for (size_t c = 0; c < 3; ++c)
            bounds[c] = std::min(bounds[c], range.bounds[c]), bounds[3 + c] = std::max(bounds[3 + c], range.bounds[3 + c]);
        return true;
    };
    RunOrderedBlocks<Range>(vertices > kPerRange ? threads : 1, prepare, work, join);
    return bounds;
}

size_t PositionAccessor(const sim::Layer &layer, const Primitive &primitive, const sim::Vec3 &origin,
                        gltf::BufferLayout &buffer, Json &root, unsigned threads) {
    const auto fill = [&layer, origin, &primitive](uint64_t first, uint64_t count, char *out) {
        gltf::PackedNumbers::Reader points(primitive.points, first);
        for (uint64_t i = 0; i < count; ++i) {
            const std::array<float, 3> at = PositionOf(layer, points.Next(), origin);
            std::memcpy(out + i * sizeof at, at.data(), sizeof at);
        }
    };
    const size_t view = buffer.View(primitive.vertexCount(), 3 * sizeof(float), 34962, fill);
    const Bounds bounds = PositionBounds(layer, primitive, origin, threads);
    return FloatAccessor(view, primitive.vertexCount(), 3, &bounds, root);
}

// The accessor of `components` of each vertex's values, from the `offset`th on.
size_t ValueAccessor(const Primitive &primitive, uint32_t offset, uint32_t components, gltf::BufferLayout &buffer,
                     Json &root) {
    const auto fill = [&primitive, offset, components](uint64_t first, uint64_t count, char *out) {
        const size_t size = components * sizeof(float);
        gltf::PackedNumbers::Reader points(primitive.points, first);
        std::array<float, kMostValues> room;
        for (uint64_t i = 0; i < count; ++i) {
            const float *row = primitive.Row(uint32_t(first + i), points.Next(), room.data());
            std::memcpy(out + i * size, row + offset, size);
        }
    };
    const size_t view = buffer.View(primitive.vertexCount(), components * sizeof(float), 34962, fill);
    return FloatAccessor(view, primitive.vertexCount(), components, nullptr, root);
}

size_t IndexAccessor(const Primitive &primitive, gltf::BufferLayout &buffer, Json &root) {
    // 0xFFFF is the restart value of 16-bit indices, never a vertex.
    const bool narrow = primitive.vertexCount() < 0xFFFF;
    const auto fill = [narrow, &primitive](uint64_t first, uint64_t count, char *out) {
        gltf::PackedNumbers::Reader indices(primitive.indices, first);
        for (uint64_t i = 0; i < count; ++i) {
            const uint32_t index = indices.Next();
            if (narrow) {
                const uint16_t short_ = uint16_t(index);
                std::memcpy(out + i * sizeof short_, &short_, sizeof short_);
            } else {
                std::memcpy(out + i * sizeof index, &index, sizeof index);
            }
        }
    };
    const uint64_t count = primitive.indices.size();
    Json accessor;
    accessor["bufferView"] = buffer.View(count, narrow ? 2 : 4, 34963, fill);
    accessor["componentType"] = narrow ? 5123 : 5125;
    accessor["count"] = count;
    accessor["type"] = "SCALAR";
    return AddAccessor(std::move(accessor), root);
}

// The primitive's accessors; positions are written relative to `origin`
// (the layer's pivot, where its node stands). The buffer's views read the
// primitive when streamed: it must stay as it is until then.
Json PrimitiveJson(const sim::Layer &source, const Primitive &primitive, size_t material, const sim::Vec3 &origin,
                   gltf::BufferLayout &buffer, Json &root, unsigned threads) {
    Json json;
    json["attributes"]["POSITION"] = PositionAccessor(source, primitive, origin, buffer, root, threads);
    uint32_t offset = 0;
    const auto values = [&](const char *attribute, uint32_t components) {
        json["attributes"][attribute] = ValueAccessor(primitive, offset, components, buffer, root);
        offset += components;
    };
    if (primitive.normal) values("NORMAL", 3);
    if (primitive.uv) values("TEXCOORD_0", 2);
    if (primitive.colour) values("COLOR_0", primitive.colourDim);
    json["indices"] = IndexAccessor(primitive, buffer, root);
    json["material"] = material;
    json["mode"] = primitive.mode;
    return json;
}

std::vector<std::string> Warnings(const sim::Document &document, const Losses &losses) {
    std::vector<std::string> warnings;
    std::string uvMaps, otherMaps;
    size_t uvCount = 0, otherCount = 0;
    for (const auto &[map, layers] : losses.mapsLeftOut) {
        const sim::VMapInfo &info = document.vmaps()[map];
        const bool uv = info.type == LWVMAP_TXUV;
        std::string &names = uv ? uvMaps : otherMaps;
        names += (names.empty() ? "" : ", ") + TypeName(info.type) + " \"" + info.name + "\"";
        ++(uv ? uvCount : otherCount);
    }
    if (uvCount)
        warnings.push_back("UV maps beyond the first, left out (glTF output holds TEXCOORD_0 only): " +
                           std::to_string(uvCount) + " (" + uvMaps + ")");
    if (otherCount)
        warnings.push_back("vertex maps glTF has no place for, left out: " + std::to_string(otherCount) + " (" +
                           otherMaps + ")");
    if (losses.otherTypes)
        warnings.push_back("polygons of types glTF cannot hold, written as plain triangles, lines or points: " +
                           std::to_string(losses.otherTypes));
    if (losses.noCorners)
        warnings.push_back("polygons without corners, left out (glTF has no element for them): " +
                           std::to_string(losses.noCorners));
    if (losses.loosePoints)
        warnings.push_back("points on no polygon, left out (glTF keeps vertices of primitives only): " +
                           std::to_string(losses.loosePoints));
    if (losses.missingUVs)
        warnings.push_back("corners without a UV where others have one, given UV (0, 0): " +
                           std::to_string(losses.missingUVs));
    if (!losses.tagsLeftOut.empty()) {
        uint64_t total = 0;
        std::string types;
        for (const auto &[type, count] : losses.tagsLeftOut)
            total += count, types += (types.empty() ? "" : ", ") + TypeName(type) + " " + std::to_string(count);
        warnings.push_back("polygon tags glTF has no place for, left out: " + std::to_string(total) + " (" + types +
                           "; glTF holds each polygon's part, as a node named for it)");
    }
    if (losses.pivotsNotFinite)
        warnings.push_back("layer pivots that are not finite, left out (their nodes stand at the origin): " +
                           std::to_string(losses.pivotsNotFinite));
    if (losses.notUtf8)
        warnings.push_back("surface names that are not UTF-8, written with U+FFFD for the bytes that are not: " +
                           std::to_string(losses.notUtf8));
    if (losses.missingNormals)
        warnings.push_back(
            "corners without a normal in polygons whose other corners have one, given their "
            "polygon's flat normal: " +
            std::to_string(losses.missingNormals));
    if (losses.pointlessNormals)
        warnings.push_back("normals of no direction (zero or not finite), written as their polygon's flat normal: " +
                           std::to_string(losses.pointlessNormals));
    if (losses.clampedColours)
        warnings.push_back("colour values outside 0 to 1, clamped (glTF colours lie in it): " +
                           std::to_string(losses.clampedColours));
    return warnings;
}

// The first of elements [0, count) that `faulty(element)` finds at fault,
// or `count` when none is; looked through in ranges on up to `threads` threads.
template <typename Faulty>
uint32_t FirstFaulty(uint32_t count, unsigned threads, const Faulty &faulty) {
    constexpr uint32_t kPerRange = 64 * 1024;
    struct Range {
        uint32_t first = 0, end = 0, found = 0;
    };
    uint32_t next = 0, first = count;
    const auto prepare = [&](Range &range) {
        if (next == count) return false;
        range.first = next, range.end = next = count - next > kPerRange ? next + kPerRange : count;
        return true;
    };
    const auto work = [&faulty](Range &range, BlockTurn &) {
        for (range.found = range.first; range.found < range.end && !faulty(range.found);) ++range.found;
    };
    const auto take = [&first](const Range &range) {
        if (range.found == range.end) return true;
        return first = range.found, false;  // the first in order: the ranges after it need not be looked through
    };
    RunOrderedBlocks<Range>(count > kPerRange ? threads : 1, prepare, work, take);
    return first;
}

bool OutsideFloat(double c) { return !std::isfinite(c) || std::fabs(c) > double(std::numeric_limits<float>::max()); }

// Why a layer's positions cannot be written as 32-bit floats; empty when they can.
std::string PositionFault(const sim::Document &document, uint32_t layer, unsigned threads) {
    const sim::Layer &source = document.layer(layer);
    const auto outside = [&source](uint32_t point) {
        const sim::Vec3 &at = source.position(point);
        return OutsideFloat(at[0]) || OutsideFloat(at[1]) || OutsideFloat(at[2]);
    };
    const uint32_t point = FirstFaulty(source.pointCount(), threads, outside);
    if (point == source.pointCount()) return {};
    for (double c : source.position(point))
        if (OutsideFloat(c))
            return "point " + std::to_string(point) + " of layer " + std::to_string(source.number) +
                   " has a position glTF cannot hold (" + (std::isfinite(c) ? "beyond" : "not") +
                   " a finite 32-bit float)";
    return {};
}

// Why the UVs a layer's vertices take (its TEXCOORD_0) cannot be written:
// one is not finite, which no reader takes. Empty when they can.
std::string UVFault(const sim::Document &document, uint32_t layer, unsigned threads) {
    Losses ignored;
    const int map = ChooseMaps(document, layer, ignored).uv;
    const sim::Layer &source = document.layer(layer);
    const sim::LayerValues *values = map < 0 ? nullptr : source.values(uint32_t(map));
    if (!values) return {};
    const auto finite = [](const float *uv) { return !uv || (std::isfinite(uv[0]) && std::isfinite(uv[1])); };
    const std::string where = " of layer " + std::to_string(source.number) + " has a UV that is not finite";
    if (values->points.count() > 0) {
        const auto faulty = [values, &finite](uint32_t point) { return !finite(values->points.Find(point)); };
        if (const uint32_t point = FirstFaulty(source.pointCount(), threads, faulty); point < source.pointCount())
            return "point " + std::to_string(point) + where;
    }
    if (values->corners.count() > 0) {
        const auto faulty = [values, &source, &finite](uint32_t polygon) {
            for (uint32_t k = 0; values->corners.HasRun(polygon) && k < source.cornerCount(polygon); ++k)
                if (!finite(values->corners.Find(polygon, k))) return true;
            return false;
        };
        if (const uint32_t polygon = FirstFaulty(source.polygonCount(), threads, faulty); polygon < source.polygonCount())
            return "polygon " + std::to_string(polygon) + where;
    }
    return {};
}

bool IsUtf8(const std::string &text) {
    try {
        (void)Json(text).dump();
        return true;
    } catch (const nlohmann::json::type_error &) {
        return false;
    }
}

void PutLe32(std::string &out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(char(value >> (8 * i)));
}

// Bytes passed on to a sink in pieces of kPiece (the last one shorter),
// however they are given.
class PieceSink {
public:
    explicit PieceSink(const std::function<bool(std::string_view piece)> &sink) : sink_(sink) {}
    // False once the sink is.
    bool Put(std::string_view bytes) {
        while (!bytes.empty()) {
            const size_t take = std::min(kPiece - pending_.size(), bytes.size());
            pending_.append(bytes.substr(0, take));
            bytes.remove_prefix(take);
            if (pending_.size() == kPiece && !Pass()) return false;
        }
        return true;
    }
    // Passes on what is left; false when the sink is.
    bool Finish() { return pending_.empty() || Pass(); }

private:
    bool Pass() {
        const bool passed = sink_(pending_);
        pending_.clear();
        return passed;
    }
    const std::function<bool(std::string_view piece)> &sink_;
    std::string pending_;
};

constexpr std::string_view kZeros("\0\0\0", 3);

// The .glb: its header, the JSON chunk (padded with spaces) and, for a
// buffer of any bytes, the BIN chunk (padded with zeros), streamed.
bool StreamGlb(std::string json, const gltf::BufferLayout &buffer, PieceSink &out, unsigned threads) {
    while (json.size() % 4) json.push_back(' ');
    const uint64_t bin = buffer.size(), padding = (4 - bin % 4) % 4;
    std::string header;
    PutLe32(header, 0x46546C67);
    PutLe32(header, 2);
    PutLe32(header, uint32_t(12 + 8 + json.size() + (bin == 0 ? 0 : 8 + bin + padding)));
    PutLe32(header, uint32_t(json.size()));
    PutLe32(header, 0x4E4F534A);
    if (!out.Put(header) || !out.Put(json)) return false;
    if (bin == 0) return true;
    std::string binHeader;
    PutLe32(binHeader, uint32_t(bin + padding));
    PutLe32(binHeader, 0x004E4942);
    return out.Put(binHeader) && buffer.Stream(threads, [&out](std::string_view bytes) { return out.Put(bytes); }) &&
           out.Put(kZeros.substr(0, size_t(padding)));
}

// The buffer's data: URI as the JSON first holds it, before its base64.
constexpr std::string_view kBufferUri = "data:application/octet-stream;base64,";

// The .gltf: the JSON with the buffer's base64, streamed, in its data: URI.
// "buffers" is the JSON's last member, so its URI is the last string that
// opens with kBufferUri.
bool StreamEmbedded(std::string_view json, const gltf::BufferLayout &buffer, PieceSink &out, unsigned threads) {
    const size_t at = buffer.size() == 0 ? json.size() : json.rfind(std::string(kBufferUri) + '"') + kBufferUri.size();
    if (!out.Put(json.substr(0, at))) return false;
    if (buffer.size() > 0 && !buffer.StreamBase64(threads, [&out](std::string_view text) { return out.Put(text); }))
        return false;
    return out.Put(json.substr(at)) && out.Put("\n");
}

// The layer's pivot, where its node stands; the origin when it is not finite.
sim::Vec3 PivotOf(const FileLayer &layer, Losses &losses) {
    for (float c : layer.pivot)
        if (!std::isfinite(c)) return ++losses.pivotsNotFinite, sim::Vec3{0, 0, 0};
    return {layer.pivot[0], layer.pivot[1], layer.pivot[2]};
}

// The index in `layers` of each layer's parent among them, or -1 for a layer
// whose parent is not written or whose line of parents comes back to it
// (glTF's nodes form a tree).
std::vector<int64_t> ParentsOf(const std::vector<FileLayer> &layers) {
    std::unordered_map<int, size_t> byNumber;
    for (size_t i = 0; i < layers.size(); ++i) byNumber.try_emplace(layers[i].number, i);
    const auto parentOf = [&](size_t i) -> int64_t {
        if (!layers[i].parent) return -1;
        const auto found = byNumber.find(*layers[i].parent);
        return found == byNumber.end() ? -1 : int64_t(found->second);
    };
    std::vector<int64_t> parents(layers.size(), -1);
    for (size_t i = 0; i < layers.size(); ++i) {
        int64_t at = parentOf(i);
        for (size_t steps = 0; at >= 0 && size_t(at) != i && steps < layers.size(); ++steps) at = parentOf(size_t(at));
        if (at < 0 || size_t(at) != i) parents[i] = parentOf(i);
    }
    return parents;
}

// The layer's node and, for its polygons in parts, a child node per part; its index in the nodes.
// Its primitives go to `meshes`, where the buffer's views read them until it is streamed.
// The work is spread over up to `threads` threads.
size_t LayerNodes(const sim::Document &document, const FileLayer &layer, const sim::Vec3 &pivot, Json &root,
                  gltf::BufferLayout &buffer, std::deque<std::vector<Primitive>> &meshes, MaterialWriter &materials,
                  std::unordered_map<uint32_t, size_t> &materialOf, Losses &losses, const CopyInstances *instances,
                  unsigned threads) {
    const uint32_t index = layer.documentLayer;
    Json node;
    node["name"] = layer.name.empty() ? "Layer " + std::to_string(layer.number) : layer.name;
    root["nodes"].push_back(node);
    const size_t at = root["nodes"].size() - 1;
    MeshBuilder builder(document, index, losses, instances);
    const std::vector<Primitive> &primitives = meshes.emplace_back(builder.Build(threads));
    if (primitives.empty()) return at;
    for (uint32_t part = 0; part <= builder.parts().size(); ++part) {
        Json mesh;
        if (part > 0) mesh["name"] = builder.parts()[part - 1];
        for (const Primitive &primitive : primitives) {
            if (primitive.part != part) continue;
            const auto [found, made] = materialOf.try_emplace(primitive.surface, 0);
            if (made && !IsUtf8(document.SurfaceName(primitive.surface))) ++losses.notUtf8;
            if (made) found->second = materials.MaterialOf(document.SurfaceName(primitive.surface), root);
            mesh["primitives"].push_back(
                PrimitiveJson(document.layer(index), primitive, found->second, pivot, buffer, root, threads));
        }
        if (!mesh.contains("primitives")) continue;
        root["meshes"].push_back(mesh);
        const size_t meshIndex = root["meshes"].size() - 1;
        if (part == 0) {
            root["nodes"][at]["mesh"] = meshIndex;
            continue;
        }
        root["nodes"].push_back({{"name", mesh["name"]}, {"mesh", meshIndex}});
        root["nodes"][at]["children"].push_back(root["nodes"].size() - 1);
    }
    return at;
}

}  // namespace

bool WriteGltf(const sim::Document &document, const std::vector<uint32_t> &layers, GltfContainer container,
               const std::function<bool(std::string_view piece)> &sink, std::string *refusal,
               std::vector<std::string> *warnings, const KeptList &kept, unsigned threads) {
    std::vector<FileLayer> named;
    for (uint32_t layer : layers) named.push_back({.number = document.layer(layer).number, .documentLayer = layer});
    return WriteGltfLayers(document, named, container, sink, refusal, warnings, kept, nullptr, threads);
}

bool WriteGltfLayers(const sim::Document &document, const std::vector<FileLayer> &layers, GltfContainer container,
                     const std::function<bool(std::string_view piece)> &sink, std::string *refusal,
                     std::vector<std::string> *warnings, const KeptList &kept, const CopyInstances *instances,
                     unsigned threads) {
    if (instances && instances->transforms.empty()) instances = nullptr;
    for (const FileLayer &layer : layers) {
        std::string fault = PositionFault(document, layer.documentLayer, threads);
        if (fault.empty()) fault = UVFault(document, layer.documentLayer, threads);
        if (!fault.empty()) {
            if (refusal) *refusal = fault;
            return false;
        }
    }
    Json root;
    root["asset"] = {{"version", "2.0"}, {"generator", "Quorvane LE"}};
    root["scene"] = 0;
    root["scenes"] = Json::array({Json::object()});
    gltf::BufferLayout buffer(root);
    std::deque<std::vector<Primitive>> meshes;  // by layer: what the buffer's views are made of
    Losses losses;
    std::unordered_map<uint32_t, size_t> materialOf;  // by surface
    MaterialWriter materials(kept);
    std::vector<sim::Vec3> pivots;
    std::vector<size_t> nodes;
    for (const FileLayer &layer : layers) {
        pivots.push_back(PivotOf(layer, losses));
        nodes.push_back(
            LayerNodes(document, layer, pivots.back(), root, buffer, meshes, materials, materialOf, losses, instances,
                       threads));
    }
    // Each node under its parent's, translated from the parent's pivot to its own.
    const std::vector<int64_t> parents = ParentsOf(layers);
    for (size_t i = 0; i < layers.size(); ++i) {
        sim::Vec3 offset = pivots[i];
        if (parents[i] >= 0) {
            for (size_t c = 0; c < 3; ++c) offset[c] -= pivots[size_t(parents[i])][c];
            root["nodes"][nodes[size_t(parents[i])]]["children"].push_back(nodes[i]);
        } else {
            root["scenes"][0]["nodes"].push_back(nodes[i]);
        }
        if (offset == sim::Vec3{0, 0, 0}) continue;
        gltf::SwapFrame(offset.data());
        root["nodes"][nodes[i]]["translation"] = {offset[0], offset[1], offset[2]};
    }
    if (instances) {
        // The background's mesh once, about the document's origin, shown by every instance.
        const FileLayer background{.number = document.layer(instances->background).number,
                                   .documentLayer = instances->background};
        const size_t shown = LayerNodes(document, background, sim::Vec3{0, 0, 0}, root, buffer, meshes, materials,
                                        materialOf, losses, nullptr, threads);
        gltf::AddInstanceNodes(root, shown, *instances, [&](const std::vector<float> &values, int components) {
            // The values held until the buffer streams them, on a view of no target.
            const auto held = std::make_shared<std::vector<float>>(values);
            const uint64_t count = values.size() / uint64_t(components);
            const size_t size = size_t(components) * sizeof(float);
            const size_t view = buffer.View(count, size, 0, [held, size, components](uint64_t first, uint64_t n, char *out) {
                // Rows of `held`, which is in memory: their bytes fit size_t.
                std::memcpy(out, held->data() + first * uint64_t(components), size_t(n) * size);
            });
            return FloatAccessor(view, count, uint32_t(components), nullptr, root);
        });
    }
    materials.Finish(root, buffer, container == GltfContainer::Glb);
    const uint64_t bin = buffer.size();
    if (bin > 0) {
        Json entry;
        entry["byteLength"] = bin;
        if (container == GltfContainer::Embedded) entry["uri"] = kBufferUri;
        root["buffers"].push_back(entry);
    }
    constexpr auto kReplace = nlohmann::json::error_handler_t::replace;
    std::string json = root.dump(container == GltfContainer::Glb ? -1 : 1, ' ', false, kReplace);
    if (container == GltfContainer::Glb && bin + json.size() > 0xFFFFFF00u) {
        if (refusal) *refusal = "the result passes 4 GiB, the most a .glb can hold (its sizes have 32 bits)";
        return false;
    }
    PieceSink out(sink);
    const bool streamed = container == GltfContainer::Glb ? StreamGlb(std::move(json), buffer, out, threads)
                                                          : StreamEmbedded(json, buffer, out, threads);
    if (!streamed || !out.Finish()) return false;
    if (warnings) *warnings = Warnings(document, losses);
    return true;
}

}  // namespace tool
