// Layers of the document as glTF 2.0: for each layer a node (named as the
// layer, a child of its parent layer's, translated to its pivot) and a mesh,
// and a child node and mesh per part (PART tag) of its polygons, named as
// the part; in each mesh one primitive per (surface, kind) in order of first
// use, each with its own vertices (one per point, split only where the
// point's UV, colour or normal differs between its polygons); then the
// buffer and JSON put together as .glb or .gltf; positions, normals and
// winding turned into glTF's frame (gltf_frame.h).
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "formats/gltf/gltf_base64.h"
#include "formats/gltf/gltf_format.h"
#include "formats/gltf/gltf_frame.h"
#include "formats/gltf/gltf_instances.h"
#include "formats/gltf/gltf_materials.h"
#include "formats/polygon_tags.h"
#include "formats/vertex_normals.h"
#include "sim/document/geometry.h"
#include "sim/document/triangulation.h"

namespace tool {

namespace {

using Json = nlohmann::ordered_json;

constexpr int kPoints = 0, kLines = 1, kTriangles = 4;
constexpr size_t kPiece = size_t(1) << 20;

// One vertex of a primitive: what tells it from the others at its point.
struct Vertex {
    uint32_t point;
    std::array<float, 3> normal;
    std::array<float, 2> uv;
    std::array<float, 4> colour;
    bool operator==(const Vertex &o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};
static_assert(sizeof(Vertex) == 4 * 10, "Vertex has no padding, so memcmp sees only its values");

struct Primitive {
    uint32_t part;  // 0: none; else the layer's part (MeshBuilder::parts) numbered from 1
    uint32_t surface;
    int mode;
    bool normal, uv, colour;  // whether its vertices have NORMAL, TEXCOORD_0, COLOR_0
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
};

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
    std::array<float, 3> normal;
    std::array<float, 2> uv;
    std::array<float, 4> colour;
};

class MeshBuilder {
public:
    // `instances`, when given, names the copies whose polygons are left out.
    MeshBuilder(const sim::Document &document, uint32_t layer, Losses &losses, const CopyInstances *instances)
        : document_(document), layer_(layer), source_(document.layer(layer)), losses_(losses), instances_(instances),
          maps_(ChooseMaps(document, layer, losses)), pointEntry_(source_.pointCount(), kNone) {}

    std::vector<Primitive> Build();
    // The names of the layer's parts, in order of first use (Primitive::part - 1).
    const std::vector<std::string> &parts() const { return parts_; }

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    // Gathers corners_ for the polygon: each corner's own value, else its point's.
    void Gather(uint32_t polygon);
    bool CornerValue(int map, uint32_t polygon, uint32_t k, float *out) const;
    uint32_t PrimitiveFor(uint32_t polygon, int mode, std::vector<Primitive> &primitives);
    // The polygon's part (0: none), counting the tags glTF has no place for.
    uint32_t PartOf(uint32_t polygon);
    // The vertex of the polygon's corner k in the primitive, made on first
    // use; `normal` is the polygon's flat one, for a corner without its own.
    uint32_t VertexOf(uint32_t primitive, Primitive &into, uint32_t polygon, uint32_t k,
                      const std::array<float, 3> &normal);
    // The corner's normal in glTF's frame at unit length, else `flat`.
    std::array<float, 3> NormalOf(const CornerData &corner, const std::array<float, 3> &flat);

