/*
 * Turns the bytes of a LightWave object into layers, points, polygons, tags and vertex maps of a
 * document, and keeps chunks it does not interpret as bytes in an LwoObject. Control runs from
 * ParseLwo through one loop over the FORM's chunks to a method for each kind it reads. Chunk order
 * matters: point and polygon indexes in the file are positions in lists that earlier chunks of the
 * same layer filled, and name tags refer to TAGS strings already read. A failure stops the loop,
 * leaving in the document and object what was read before it. The remaining functions build or
 * describe an LwoObject's layers for the other formats.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "sim/document/text.h"
#include "formats/lwo_cursor.h"
#include "formats/lwo_points.h"
#include "formats/lwo/lwo_format.h"
#include "formats/lwob/lwob_format.h"

namespace tool {

namespace {

using namespace lwo;
using sim::IdText;

// A LAYR body: the number, no flags, pivot at the origin, no name.
std::string EmptyLayerBody(int number = 0) {
    // 18 bytes are 2 of number, 2 of flags, 12 of pivot and 2 for an empty name padded to even,
    // the shortest LAYR body that Chunk accepts. Number 258 is stored high byte first, as 1 and 2.
    std::string body(18, '\0');
    body[0] = char(number >> 8), body[1] = char(number);
    return body;
}

// The layer as its LAYR body names it: number U2, flags U2, pivot VEC12,
// name S0 (padded to even), then an optional parent U2. A body cut short
// names what it holds.
FileLayer NamedInLayr(const LwoLayer &layer) {
    constexpr size_t kPivotAt = 4, kNameAt = 16;
    FileLayer named{layer.number, {}, {}, layer.documentLayer, layer.maps};
    const std::string &body = layer.layr;
    // Without all 16 bytes before the name there is no whole pivot to read, so only the number,
    // document layer and maps are given.
    if (body.size() < kNameAt) return named;
    for (size_t c = 0; c < 3; ++c) {
        uint32_t bits = 0;
        // The float's bits are gathered high byte first, whatever the host's byte order; the cast
        // keeps bytes above 127 from being sign-extended.
        for (size_t i = 0; i < 4; ++i) bits = bits << 8 | uint8_t(body[kPivotAt + 4 * c + i]);
        std::memcpy(&named.pivot[c], &bits, sizeof bits);
    }
    if (body.size() == kNameAt) return named;
    const size_t end = body.find('\0', kNameAt);
    named.name = body.substr(kNameAt, end == std::string::npos ? std::string::npos : end - kNameAt);
    if (end == std::string::npos) return named;
    // The name and its zero together take an even number of bytes. For "ab" the zero is at 18 and
    // 3 bytes are used, so one pad byte puts the parent at 20; for "abc" the zero is at 19, 4
    // bytes are used, and the parent is at 20 too.
    const size_t parentAt = end + 1 + ((end + 1 - kNameAt) & 1);
    if (parentAt + 2 <= body.size()) named.parent = (uint8_t(body[parentAt]) << 8) | uint8_t(body[parentAt + 1]);
    return named;
}

// Holds the state of one pass over one file. Methods return false after setting error_, and each
// caller passes that straight up to Parse.
class LwoParser {
public:
    // The bytes, document and object are held by reference and must outlive the parser; the name
    // is copied.
    LwoParser(const std::string &bytes, const std::string &name, sim::Document &document, LwoObject &object)
        : bytes_(bytes), name_(name), document_(document), object_(object) {}

    bool Parse(std::string &error) {
        if (!ParseForm()) {
            error = error_;
            return false;
        }
        return true;
    }

private:
    bool Fail(const std::string &what) {
        error_ = name_ + ": " + what;
        return false;
    }
    // The offset given is that of the chunk's header, not of its body.
    bool FailIn(LWID id, size_t offset, const std::string &what) {
        return Fail("chunk " + IdText(id) + " at byte " + std::to_string(offset) + ": " + what);
    }

    bool ParseForm();
    bool Chunk(LWID id, size_t offset, size_t begin, size_t end);
    bool Layer(const std::string &body);
    bool Points(ChunkCursor &in, LWID id, size_t offset);
    bool VertexMap(ChunkCursor &in, bool perPolygon, LWID id, size_t offset);
    bool Polygons(ChunkCursor &in, size_t offset);
    bool PolygonTags(ChunkCursor &in, size_t offset);
    LwoLayer &CurrentLayer();

    const std::string &bytes_;
    std::string name_;
    sim::Document &document_;
    LwoObject &object_;
    std::string error_;
    // Indexes of the latest PNTS and POLS chunks of the current layer, to
    // which VMAP, VMAD and PTAG refer.
    std::vector<uint32_t> points_, polygons_;
    // The body of the latest VMPA that no map has taken yet; empty means there is none.
    std::string pendingVmpa_;
};

// The reference points into object_.layers, so adding another layer may invalidate it.
LwoLayer &LwoParser::CurrentLayer() {
    if (object_.layers.empty()) Layer(EmptyLayerBody());  // geometry before any LAYR: an unnamed layer 0
    return object_.layers.back();
}

bool LwoParser::ParseForm() {
    ChunkCursor head(bytes_, 0, bytes_.size());
    uint32_t form = 0, size = 0, type = 0;
    if (!head.U4(form) || !head.U4(size) || !head.U4(type) || form != kForm || type != kLwo2)
        return Fail("not a LightWave object (no FORM of type LWO2 or LWOB at byte 0)");
    // The size field leaves out the 8 bytes of the FORM's ID and size: a size of 100 needs 108
    // bytes. Bytes after that end are not read.
    if (size_t(size) + 8 > bytes_.size())
        return Fail("the FORM's size " + std::to_string(size) + " runs past the end of the file (" +
                    std::to_string(bytes_.size()) + " bytes)");
    const size_t end = size_t(size) + 8;
    // Chunks begin after FORM, its size and its type, 4 bytes each. A FORM with nothing more is
    // read as an object without layers.
    size_t at = 12;
    while (at < end) {
        ChunkCursor header(bytes_, at, end);
        uint32_t id = 0, length = 0;
        if (!header.U4(id) || !header.U4(length)) return Fail("truncated chunk header at byte " + std::to_string(at));
        const size_t begin = at + 8;
        // Comparing with the room left, rather than adding length to begin, cannot overflow.
        if (length > end - begin)
            return FailIn(id, at,
                          "its size " + std::to_string(length) + " runs past its FORM (which ends at byte " +
                              std::to_string(end) + ")");
        if (!Chunk(id, at, begin, begin + length)) return false;
        // An odd body is followed by a pad byte that its length does not count: a chunk at 12 with
        // length 5 has its body at 20 and the next chunk at 26. If the last chunk lacks its pad,
        // the loop still ends normally.
        at = begin + length + (length & 1);
    }
    return true;
}

bool LwoParser::Chunk(LWID id, size_t offset, size_t begin, size_t end) {
    ChunkCursor in(bytes_, begin, end);
    switch (id) {
    case kTags:
        // Strings are appended, so the tags of a second TAGS chunk are numbered on from those of
        // the first.
        while (in.More()) {
            std::string tag;
            if (!in.S0(tag)) return FailIn(id, offset, "a tag without its terminating zero");
            object_.tags.push_back(tag);
        }
        return true;
    case kLayr:
        if (end - begin < 18) return FailIn(id, offset, "truncated (" + std::to_string(end - begin) + " bytes)");
        return Layer(bytes_.substr(begin, end - begin));
    case kPnts: return Points(in, id, offset);
    // The call is made for its effect: a BBOX before any LAYR opens layer 0, and kept chunks after
    // it then belong to that layer.
    case kBbox: CurrentLayer(); return true;  // recomputed on writing
    case kVmpa: pendingVmpa_ = bytes_.substr(begin, end - begin); return true;
    case kVmap: return VertexMap(in, false, id, offset);
    case kVmad: return VertexMap(in, true, id, offset);
    case kPols: return Polygons(in, offset);
    case kPtag: return PolygonTags(in, offset);
    default: {
        // Kept byte for byte, pad included, where it stood.
        std::string whole = bytes_.substr(offset, end - offset);
        // The pad is added here rather than copied, so the kept chunk is whole even when the file
        // ends without it.
        if ((end - begin) & 1) whole += '\0';
        (object_.layers.empty() ? object_.keptBefore : object_.layers.back().keptAfter).push_back(whole);
        return true;
    }
    }
}

// Reads the first two bytes unchecked; both callers pass at least 18. It cannot fail, which is why
// CurrentLayer ignores the result.
bool LwoParser::Layer(const std::string &body) {
    LwoLayer layer;
    layer.number = (uint8_t(body[0]) << 8) | uint8_t(body[1]);
    layer.layr = body;
    layer.documentLayer = document_.AddLayer(sim::LayerRole::None, layer.number);
    object_.layers.push_back(layer);
    // Indexes start again with each layer. Clearing both lists makes an index that comes before
    // the new layer's own points or polygons fail as out of range, instead of reaching into the
    // previous layer.
    points_.clear();
    polygons_.clear();
    return true;
}

bool LwoParser::Points(ChunkCursor &in, LWID id, size_t offset) {
    std::string fault;
    return ReadPoints(in, document_, CurrentLayer().documentLayer, points_, fault) || FailIn(id, offset, fault);
}

bool LwoParser::VertexMap(ChunkCursor &in, bool perPolygon, LWID id, size_t offset) {
    // Also makes sure that a layer exists, which the use of layers.back() below relies on.
    const uint32_t layer = CurrentLayer().documentLayer;
    uint32_t type = 0, dim = 0;
    std::string name;
    if (!in.U4(type) || !in.U2(dim) || !in.S0(name)) return FailIn(id, offset, "truncated header");
    const int map = int(document_.AddVMap(type, name, int(dim)));  // finds the map of exactly this type and name
    // The value buffer is sized by this chunk's dimension while the document's map has its own, so
    // the two must agree before any value is written.
    if (document_.vmaps()[uint32_t(map)].dim != int(dim))
        return FailIn(id, offset,
                      "map \"" + name + "\" has dimension " + std::to_string(dim) + " here and " +
                          std::to_string(document_.vmaps()[uint32_t(map)].dim) + " before");
    LwoLayer &current = object_.layers.back();
    // Recorded before the entries are read, so a map with no entries is listed as well.
    current.maps.insert({type, name});
    (perPolygon ? current.vmadChunks : current.vmapChunks).insert({type, name});
    // A VMPA belongs to the map that follows it, VMAP or VMAD.
    if (!pendingVmpa_.empty())
        (perPolygon ? current.vmadVmpa : current.vmpa).emplace(std::pair{type, name}, pendingVmpa_);
    // Cleared after each map so that it cannot pass to the next one. When a layer repeats a map,
    // emplace keeps the first VMPA stored for that type and name.
    pendingVmpa_.clear();
    // One buffer serves all entries. With dimension 0 it is empty, and an entry is just its point
    // index, plus the polygon index in a VMAD.
    std::vector<float> values(dim);
    while (in.More()) {
        const size_t entry = in.at();
        uint32_t point = 0, polygon = 0;
        if (!in.VX(point) || (perPolygon && !in.VX(polygon)))
            return FailIn(id, offset, "truncated entry at byte " + std::to_string(entry));
        for (float &value : values) {
            if (!in.F4(value)) return FailIn(id, offset, "truncated entry at byte " + std::to_string(entry));
            if (!std::isfinite(value))
                return FailIn(id, offset,
                              "map \"" + name + "\": the value of point " + std::to_string(point) +
                                  (perPolygon ? " for polygon " + std::to_string(polygon) : std::string()) + " holds " +
                                  FloatText(value) + ", not a finite number (entry at byte " + std::to_string(entry) +
                                  ")");
        }
        // The index counts within the current layer's points; points_ turns it into the document's
        // own index below.
        if (point >= points_.size())
            return FailIn(id, offset,
                          "point index " + std::to_string(point) + " out of range (" + std::to_string(points_.size()) +
                              " points)");
        if (perPolygon && polygon >= polygons_.size())
            return FailIn(id, offset,
                          "polygon index " + std::to_string(polygon) + " out of range (" +
                              std::to_string(polygons_.size()) + " polygons)");
        if (perPolygon) {
            if (!document_.WritePolygonValue(uint32_t(map), layer, polygons_[polygon], points_[point], values.data()))
                return FailIn(id, offset,
                              "point " + std::to_string(point) + " is no corner of polygon " + std::to_string(polygon));
        } else document_.WritePointValue(uint32_t(map), layer, points_[point], values.data());
    }
    return true;
}

bool LwoParser::Polygons(ChunkCursor &in, size_t offset) {
    uint32_t layer = CurrentLayer().documentLayer;
    uint32_t type = 0;
    if (!in.U4(type)) return FailIn(kPols, offset, "truncated header");
    // VMAD and PTAG count from the latest POLS, so polygon 0 after a second POLS is that chunk's
    // first polygon.
    polygons_.clear();
    std::vector<uint32_t> corners;
    // Each polygon starts with this surface and keeps it unless a SURF entry of a later PTAG
    // replaces it.
    const uint32_t defaultSurface = document_.InternSurface("Default");
    while (in.More()) {
        uint32_t word = 0;
        if (!in.U2(word)) return FailIn(kPols, offset, "truncated polygon");
        // The low 10 bits are the corner count, at most 1023, and the high 6 are flags: 0x0404
        // means 4 corners and flags 1.
        corners.resize(word & 0x3FF);
        for (uint32_t &corner : corners) {
            uint32_t index = 0;
            if (!in.VX(index)) return FailIn(kPols, offset, "truncated polygon");
            if (index >= points_.size())
                return FailIn(kPols, offset,
                              "point index " + std::to_string(index) + " out of range (" +
                                  std::to_string(points_.size()) + " points)");
            corner = points_[index];
        }
        uint32_t polygon = 0;
        if (!document_.AppendPolygon(layer, corners.data(), uint32_t(corners.size()), defaultSurface, type, polygon))
            return FailIn(kPols, offset, "more corners, or polygon types, than one layer can hold");
        document_.SetFlags(layer, polygon, uint8_t(word >> 10));
        // Added once per polygon in file order, so that a position in polygons_ is the index PTAG
        // and VMAD use.
        polygons_.push_back(polygon);
    }
    return true;
}

bool LwoParser::PolygonTags(ChunkCursor &in, size_t offset) {
    const uint32_t layer = CurrentLayer().documentLayer;
    uint32_t type = 0;
    if (!in.U4(type)) return FailIn(kPtag, offset, "truncated header");
    while (in.More()) {
        uint32_t polygon = 0, tag = 0;
        if (!in.VX(polygon) || !in.U2(tag)) return FailIn(kPtag, offset, "truncated entry");
        if (polygon >= polygons_.size())
            return FailIn(kPtag, offset,
                          "polygon index " + std::to_string(polygon) + " out of range (" +
                              std::to_string(polygons_.size()) + " polygons)");
        const bool named = IsNameTag(type);
        // Only name tags index TAGS and need this check; the number of another type is stored as
        // decimal text.
        if (named && tag >= object_.tags.size())
            return FailIn(kPtag, offset,
                          "tag index " + std::to_string(tag) + " out of range (" + std::to_string(object_.tags.size()) +
                              " tags)");
        const uint32_t target = polygons_[polygon];
        // The surface is set apart from the other tags, so a later SURF entry for the same polygon
        // replaces it, whereas repeated entries of other types are all kept.
        if (type == kSurf) {
            document_.SetSurface(layer, target, object_.tags[tag]);
            continue;
        }
        // A polygon's tags are kept in order of type (and of the file within a
        // type), the order in which the writer gives their PTAGs.
        sim::PolygonTags tags = document_.Tags(layer, target);
        // upper_bound finds the place after equal types: a second PART goes behind the first PART
        // and before any SMGP.
        auto after =
            std::upper_bound(tags.begin(), tags.end(), type, [](LWID t, const auto &tag) { return t < tag.first; });
        tags.emplace(after, type, named ? object_.tags[tag] : std::to_string(tag));
        document_.SetTags(layer, target, tags);
    }
    return true;
}

}  // namespace

bool ParseLwo(const std::string &bytes, const std::string &name, sim::Document &document, LwoObject &object,
              std::string &error) {
    // Whatever is not an LWOB goes to LwoParser, including bytes that are no FORM at all, and its
    // message names both types.
    if (IsForm(bytes, lwob::kLwob)) {
        std::vector<std::string> unused;
        return ParseLwob(bytes, name, document, object, unused, error);
    }
    return LwoParser(bytes, name, document, object).Parse(error);
}

// Takes only the number and document layer of each, in the order given; pivot and parent are not
// carried over, and the sets of maps stay empty.
LwoObject ObjectOfLayers(const std::vector<FileLayer> &layers) {
    LwoObject object;
    for (const FileLayer &from : layers) {
        LwoLayer layer;
        layer.number = from.number;
        layer.layr = EmptyLayerBody(layer.number);
        layer.documentLayer = from.documentLayer;
        object.layers.push_back(layer);
    }
    return object;
}

LwoObject SingleLayerObject(uint32_t documentLayer) { return ObjectOfLayers(OneLayer(documentLayer)); }

std::vector<FileLayer> FileLayersOf(const LwoObject &object) {
    std::vector<FileLayer> layers;
    for (const LwoLayer &layer : object.layers) layers.push_back(NamedInLayr(layer));
    return layers;
}

}  // namespace tool

namespace tool {

// Only the first four bytes count, so shorter input is never a FORM.
bool IsIffForm(std::string_view bytes) { return bytes.starts_with("FORM"); }

bool ReadLwoMesh(const std::string &bytes, const std::string &name, const ReadOptions &, sim::Document &document,
                 MeshFile &file, std::string &error) {
    auto object = std::make_shared<LwoObject>();
    const bool read = ParseLwo(bytes, name, document, *object, error);
    // Must come before the move below, which leaves object null. It also runs after a failed read,
    // giving the layers reached by then.
    file.layers = FileLayersOf(*object);
    file.kept = std::move(object);
    return read;
}

}  // namespace tool
