/*
 * Serialises a document into one IFF FORM of type LWO2. FormatLwo runs a LayerWriter for each
 * layer before it writes TAGS, because the layers add names to the shared TagTable as they go; the
 * finished TAGS chunk is then put in front of them. A layer gives LAYR, points, point maps, then a
 * group of POLS, PTAG and VMAD chunks for each run of polygons of one type. Chunks the object kept
 * are copied in as they are. On failure the output string is not assigned.
 */
#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "tools/lwo_format.h"

namespace tool {

namespace {

using namespace lwo;

constexpr uint32_t kMaxCorners = 1023;  // the 10-bit count of POLS

class Bytes {
public:
    std::string out;
    // IFF numbers are big-endian; the shifts give that on any host. 0x1234 becomes the bytes 12
    // 34.
    void U2(uint32_t v) { out += char(v >> 8), out += char(v); }
    void U4(uint32_t v) { out += char(v >> 24), out += char(v >> 16), out += char(v >> 8), out += char(v); }
    void F4(double v) {
        const float rounded = float(v);  // the one rounding of a position
        uint32_t bits;
        std::memcpy(&bits, &rounded, sizeof bits);
        U4(bits);
    }
    void F4Exact(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        U4(bits);
    }
    // An index below 0xFF00 takes two bytes. A larger one takes four, with FF as the first byte to
    // mark the long form, so it must fit in 24 bits: 0xFEFF is written FE FF, and 0xFF00 is
    // written FF 00 FF 00.
    void VX(uint32_t v) {
        if (v < 0xFF00) U2(v);
        else U4(v | 0xFF000000u);
    }
    // The terminating zero is part of the length that gets padded: "ab" and "abc" both take 4
    // bytes.
    void S0(const std::string &s) {
        out += s;
        out += '\0';
        if (out.size() & 1) out += '\0';  // callers start strings at even offsets
    }
};

// The start of a VMAP or VMAD body: type, dimension, name.
Bytes MapHeader(const sim::VMapInfo &map) {
    Bytes header;
    header.U4(map.type);
    header.U2(uint32_t(std::max(map.dim, 0)));
    // Type and dimension fill 6 bytes, so the name starts at the even offset S0 needs.
    header.S0(map.name);
    return header;
}

// Appends a chunk: ID, size, body, pad.
void Chunk(std::string &file, LWID id, const std::string &body) {
    Bytes header;
    header.U4(id);
    // The size leaves out the pad byte: a body of 5 bytes is declared as 5 and fills 6.
    header.U4(uint32_t(body.size()));
    file += header.out;
    file += body;
    if (body.size() & 1) file += '\0';
}

// Starts from the object's own tags, so their numbers stay as they were, and appends new names at
// the end. An index once given out stays valid.
class TagTable {
public:
    explicit TagTable(const std::vector<std::string> &tags) : tags_(tags) {
        // emplace keeps the first entry, so a name listed twice resolves to its first index while
        // both stay in the list.
        for (size_t i = 0; i < tags_.size(); ++i) index_.emplace(tags_[i], uint32_t(i));
    }
    uint32_t IndexOf(const std::string &tag) {
        auto [it, added] = index_.emplace(tag, uint32_t(tags_.size()));
        if (added) tags_.push_back(tag);
        return it->second;
    }
    const std::vector<std::string> &tags() const { return tags_; }

private:
    std::vector<std::string> tags_;
    std::unordered_map<std::string, uint32_t> index_;
};

class LayerWriter {
public:
    LayerWriter(const sim::Document &document, const LwoLayer &layer, TagTable &tags)
        : document_(document), layer_(layer), index_(layer.documentLayer), source_(document.layer(index_)), tags_(tags) {}

    bool Write(std::string &file, std::string &error);

private:
    void Points(std::string &file);
    void PointMaps(std::string &file);
    bool PolygonRun(std::string &file, uint32_t first, uint32_t last, std::string &error);