    const sim::Document &document_;
    const uint32_t layer_;
    const sim::Layer &source_;
    Losses &losses_;
    const CopyInstances *instances_;
    const LayerMaps maps_;
    struct KeyHash {
        size_t operator()(const std::pair<uint64_t, uint32_t> &key) const {
            return std::hash<uint64_t>()(key.first * 0x9E3779B97F4A7C15ull ^ key.second);
        }
    };
    // ((surface, mode, normal, uv, colour), part) → index
    std::unordered_map<std::pair<uint64_t, uint32_t>, uint32_t, KeyHash> primitiveOf_;
    // By tag set: its part and the types of the tags left out.
    struct TagSetUse {
        uint32_t part;
        std::vector<LWID> leftOut;
    };
    std::unordered_map<uint32_t, TagSetUse> tagSetUse_;
    std::unordered_map<std::string, uint32_t> partNumber_;
    std::vector<std::string> parts_;
    std::vector<CornerData> corners_;
    // The vertices made at each point, as a chain over all primitives: few
    // per point, so finding a vertex again costs a short walk.
    struct Entry {
        uint32_t primitive, vertex, next;
    };
    std::vector<uint32_t> pointEntry_;  // by point: its first entry, or kNone
    std::vector<Entry> entries_;
    sim::Triangulator triangulator_;
};

bool MeshBuilder::CornerValue(int map, uint32_t polygon, uint32_t k, float *out) const {
    if (map < 0) return false;
    const sim::LayerValues *values = source_.values(uint32_t(map));
    if (!values) return false;
    if (values->corners.count() > 0 && values->corners.HasRun(polygon))
        if (const float *own = document_.CornerValue(uint32_t(map), layer_, polygon, k)) {
            std::memcpy(out, own, sizeof(float) * size_t(document_.vmaps()[uint32_t(map)].dim));
            return true;
        }
    return values->points.Get(source_.corner(polygon, k), out);
}

void MeshBuilder::Gather(uint32_t polygon) {
    const uint32_t count = source_.cornerCount(polygon);
    corners_.resize(count);
    for (uint32_t k = 0; k < count; ++k) {
        CornerData &c = corners_[k];
        c.hasNormal = CornerValue(maps_.normal, polygon, k, c.normal.data());
        c.hasUV = CornerValue(maps_.uv, polygon, k, c.uv.data());
        c.hasColour = CornerValue(maps_.colour, polygon, k, c.colour.data());
    }
}

uint32_t MeshBuilder::VertexOf(uint32_t primitive, Primitive &into, uint32_t polygon, uint32_t k,
                               const std::array<float, 3> &normal) {
    const CornerData &corner = corners_[k];
    Vertex vertex{source_.corner(polygon, k), {0, 0, 0}, {0, 0}, {0, 0, 0, 0}};
    if (into.normal) vertex.normal = NormalOf(corner, normal);
    if (into.uv) {
        if (corner.hasUV) vertex.uv = {corner.uv[0], 1.0f - corner.uv[1]};
        else ++losses_.missingUVs, vertex.uv = {0.0f, 1.0f};
    }
    if (into.colour) {
        vertex.colour = corner.hasColour ? corner.colour : std::array<float, 4>{1, 1, 1, 1};
        if (maps_.colourDim == 3) vertex.colour[3] = 0;
        for (float &c : vertex.colour) {
            const float clamped = std::isnan(c) ? 0.0f : std::min(1.0f, std::max(0.0f, c));
            if (clamped != c) ++losses_.clampedColours;
            c = clamped;
        }
    }
    for (float &c : vertex.normal) c = c == 0.0f ? 0.0f : c;  // -0 and +0 are one vertex
    uint32_t &head = pointEntry_[vertex.point];
    for (uint32_t e = head; e != kNone; e = entries_[e].next)
        if (entries_[e].primitive == primitive && into.vertices[entries_[e].vertex] == vertex)
            return entries_[e].vertex;
    const uint32_t made = uint32_t(into.vertices.size());
    into.vertices.push_back(vertex);
    entries_.push_back({primitive, made, head});
    head = uint32_t(entries_.size() - 1);
    return made;
}

std::array<float, 3> MeshBuilder::NormalOf(const CornerData &corner, const std::array<float, 3> &flat) {
    if (!corner.hasNormal) return ++losses_.missingNormals, flat;
    std::array<float, 3> normal = corner.normal;
    gltf::SwapFrame(normal.data());
    if (!MakeUnit(normal.data())) return ++losses_.pointlessNormals, flat;
    return normal;
}

// Polygons with normals (or UVs, or colours) and polygons without go to
// primitives of their own, so that no vertex gets a value the document does
// not hold, and a client computes the normals the document does not give.
uint32_t MeshBuilder::PrimitiveFor(uint32_t polygon, int mode, std::vector<Primitive> &primitives) {
    const uint32_t surface = source_.polygon(polygon).surface;
    bool normal = false, uv = false, colour = false;
    for (const CornerData &c : corners_) normal |= c.hasNormal, uv |= c.hasUV, colour |= c.hasColour;
    const uint64_t key =
        uint64_t(surface) << 8 | uint64_t(mode) << 3 | uint64_t(normal) << 2 | uint64_t(uv) << 1 | uint64_t(colour);
    const uint32_t part = PartOf(polygon);
    const auto [found, made] = primitiveOf_.try_emplace({key, part}, uint32_t(primitives.size()));
    if (made) primitives.push_back({part, surface, mode, normal, uv, colour, {}, {}});
    return found->second;
}

uint32_t MeshBuilder::PartOf(uint32_t polygon) {
    const uint32_t set = source_.polygon(polygon).tags;
    if (set == 0) return 0;  // no tags
    auto [use, fresh] = tagSetUse_.try_emplace(set, TagSetUse{0, {}});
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
    for (LWID type : use->second.leftOut) ++losses_.tagsLeftOut[type];
    return use->second.part;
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

std::vector<Primitive> MeshBuilder::Build() {
    std::vector<Primitive> primitives;
    for (uint32_t polygon = 0; polygon < source_.polygonCount(); ++polygon) {
        if (instances_ && instances_->LeavesOutPolygon(layer_, polygon)) continue;
        const uint32_t count = source_.cornerCount(polygon);
        if (count == 0) {
            ++losses_.noCorners;
            continue;
        }
        if (source_.type(polygon) != LWPOLTYPE_FACE) ++losses_.otherTypes;
        Gather(polygon);
        const int mode = count == 1 ? kPoints : count == 2 ? kLines : kTriangles;
        const uint32_t index = PrimitiveFor(polygon, mode, primitives);
        Primitive &primitive = primitives[index];
        const std::array<float, 3> normal =
            primitive.normal ? FlatNormal(source_, polygon) : std::array<float, 3>{0, 0, 0};
        if (mode != kTriangles) {
            for (uint32_t k = 0; k < count; ++k)
                primitive.indices.push_back(VertexOf(index, primitive, polygon, k, normal));
            continue;
        }
        const auto &triangles = triangulator_.Triangulate(
            count, [&](uint32_t k) -> const sim::Vec3 & { return source_.position(source_.corner(polygon, k)); });
        // Vertices are made in the polygon's own corner order (the reader
        // makes points in vertex order), indices in glTF's winding.
        for (const auto &triangle : triangles) {
            std::array<uint32_t, 3> vertices;
            for (size_t i = 0; i < 3; ++i) vertices[i] = VertexOf(index, primitive, polygon, triangle[i], normal);
            gltf::ReverseWinding(vertices.begin(), vertices.end());
            primitive.indices.insert(primitive.indices.end(), vertices.begin(), vertices.end());
        }
    }
    for (uint32_t point = 0; point < pointEntry_.size(); ++point)
        if (pointEntry_[point] == kNone && !(instances_ && instances_->LeavesOutPoint(layer_, point)))
            ++losses_.loosePoints;
    return primitives;
}

// The binary buffer and the accessors and views over it.
class BufferWriter {
public:
    explicit BufferWriter(Json &root) : root_(root) {}

    // Appends the floats as an accessor of `components` per element (on a view
    // of `target`, none for 0); its index.
    size_t Floats(const std::vector<float> &values, int components, bool bounds, int target);
    size_t Indices(const std::vector<uint32_t> &indices, size_t vertexCount);
    std::string &bytes() { return bytes_; }

private:
    size_t View(const void *data, size_t size, int target);

    Json &root_;
    std::string bytes_;
};

size_t BufferWriter::View(const void *data, size_t size, int target) {
    while (bytes_.size() % 4) bytes_.push_back('\0');
    Json view;
    view["buffer"] = 0;
    view["byteOffset"] = bytes_.size();
    view["byteLength"] = size;
    if (target != 0) view["target"] = target;
    bytes_.append(static_cast<const char *>(data), size);
    root_["bufferViews"].push_back(view);
    return root_["bufferViews"].size() - 1;
}

const char *TypeOf(int components) {
    switch (components) {
    case 1: return "SCALAR";
    case 2: return "VEC2";
    case 3: return "VEC3";
    default: return "VEC4";
    }
}

size_t BufferWriter::Floats(const std::vector<float> &values, int components, bool bounds, int target) {
    Json accessor;
    accessor["bufferView"] = View(values.data(), values.size() * sizeof(float), target);
    accessor["componentType"] = 5126;
    accessor["count"] = values.size() / size_t(components);
    accessor["type"] = TypeOf(components);
    if (bounds) {
        std::vector<float> low(values.begin(), values.begin() + components), high(low);
        for (size_t i = 0; i < values.size(); ++i) {
            float &l = low[i % size_t(components)], &h = high[i % size_t(components)];
            l = std::min(l, values[i]);
            h = std::max(h, values[i]);
        }
        for (size_t c = 0; c < low.size(); ++c) {
            accessor["min"].push_back(double(low[c]));
            accessor["max"].push_back(double(high[c]));
        }
    }
    root_["accessors"].push_back(accessor);
    return root_["accessors"].size() - 1;
}

size_t BufferWriter::Indices(const std::vector<uint32_t> &indices, size_t vertexCount) {
    Json accessor;
    // 0xFFFF is the restart value of 16-bit indices, never a vertex.
    if (vertexCount < 0xFFFF) {
        std::vector<uint16_t> narrow(indices.begin(), indices.end());
        accessor["bufferView"] = View(narrow.data(), narrow.size() * 2, 34963);
        accessor["componentType"] = 5123;
    } else {
        accessor["bufferView"] = View(indices.data(), indices.size() * 4, 34963);
        accessor["componentType"] = 5125;
    }
    accessor["count"] = indices.size();
    accessor["type"] = "SCALAR";
    root_["accessors"].push_back(accessor);
    return root_["accessors"].size() - 1;
}

// The primitive's accessors; positions are written relative to `origin`
// (the layer's pivot, where its node stands).
Json PrimitiveJson(const sim::Document &document, uint32_t layer, const Primitive &primitive, const LayerMaps &maps,
                   size_t material, const sim::Vec3 &origin, BufferWriter &buffer) {
    const sim::Layer &source = document.layer(layer);
    std::vector<float> positions, normals, uvs, colours;
    for (const Vertex &v : primitive.vertices) {
        sim::Vec3 at = source.position(v.point);
        for (size_t c = 0; c < 3; ++c) at[c] -= origin[c];
        gltf::SwapFrame(at.data());
        for (double c : at) positions.push_back(float(c));
        if (primitive.normal) normals.insert(normals.end(), v.normal.begin(), v.normal.end());
        if (primitive.uv) uvs.insert(uvs.end(), v.uv.begin(), v.uv.end());
        if (primitive.colour) colours.insert(colours.end(), v.colour.begin(), v.colour.begin() + maps.colourDim);
    }
    Json json;
    json["attributes"]["POSITION"] = buffer.Floats(positions, 3, true, 34962);
    if (!normals.empty()) json["attributes"]["NORMAL"] = buffer.Floats(normals, 3, false, 34962);
    if (!uvs.empty()) json["attributes"]["TEXCOORD_0"] = buffer.Floats(uvs, 2, false, 34962);
    if (!colours.empty()) json["attributes"]["COLOR_0"] = buffer.Floats(colours, maps.colourDim, false, 34962);
    json["indices"] = buffer.Indices(primitive.indices, primitive.vertices.size());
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

// Why a layer's positions cannot be written as 32-bit floats; empty when they can.
std::string PositionFault(const sim::Document &document, uint32_t layer) {
    const sim::Layer &source = document.layer(layer);
    for (uint32_t point = 0; point < source.pointCount(); ++point)
        for (double c : source.position(point))
            if (!std::isfinite(c) || std::fabs(c) > double(std::numeric_limits<float>::max()))
                return "point " + std::to_string(point) + " of layer " + std::to_string(source.number) +
                       " has a position glTF cannot hold (" + (std::isfinite(c) ? "beyond" : "not") +
                       " a finite 32-bit float)";
    return {};
}

// Why the UVs a layer's vertices take (its TEXCOORD_0) cannot be written:
// one is not finite, which no reader takes. Empty when they can.
std::string UVFault(const sim::Document &document, uint32_t layer) {
    Losses ignored;
    const int map = ChooseMaps(document, layer, ignored).uv;
    const sim::Layer &source = document.layer(layer);
    const sim::LayerValues *values = map < 0 ? nullptr : source.values(uint32_t(map));
    if (!values) return {};
    const auto finite = [](const float *uv) { return !uv || (std::isfinite(uv[0]) && std::isfinite(uv[1])); };
    const std::string where = " of layer " + std::to_string(source.number) + " has a UV that is not finite";
    for (uint32_t point = 0; values->points.count() > 0 && point < source.pointCount(); ++point)
        if (!finite(values->points.Find(point))) return "point " + std::to_string(point) + where;
    for (uint32_t polygon = 0; values->corners.count() > 0 && polygon < source.polygonCount(); ++polygon)
        for (uint32_t k = 0; values->corners.HasRun(polygon) && k < source.cornerCount(polygon); ++k)
            if (!finite(values->corners.Find(polygon, k))) return "polygon " + std::to_string(polygon) + where;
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

std::string Glb(std::string json, std::string bin) {
    while (json.size() % 4) json.push_back(' ');
    while (bin.size() % 4) bin.push_back('\0');
    std::string out;
    PutLe32(out, 0x46546C67);
    PutLe32(out, 2);
    PutLe32(out, uint32_t(12 + 8 + json.size() + (bin.empty() ? 0 : 8 + bin.size())));
    PutLe32(out, uint32_t(json.size()));
    PutLe32(out, 0x4E4F534A);
    out += json;
    if (!bin.empty()) {
        PutLe32(out, uint32_t(bin.size()));
        PutLe32(out, 0x004E4942);
        out += bin;
    }
    return out;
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
size_t LayerNodes(const sim::Document &document, const FileLayer &layer, const sim::Vec3 &pivot, Json &root,
                  BufferWriter &buffer, MaterialWriter &materials, std::unordered_map<uint32_t, size_t> &materialOf,
                  Losses &losses, const CopyInstances *instances) {
    const uint32_t index = layer.documentLayer;
    Json node;
    node["name"] = layer.name.empty() ? "Layer " + std::to_string(layer.number) : layer.name;
    root["nodes"].push_back(node);
    const size_t at = root["nodes"].size() - 1;
    MeshBuilder builder(document, index, losses, instances);
    const std::vector<Primitive> primitives = builder.Build();
    if (primitives.empty()) return at;
    Losses ignored;
    const LayerMaps maps = ChooseMaps(document, index, ignored);
    for (uint32_t part = 0; part <= builder.parts().size(); ++part) {
        Json mesh;
        if (part > 0) mesh["name"] = builder.parts()[part - 1];
        for (const Primitive &primitive : primitives) {
            if (primitive.part != part) continue;
            const auto [found, made] = materialOf.try_emplace(primitive.surface, 0);
            if (made && !IsUtf8(document.SurfaceName(primitive.surface))) ++losses.notUtf8;
            if (made) found->second = materials.MaterialOf(document.SurfaceName(primitive.surface), root);
            mesh["primitives"].push_back(PrimitiveJson(document, index, primitive, maps, found->second, pivot, buffer));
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
               std::vector<std::string> *warnings, const KeptList &kept) {
    std::vector<FileLayer> named;
    for (uint32_t layer : layers) named.push_back({.number = document.layer(layer).number, .documentLayer = layer});
    return WriteGltfLayers(document, named, container, sink, refusal, warnings, kept);
}

bool WriteGltfLayers(const sim::Document &document, const std::vector<FileLayer> &layers, GltfContainer container,
                     const std::function<bool(std::string_view piece)> &sink, std::string *refusal,
                     std::vector<std::string> *warnings, const KeptList &kept, const CopyInstances *instances) {
    if (instances && instances->transforms.empty()) instances = nullptr;
    for (const FileLayer &layer : layers) {
        std::string fault = PositionFault(document, layer.documentLayer);
        if (fault.empty()) fault = UVFault(document, layer.documentLayer);
        if (!fault.empty()) {
            if (refusal) *refusal = fault;
            return false;
        }
    }
    Json root;
    root["asset"] = {{"version", "2.0"}, {"generator", "Quorvane LE"}};
    root["scene"] = 0;
    root["scenes"] = Json::array({Json::object()});
    BufferWriter buffer(root);
    Losses losses;
    std::unordered_map<uint32_t, size_t> materialOf;  // by surface
    MaterialWriter materials(kept);
    std::vector<sim::Vec3> pivots;
    std::vector<size_t> nodes;
    for (const FileLayer &layer : layers) {
        pivots.push_back(PivotOf(layer, losses));
        nodes.push_back(
            LayerNodes(document, layer, pivots.back(), root, buffer, materials, materialOf, losses, instances));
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
        const size_t shown =
            LayerNodes(document, background, sim::Vec3{0, 0, 0}, root, buffer, materials, materialOf, losses, nullptr);
        gltf::AddInstanceNodes(root, shown, *instances, [&](const std::vector<float> &values, int components) {
            return buffer.Floats(values, components, false, 0);
        });
    }
    std::string &bin = buffer.bytes();
    materials.Finish(root, bin, container == GltfContainer::Glb);
    if (!bin.empty()) {
        Json entry;
        entry["byteLength"] = bin.size();
        if (container == GltfContainer::Embedded)
            entry["uri"] = "data:application/octet-stream;base64," + gltf::EncodeBase64(bin);
        root["buffers"].push_back(entry);
    }
    constexpr auto kReplace = nlohmann::json::error_handler_t::replace;
    std::string json = root.dump(container == GltfContainer::Glb ? -1 : 1, ' ', false, kReplace);
    if (container == GltfContainer::Glb && uint64_t(bin.size()) + json.size() > 0xFFFFFF00u) {
        if (refusal) *refusal = "the result passes 4 GiB, the most a .glb can hold (its sizes have 32 bits)";
        return false;
    }
    const std::string out = container == GltfContainer::Glb ? Glb(std::move(json), std::move(bin)) : json + "\n";
    for (size_t at = 0; at < out.size(); at += kPiece)
        if (!sink(std::string_view(out).substr(at, kPiece))) return false;
    if (warnings) *warnings = Warnings(document, losses);
    return true;
}

}  // namespace tool