    const sim::Document &document_;
    const LwoLayer &layer_;
    // Must stay declared before source_, whose initialiser uses it: members are initialised in
    // order of declaration.
    const uint32_t index_;  // the document layer
    const sim::Layer &source_;
    TagTable &tags_;
};

// Points are written in layer order, so a point's number in the layer is its PNTS index.
void LayerWriter::Points(std::string &file) {
    Bytes pnts;
    // The bounds start inverted, so the first point replaces both.
    float low[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    float high[3] = {-low[0], -low[1], -low[2]};
    for (uint32_t i = 0; i < source_.pointCount(); ++i) {
        const sim::Vec3 &p = source_.position(i);
        for (int k = 0; k < 3; ++k) {
            pnts.F4(p[size_t(k)]);
            // Compared after rounding to float, so the box matches the positions as written and
            // not the document's doubles.
            low[k] = std::min(low[k], float(p[size_t(k)]));
            high[k] = std::max(high[k], float(p[size_t(k)]));
        }
    }
    Chunk(file, kPnts, pnts.out);
    // Without points the bounds are still inverted, so no BBOX is written.
    if (source_.pointCount() == 0) return;
    Bytes bbox;
    for (float v : low) bbox.F4Exact(v);
    for (float v : high) bbox.F4Exact(v);
    Chunk(file, kBbox, bbox.out);
}

void LayerWriter::PointMaps(std::string &file) {
    const sim::VMapList &maps = document_.vmaps();
    for (uint32_t m = 0; m < maps.size(); ++m) {
        const sim::VMapInfo &map = maps[m];
        std::vector<float> value(static_cast<size_t>(std::max(map.dim, 0)));
        Bytes body = MapHeader(map);
        const size_t header = body.out.size();
        if (document_.PointValueCount(m, index_) > 0)
            for (uint32_t i = 0; i < source_.pointCount(); ++i) {
                // Points without a value are left out; each entry carries its own point index.
                if (!document_.GetPointValue(m, index_, i, value.data())) continue;
                body.VX(i);
                for (float v : value) body.F4Exact(v);
            }
        // A map without point values here is still written (empty) when the
        // layer had its VMAP or holds per-polygon values of it: maps then
        // come back in the same order.
        if (body.out.size() == header && !layer_.maps.count({map.type, map.name}) &&
            document_.CornerValueCount(m, index_) == 0)
            continue;
        // A VMPA body kept for this map goes directly before its VMAP.
        auto vmpa = layer_.vmpa.find({map.type, map.name});
        if (vmpa != layer_.vmpa.end()) Chunk(file, kVmpa, vmpa->second);
        Chunk(file, kVmap, body.out);
    }
}

// POLS for polygons [first, last) of the layer (one type), then their PTAGs
// and VMADs, which count polygons from the start of this POLS.
bool LayerWriter::PolygonRun(std::string &file, uint32_t first, uint32_t last, std::string &error) {
    Bytes pols;
    pols.U4(source_.polygon(first).type);
    for (uint32_t k = first; k < last; ++k) {
        const sim::PolygonRecord &polygon = source_.polygon(k);
        // A larger count would run into the flag bits, which share the same 16-bit word.
        if (polygon.cornerCount > kMaxCorners) {
            error = "a polygon of " + std::to_string(polygon.cornerCount) + " corners: LWO2 allows " +
                    std::to_string(kMaxCorners);
            return false;
        }
        // The count takes the low 10 bits and the flags the 6 above: 4 corners with flags 1 give 4
        // + 1024 = 1028.
        pols.U2(polygon.cornerCount | (uint32_t(polygon.flags) << 10));
        for (uint32_t c = 0; c < polygon.cornerCount; ++c) pols.VX(source_.corner(k, c));
    }
    Chunk(file, kPols, pols.out);

    Bytes surfaces;
    surfaces.U4(kSurf);
    std::vector<LWID> order;  // the other tag types, in order of type
    for (uint32_t k = first; k < last; ++k) {
        // Numbered within the run: in a run that starts at polygon 10, polygon 12 is written as 2.
        surfaces.VX(k - first);
        surfaces.U2(tags_.IndexOf(document_.SurfaceOf(index_, k)));
        for (const auto &tag : document_.Tags(index_, k))
            if (std::find(order.begin(), order.end(), tag.first) == order.end()) order.push_back(tag.first);
    }
    Chunk(file, kPtag, surfaces.out);
    // Sorting makes the chunk order independent of which polygon carries a type first.
    std::sort(order.begin(), order.end());
    for (LWID type : order) {
        Bytes ptag;
        ptag.U4(type);
        for (uint32_t k = first; k < last; ++k)
            for (const auto &tag : document_.Tags(index_, k)) {
                if (tag.first != type) continue;
                ptag.VX(k - first);
                // Name tags go through the table. Other types hold a number as decimal text, and
                // stoul throws on text that does not start with one.
                ptag.U2(IsNameTag(type) ? tags_.IndexOf(tag.second) : uint32_t(std::stoul(tag.second)));
            }
        Chunk(file, kPtag, ptag.out);
    }

    const sim::VMapList &maps = document_.vmaps();
    for (uint32_t m = 0; m < maps.size(); ++m) {
        if (document_.CornerValueCount(m, index_) == 0) continue;
        const size_t dim = size_t(std::max(maps[m].dim, 0));
        Bytes body = MapHeader(maps[m]);
        const size_t header = body.out.size();
        for (uint32_t k = first; k < last; ++k)
            for (uint32_t c = 0; c < source_.cornerCount(k); ++c) {
                // A point that stands twice in a polygon holds one value for it, at its first corner.
                const uint32_t point = source_.corner(k, c);
                if (source_.CornerOf(k, point) != int64_t(source_.polygon(k).firstCorner) + c) continue;
                const float *value = document_.CornerValue(m, index_, k, c);
                if (!value) continue;
                body.VX(point);
                body.VX(k - first);
                for (size_t d = 0; d < dim; ++d) body.F4Exact(value[d]);
            }
        // Corner values may all lie in other runs; then this run gets no VMAD for the map.
        if (body.out.size() > header) Chunk(file, kVmad, body.out);
    }
    return true;
}

bool LayerWriter::Write(std::string &file, std::string &error) {
    Chunk(file, kLayr, layer_.layr);
    Points(file);
    PointMaps(file);
    const uint32_t count = source_.polygonCount();
    // Only neighbours are grouped, which keeps the polygon order: types A A B A give the runs
    // [0,2), [2,3) and [3,4).
    for (uint32_t first = 0; first < count;) {
        uint32_t last = first + 1;
        while (last < count && source_.polygon(last).type == source_.polygon(first).type) ++last;
        if (!PolygonRun(file, first, last, error)) return false;
        first = last;
    }
    for (const std::string &chunk : layer_.keptAfter) file += chunk;
    return true;
}

}  // namespace

bool FormatLwo(const sim::Document &document, const LwoObject &object, std::string &bytes, std::string &error) {
    TagTable tags(object.tags);
    std::string layers;
    for (const LwoLayer &layer : object.layers)
        if (!LayerWriter(document, layer, tags).Write(layers, error)) return false;

    std::string body = "LWO2";
    Bytes tagBody;
    for (const std::string &tag : tags.tags()) tagBody.S0(tag);
    if (!tags.tags().empty()) Chunk(body, kTags, tagBody.out);
    for (const std::string &chunk : object.keptBefore) body += chunk;
    body += layers;

    Bytes form;
    form.U4(kForm);
    // The FORM size counts the LWO2 type but not the 8 bytes of ID and size before it.
    form.U4(uint32_t(body.size()));
    bytes = form.out + body;
    return true;
}

}  // namespace tool
