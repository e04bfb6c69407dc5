// The OBJ writer: the layer's points, then its faces, cut into blocks that
// are formatted on a few threads and handed to the sink in order. A `vt`
// (or `vn`) line goes just before the first face that uses its UV (or
// normal), so UVs and normals are numbered in file order: each face block
// first lists its own distinct values and looks them up among those the
// blocks before numbered (side by side with the other blocks); only when
// some are not found does it wait, in block order, to give the new ones the
// file's next numbers. Then it is formatted with them. The text is the same
// whatever the thread count. A polygon's `o`, `g`, `usemtl` and `s` lines
// stand before it where its tags or surface differ from the polygon
// before's (the file begins with none of them and the surface "Default").
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "sim/document/text.h"
#include "formats/first_corners.h"
#include "formats/first_use_numbers.h"
#include "formats/number_format.h"
#include "formats/obj/obj_format.h"
#include "formats/obj/obj_names.h"
#include "formats/ordered_blocks.h"
#include "formats/vertex_normals.h"
#include "platform/progress_hook.h"

namespace tool {

namespace {

// A block is up to a megabyte of text or so: enough to keep a thread busy
// for a millisecond or more, so that handing blocks over costs little, and
// few enough in flight (two a thread) to keep memory small.
constexpr uint32_t kPointsPerBlock = 16384;
constexpr uint64_t kCornersPerBlock = 65536;
constexpr uint32_t kPolygonsPerBlock = 32768;
constexpr uint32_t kCornersPerRoom = 4096;  // the most one reservation of a face's text is for

// "v x y z r g b a\n", one corner of a face, " point/vt/vn", and a "vt" or
// "vn" line, at their longest.
constexpr size_t kPointLine = 10 + 7 * kNumberRoom;
constexpr size_t kCornerText = 3 + 3 * kNumberRoom;
constexpr size_t kValueLine = 6 + 3 * kNumberRoom;

// Text written through a pointer, in a buffer that grows and is kept.
class TextBuffer {
public:
    // Where the text goes on, with at least `room` bytes free there.
    char *Room(size_t room) {
        if (capacity_ - size_ < room) Grow(size_ + room);
        return data_.get() + size_;
    }
    // The text now ends at `end`, inside the room given last.
    void EndAt(char *end) { size_ = size_t(end - data_.get()); }
    void Clear() { size_ = 0; }
    std::string_view text() const { return {data_.get(), size_}; }

private:
    void Grow(size_t needed) {
        const size_t capacity = std::max(needed, capacity_ * 2);
        std::unique_ptr<char[]> data(new char[capacity]);
        if (size_) std::memcpy(data.get(), data_.get(), size_);
        data_ = std::move(data);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> data_;
    size_t capacity_ = 0, size_ = 0;
};

// The values of one kind that a block's corners name by number (UVs by
// `vt`, normals by `vn`), `Bits` holding one value's floats: surveyed side
// by side with other blocks, then numbered in block order.
template <typename Bits>
struct NumberedValues {
    static constexpr int kDim = sizeof(Bits) >= 12 ? 3 : 2;
    // A value as the block first meets it, at a corner counted from the block's first.
    struct Met {
        Bits bits;
        uint64_t corner;
    };
    // A value the file first meets in the block: its line goes before the face of that corner.
    struct Fresh {
        uint64_t corner;
        float value[kDim];
    };

    std::vector<uint32_t> ofCorner;  // per corner: its value's number in the block (from 1), 0 for none
    std::vector<Met> distinct;       // the block's values, in order of first use
    BasicFirstUseNumbers<Bits> blockNumbers;
    std::vector<uint32_t> fileNumbers;  // per block value (from 1; [0] is 0): its number in the file, 0 while unknown
    std::vector<uint32_t> unknown;      // the block values (from 1) the file had no number for when looked up
    std::vector<Fresh> fresh;           // in corner order

    void Clear() {
        ofCorner.clear();
        distinct.clear();
        blockNumbers.Clear();
    }
    // The next corner's value (null: none), `corner` counted from the block's first.
    void Meet(const float *value, uint64_t corner) {
        if (!value) return ofCorner.push_back(0);
        Bits bits{};
        std::memcpy(&bits, value, sizeof(float) * kDim);
        const auto [number, first] = blockNumbers.NumberOf(bits);
        ofCorner.push_back(number);
        if (first) distinct.push_back({bits, corner});
    }
    // Takes the file's numbers of the values earlier blocks numbered already
    // (side by side with other blocks); true when that was all of them, and
    // the block brings no line.
    bool NumberKnown(const SharedFirstUseNumbers<Bits> &file) {
        fileNumbers.assign(1, 0);
        unknown.clear();
        fresh.clear();
        for (const Met &met : distinct) {
            fileNumbers.push_back(file.Find(met.bits));
            if (fileNumbers.back() == 0) unknown.push_back(uint32_t(fileNumbers.size() - 1));
        }
        return unknown.empty();
    }
    // In block order, after NumberKnown: the values still without a number,
    // in the order the block met them, are numbered on from the blocks
    // before, and each value new to the file brings its line.
    void NumberInFile(SharedFirstUseNumbers<Bits> &file) {
        for (uint32_t value : unknown) {
            const Met &met = distinct[value - 1];
            const auto [number, isNew] = file.NumberOf(met.bits);
            fileNumbers[value] = number;
            if (!isNew) continue;
            Fresh line{met.corner, {}};
            std::memcpy(line.value, &met.bits, sizeof line.value);
            fresh.push_back(line);
        }
    }
    // The file's number of the value at `corner` (counted from the block's first); 0 for none.
    uint32_t FileNumber(uint64_t corner) const { return fileNumbers[ofCorner[size_t(corner)]]; }
};
using NumberedUVs = NumberedValues<uint64_t>;
using NumberedNormals = NumberedValues<Bits96>;

// What the block wrote in a way that loses something, for the warnings.
struct Losses {
    uint64_t manyUVMaps = 0;              // polygons with values in more than one UV map
    uint64_t manyColors = 0;              // points with values in more than one colour map
    uint64_t noCorners = 0;               // polygons left out
    uint64_t unfacedNormals = 0;          // lines and points with normals, which OBJ gives only faces
    std::map<LWID, uint64_t> otherTypes;  // polygons not faces, by type
    void Add(const Losses &more) {
        manyUVMaps += more.manyUVMaps, manyColors += more.manyColors, noCorners += more.noCorners;
        unfacedNormals += more.unfacedNormals;
        for (const auto &[type, count] : more.otherTypes) otherTypes[type] += count;
    }
};

struct Block {
    bool faces = false;
    uint32_t first = 0, last = 0;  // points, or polygons, [first, last)
    Losses losses;
    // Faces' UVs and normals:
    NumberedUVs uvs;
    NumberedNormals normals;
    std::vector<uint32_t> points;  // one polygon's corners
    FirstCorners firstCorners;
    TextBuffer text;
};

bool Refuse(const std::string &element, const std::string &fault, std::string *refusal) {
    if (refusal) *refusal = element + ": it holds " + fault;
    return false;
}

// The same with the whole reason ("it is empty, ...").
bool RefuseBecause(const std::string &element, const std::string &reason, std::string *refusal) {
    if (refusal) *refusal = element + ": " + reason;
    return false;
}

// The mtllib lines as read, less the line end a CRLF file left on them;
// false when OBJ cannot hold one.
bool MtllibLines(const std::vector<std::string> &mtllibs, std::string &out, std::string *refusal) {
    for (std::string_view line : mtllibs) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (const std::string fault = ObjNameFault(line); !fault.empty())
            return Refuse("the mtllib line " + QuotedName(line) + " cannot be written to OBJ", fault, refusal);
        sim::Append(out, line, "\n");
    }
    return true;
}

// The OBJ lines a polygon's tags give: its object name, group and
// smoothing group (empty: none), and the tags OBJ has no line for.
struct TagLines {
    std::string object, part, smoothing;
    std::vector<LWID> others;  // one per tag left out
};

const char *TagLineKeyword(LWID type) {
    return type == kObjectTag ? "o" : type == kPartTag ? "g" : type == kSmoothingTag ? "s" : nullptr;
}

// False, saying why, when a tag's name would not read back as it is.
bool TagLinesOf(const sim::PolygonTags &tags, uint32_t polygon, TagLines &lines, std::string *refusal) {
    for (const auto &[type, name] : tags) {
        std::string *field = type == kObjectTag      ? &lines.object
                             : type == kPartTag      ? &lines.part
                             : type == kSmoothingTag ? &lines.smoothing
                                                     : nullptr;
        if (!field || !field->empty()) {  // a second tag of a type OBJ holds one of is left out too
            lines.others.push_back(type);
            continue;
        }
        std::string fault = ObjNameReadBackFault(name);
        if (fault.empty() && type == kSmoothingTag && (name == "off" || name == "0"))
            fault = "\"s " + name + "\" ends smoothing in OBJ";
        if (!fault.empty())
            return RefuseBecause("polygon " + std::to_string(polygon) + ": the " + sim::IdText(type) + " tag " +
                                     QuotedName(name) + " cannot be an OBJ \"" + TagLineKeyword(type) + "\" name",
                                 fault, refusal);
        *field = name;
    }
    return true;
}

// One UV (or normal) map's values in the layer.
struct UVValues {
    const sim::ValueColumn *points;
    const sim::CornerValues *corners;  // null: no corner holds a value of its own
};

// The UV maps (TXUV of dimension 2) that hold values in the layer, in map order.
std::vector<UVValues> UVMaps(const sim::Document &document, const sim::Layer &layer) {
    const sim::VMapList &maps = document.vmaps();
    std::vector<UVValues> uvMaps;
    for (uint32_t i = 0; i < maps.CountOfType(LWVMAP_TXUV); ++i) {
        const uint32_t map = uint32_t(maps.OfType(LWVMAP_TXUV, int(i)));
        const sim::LayerValues *values = layer.values(map);
        if (maps[map].dim != 2 || !values || (values->points.count() == 0 && values->corners.count() == 0)) continue;
        uvMaps.push_back({&values->points, values->corners.count() > 0 ? &values->corners : nullptr});
    }
    return uvMaps;
}

// The first normal map (NORM of dimension 3, in map order) holding values in
// the layer, which `vn` lines carry; -1 for none.
int NormalMap(const sim::Document &document, const sim::Layer &layer) {
    const sim::VMapList &maps = document.vmaps();
    for (uint32_t i = 0; i < maps.CountOfType(kNormalMapType); ++i) {
        const uint32_t map = uint32_t(maps.OfType(kNormalMapType, int(i)));
        const sim::LayerValues *values = layer.values(map);
        if (maps[map].dim == 3 && values && (values->points.count() > 0 || values->corners.count() > 0))
            return int(map);
    }
    return -1;
}

std::optional<UVValues> NormalValues(const sim::Layer &layer, int map) {
    if (map < 0) return std::nullopt;
    const sim::LayerValues *values = layer.values(uint32_t(map));
    return UVValues{&values->points, values->corners.count() > 0 ? &values->corners : nullptr};
}

std::string TypeName(LWID type) { return {char(type >> 24), char(type >> 16), char(type >> 8), char(type)}; }

bool IsColorMap(const sim::VMapInfo &map) {
    return (map.type == LWVMAP_RGB && map.dim == 3) || (map.type == LWVMAP_RGBA && map.dim == 4);
}

// One colour map's point values in the layer, which `v` lines carry.
struct ColorValues {
    const sim::ValueColumn *points;
    int dim;
};

// The colour maps (RGB of dimension 3, RGBA of 4) with point values in the
// layer, in map order: a point takes its colour from the first holding one.
std::vector<ColorValues> ColorMaps(const sim::Document &document, uint32_t layer) {
    const sim::VMapList &maps = document.vmaps();
    std::vector<ColorValues> colors;
    for (uint32_t map = 0; map < maps.size(); ++map)
        if (IsColorMap(maps[map]) && document.PointValueCount(map, layer) > 0)
            colors.push_back({&document.layer(layer).values(map)->points, maps[map].dim});
    return colors;
}

// The maps with values in the layer that OBJ has no place for: all but the
// UV maps, the normal map `vn` lines carry and the colours' point values.
std::string MapsLeftOut(const sim::Document &document, uint32_t layer, int normalMap) {
    const sim::VMapList &maps = document.vmaps();
    std::string names;
    size_t count = 0;
    for (uint32_t map = 0; map < maps.size(); ++map) {
        if ((maps[map].type == LWVMAP_TXUV && maps[map].dim == 2) || int(map) == normalMap) continue;
        const bool color = IsColorMap(maps[map]);
        if ((color || document.PointValueCount(map, layer) == 0) && document.CornerValueCount(map, layer) == 0)
            continue;
        sim::Append(names, count++ ? ", " : "", color ? "the per-polygon values of " : "", TypeName(maps[map].type),
                    " ", QuotedName(maps[map].name));
    }
    if (count == 0) return {};
    return "vertex maps other than UVs, one normal map and one colour per point, left out (OBJ holds none): " +
           std::to_string(count) + " (" + names + ")";
}

// The warnings, each once with its count.
void Warn(const Losses &losses, const std::string &mapsLeftOut, const std::map<LWID, uint64_t> &tagsLeftOut,
          std::vector<std::string> &warnings) {
    if (losses.manyUVMaps > 0)
        warnings.push_back("polygons with values in more than one UV map: " + std::to_string(losses.manyUVMaps) +
                           "; OBJ keeps one UV per corner, each polygon's from the first of its maps");
    if (losses.manyColors > 0)
        warnings.push_back("points with colours in more than one colour map: " + std::to_string(losses.manyColors) +
                           "; OBJ keeps one colour per point, each point's from the first of its maps");
    if (!mapsLeftOut.empty()) warnings.push_back(mapsLeftOut);
    if (!losses.otherTypes.empty()) {
        uint64_t total = 0;
        std::string types;
        for (const auto &[type, count] : losses.otherTypes)
            total += count, sim::Append(types, types.empty() ? "" : ", ", TypeName(type), " ", std::to_string(count));
        warnings.push_back("polygons of types OBJ cannot hold, written as plain faces, lines or points: " +
                           std::to_string(total) + " (" + types + ")");
    }
    if (!tagsLeftOut.empty()) {
        uint64_t total = 0;
        std::string types;
        for (const auto &[type, count] : tagsLeftOut)
            total += count, sim::Append(types, types.empty() ? "" : ", ", TypeName(type), " ", std::to_string(count));
        warnings.push_back("polygon tags OBJ has no line for, left out: " + std::to_string(total) + " (" + types +
                           "; OBJ holds one group, smoothing group and object name per polygon)");
    }
    if (losses.noCorners > 0)
        warnings.push_back("polygons without corners, left out (OBJ has no element for them): " +
                           std::to_string(losses.noCorners));
    if (losses.unfacedNormals > 0)
        warnings.push_back("lines and points with normals, written without them (OBJ's l and p take no vn): " +
                           std::to_string(losses.unfacedNormals));
}

class ObjWriter {
public:
    ObjWriter(const sim::Document &document, uint32_t layer, NumbersFrame frame)
        : document_(document), layerIndex_(layer), source_(document.layer(layer)), uvMaps_(UVMaps(document, source_)),
          normalMap_(NormalMap(document, source_)), normals_(NormalValues(source_, normalMap_)),
          colors_(ColorMaps(document, layer)), rightHanded_(frame == NumbersFrame::RightHanded) {}

    // False, saying why, when a `usemtl` line would hold a surface name that
    // does not read back as it is: the first such line of the file.
    bool SurfaceNamesFit(std::string *refusal) const;
    // Learns the lines of every tag set the layer's polygons use, counting
    // the tags left out; false, saying why, when a name would not read back.
    bool SurveyTags(std::string *refusal);
    // False, naming the first, when a position, UV, normal or colour the file
    // would hold is not finite: the reader refuses "nan" and "inf".
    bool ValuesFinite(unsigned threads, std::string *refusal) const;
    bool NormalsFinite(unsigned threads, std::string *refusal) const;
    const std::map<LWID, uint64_t> &tagsLeftOut() const { return tagsLeftOut_; }
    int normalMap() const { return normalMap_; }
    // How many blocks the layer makes, about.
    uint64_t BlockEstimate() const {
        return (source_.pointCount() + kPointsPerBlock - 1) / kPointsPerBlock +
               (source_.totalCorners() + kCornersPerBlock - 1) / kCornersPerBlock;
    }
    // The next block's range, in order: false when the layer is done.
    bool Prepare(Block &block);
    // Writes a prepared block's text; any thread. The UVs and normals earlier
    // blocks numbered are looked up; only a block meeting others waits to
    // number them in turn.
    void Work(Block &block, BlockTurn &turn) {
        block.text.Clear();
        block.losses = Losses{};
        if (!block.faces) {
            FormatPoints(block);
            return;
        }
        if (!uvMaps_.empty() || normals_) {
            SurveyCorners(block);
            const bool uvsKnown = block.uvs.NumberKnown(uvNumbers_);
            if (block.normals.NumberKnown(normalNumbers_) && uvsKnown) {
                turn.Pass();  // nothing new to the file: no wait for the blocks before
            } else {
                turn.InOrder([&] {
                    block.uvs.NumberInFile(uvNumbers_);
                    block.normals.NumberInFile(normalNumbers_);
                });
            }
        }
        FormatFaces(block);
    }

private:
    // The first UV map holding values for the polygon's corners (its points'
    // in block.points), or null; counts the polygon when a later map does too.
    const UVValues *MapOf(uint32_t polygon, Block &block) const;
    // Lists each corner's UV and normal in the block's numbers.
    void SurveyCorners(Block &block) const;
    void FormatPoints(Block &block) const;
    void FormatFaces(Block &block) const;
    // True when the polygon opens a run of its surface (its `usemtl` line).
    bool OpensSurfaceRun(uint32_t polygon) const {
        const uint32_t surface = source_.polygon(polygon).surface;
        if (polygon == 0) return document_.SurfaceName(surface) != "Default";
        const uint32_t before = source_.polygon(polygon - 1).surface;
        return surface != before && document_.SurfaceName(surface) != document_.SurfaceName(before);
    }
    // The `o` and `g` lines (before `usemtl`) or the `s` line (after it) of a
    // polygon whose tags differ from the polygon before's.
    void TagLinesBefore(uint32_t polygon, Block &block, bool smoothing) const;

    const sim::Document &document_;
    const uint32_t layerIndex_;
    const sim::Layer &source_;
    const std::vector<UVValues> uvMaps_;               // empty: no UVs in the file
    const int normalMap_;                              // the map `vn` lines carry, or -1
    const std::optional<UVValues> normals_;            // its values; none: no normals in the file
    const std::vector<ColorValues> colors_;            // the maps `v` lines take colours from
    const bool rightHanded_;                           // written in a right-handed frame (gltf_frame.h)
    std::unordered_map<uint32_t, TagLines> tagLines_;  // by tag set; only read once the blocks are made
    std::map<LWID, uint64_t> tagsLeftOut_;
    uint32_t nextPoint_ = 0, nextPolygon_ = 0;
    SharedFirstUseNumbers<uint64_t> uvNumbers_;  // numbered only in turn, looked up by any block
    SharedFirstUseNumbers<Bits96> normalNumbers_;
};

bool ObjWriter::SurfaceNamesFit(std::string *refusal) const {
    std::unordered_set<uint32_t> fit;  // surfaces already found fit
    for (uint32_t polygon = 0; polygon < source_.polygonCount(); ++polygon) {
        const uint32_t surface = source_.polygon(polygon).surface;
        if (!OpensSurfaceRun(polygon) || fit.count(surface)) continue;
        const std::string &name = document_.SurfaceName(surface);
        if (const std::string fault = ObjNameReadBackFault(name); !fault.empty())
            return RefuseBecause("polygon " + std::to_string(polygon) + ": the surface name " + QuotedName(name) +
                                     " cannot be an OBJ usemtl name",
                                 fault + "; rename the surface", refusal);
        fit.insert(surface);
    }
    return true;
}

bool ObjWriter::SurveyTags(std::string *refusal) {
    tagLines_.emplace(0, TagLines{});
    if (document_.tagSetCount() == 1) return true;  // no polygon of the document has a tag
    const TagLines *lines = &tagLines_[0];
    for (uint32_t polygon = 0, lastSet = 0; polygon < source_.polygonCount(); ++polygon) {
        const uint32_t set = source_.polygon(polygon).tags;
        if (set != lastSet) {
            auto [found, fresh] = tagLines_.try_emplace(set);
            if (fresh && !TagLinesOf(document_.Tags(layerIndex_, polygon), polygon, found->second, refusal))
                return false;
            lines = &found->second;
            lastSet = set;
        }
        for (LWID type : lines->others) ++tagsLeftOut_[type];
    }
    return true;
}

bool Finite(const float *value, int dim) {
    for (int d = 0; d < dim; ++d)
        if (!std::isfinite(value[d])) return false;
    return true;
}

// The first element of [0, count) for which bad(element) holds, or -1;
// searched on up to `threads` threads, each through its own range.
template <typename Bad>
int64_t FirstWhere(uint32_t count, unsigned threads, const Bad &bad) {
    constexpr uint32_t kPerThread = 1 << 16;  // fewer elements are not worth a thread
    threads = unsigned(std::min<uint64_t>(threads, std::max<uint64_t>(1, count / kPerThread)));
    const uint32_t step = uint32_t((uint64_t(count) + threads - 1) / threads);
    std::vector<int64_t> found(threads, -1);
    const auto search = [&](unsigned part) {
        const uint32_t end = uint32_t(std::min<uint64_t>(count, uint64_t(part + 1) * step));
        for (uint32_t i = part * step; i < end; ++i)
            if (bad(i)) return void(found[part] = i);
    };
    std::vector<std::thread> workers;
    unsigned started = 1;
    try {
        for (; started < threads; ++started) workers.emplace_back(search, started);
    } catch (const std::system_error &) {  // no thread to be had: the calling thread searches the rest
    } catch (const std::bad_alloc &) {
    }
    for (unsigned part = started; part < threads; ++part) search(part);
    search(0);
    for (std::thread &worker : workers) worker.join();
    for (int64_t first : found)
        if (first >= 0) return first;
    return -1;
}

bool ObjWriter::ValuesFinite(unsigned threads, std::string *refusal) const {
    const int64_t point = FirstWhere(source_.pointCount(), threads, [&](uint32_t i) {
        for (double v : source_.position(i))
            if (!std::isfinite(v)) return true;
        for (const UVValues &map : uvMaps_)
            if (const float *uv = map.points->Find(i); uv && !Finite(uv, 2)) return true;
        for (const ColorValues &map : colors_)
            if (const float *color = map.points->Find(i); color && !Finite(color, map.dim)) return true;
        return false;
    });
    if (point >= 0)
        return RefuseBecause("point " + std::to_string(point), "its position, a UV or a colour is not finite", refusal);
    const int64_t polygon = FirstWhere(source_.polygonCount(), threads, [&](uint32_t p) {
        for (const UVValues &map : uvMaps_) {
            if (!map.corners || !map.corners->HasRun(p)) continue;
            for (uint32_t k = 0; k < source_.cornerCount(p); ++k)
                if (const float *uv = map.corners->Find(p, k); uv && !Finite(uv, 2)) return true;
        }
        return false;
    });
    if (polygon >= 0) return RefuseBecause("polygon " + std::to_string(polygon), "a UV of it is not finite", refusal);
    return !normals_ || NormalsFinite(threads, refusal);
}

bool ObjWriter::NormalsFinite(unsigned threads, std::string *refusal) const {
    const int64_t point = FirstWhere(source_.pointCount(), threads, [&](uint32_t i) {
        const float *normal = normals_->points->Find(i);
        return normal && !Finite(normal, 3);
    });
    if (point >= 0) return RefuseBecause("point " + std::to_string(point), "its normal is not finite", refusal);
    if (!normals_->corners) return true;
    const int64_t polygon = FirstWhere(source_.polygonCount(), threads, [&](uint32_t p) {
        if (!normals_->corners->HasRun(p)) return false;
        for (uint32_t k = 0; k < source_.cornerCount(p); ++k)
            if (const float *normal = normals_->corners->Find(p, k); normal && !Finite(normal, 3)) return true;
        return false;
    });
    if (polygon >= 0)
        return RefuseBecause("polygon " + std::to_string(polygon), "a normal of it is not finite", refusal);
    return true;
}

void ObjWriter::TagLinesBefore(uint32_t polygon, Block &block, bool smoothing) const {
    if (tagLines_.size() == 1) return;  // no tags
    const uint32_t set = source_.polygon(polygon).tags, before = polygon ? source_.polygon(polygon - 1).tags : 0;
    if (set == before) return;  // the first polygon's tags differ from none, set 0, in the same way
    const TagLines &now = tagLines_.find(set)->second, &was = tagLines_.find(before)->second;
    const auto line = [&](const char *keyword, const std::string &name) {
        char *at = block.text.Room(name.size() + 8);
        at = std::copy(keyword, keyword + std::strlen(keyword), at);
        if (!name.empty()) *at++ = ' ';
        at = std::copy(name.begin(), name.end(), at);
        *at++ = '\n';
        block.text.EndAt(at);
    };
    const bool first = polygon == 0;
    if (smoothing) {
        if (now.smoothing != was.smoothing || (first && !now.smoothing.empty()))
            line("s", now.smoothing.empty() ? std::string("off") : now.smoothing);
        return;
    }
    if (now.object != was.object || (first && !now.object.empty())) line("o", now.object);
    if (now.part != was.part || (first && !now.part.empty())) line("g", now.part);
}

bool ObjWriter::Prepare(Block &block) {
    if (nextPoint_ < source_.pointCount()) {
        block.faces = false;
        block.first = nextPoint_;
        block.last = nextPoint_ =
            uint32_t(std::min<uint64_t>(uint64_t(nextPoint_) + kPointsPerBlock, source_.pointCount()));
        return true;
    }
    if (nextPolygon_ == source_.polygonCount()) return false;
    block.faces = true;
    block.first = nextPolygon_;
    for (uint64_t corners = 0; nextPolygon_ < source_.polygonCount() && corners < kCornersPerBlock &&
                               nextPolygon_ - block.first < kPolygonsPerBlock;)
        corners += source_.cornerCount(nextPolygon_++);
    block.last = nextPolygon_;
    return true;
}

bool HoldsValues(const UVValues &map, uint32_t polygon, const std::vector<uint32_t> &points) {
    if (map.corners && map.corners->HasRun(polygon))
        for (uint32_t k = 0; k < points.size(); ++k)
            if (map.corners->Find(polygon, k)) return true;
    for (uint32_t point : points)
        if (map.points->Has(point)) return true;
    return false;
}

const UVValues *ObjWriter::MapOf(uint32_t polygon, Block &block) const {
    if (uvMaps_.size() == 1) return &uvMaps_[0];  // a polygon without values finds none in it either
    for (size_t m = 0; m < uvMaps_.size(); ++m) {
        if (!HoldsValues(uvMaps_[m], polygon, block.points)) continue;
        for (size_t later = m + 1; later < uvMaps_.size(); ++later)
            if (HoldsValues(uvMaps_[later], polygon, block.points)) {
                ++block.losses.manyUVMaps;
                break;
            }
        return &uvMaps_[m];
    }
    return nullptr;
}

// A corner's value in a map: the value its point holds for the polygon (at
// the point's first corner, where `own`), else the point's own; null for none.
inline const float *CornerValueIn(const UVValues *map, bool own, uint32_t polygon, uint32_t k, const Block &block) {
    const float *value = own ? map->corners->Find(polygon, block.firstCorners[k]) : nullptr;
    if (!value && map) value = map->points->Find(block.points[k]);
    return value;
}

// A corner's UV comes from the polygon's UV map, its normal from the normal
// map; only faces (three corners or more) take normals.
void ObjWriter::SurveyCorners(Block &block) const {
    block.losses.manyUVMaps = 0;
    block.losses.unfacedNormals = 0;
    block.uvs.Clear();
    block.normals.Clear();
    const bool withUVs = !uvMaps_.empty(), withNormals = normals_.has_value();
    const auto ownValues = [](const UVValues *map, uint32_t polygon) {
        return map && map->corners && map->corners->HasRun(polygon);  // values for this polygon in particular
    };
    uint64_t corner = 0;  // counted from the block's first corner
    for (uint32_t polygon = block.first; polygon < block.last; ++polygon) {
        const uint32_t count = source_.cornerCount(polygon);
        block.points.resize(count);
        for (uint32_t k = 0; k < count; ++k) block.points[k] = source_.corner(polygon, k);
        const UVValues *uvMap = uvMaps_.empty() ? nullptr : MapOf(polygon, block);
        const UVValues *normalMap = normals_ && count >= 3 ? &*normals_ : nullptr;
        if (normals_ && count > 0 && count < 3 && HoldsValues(*normals_, polygon, block.points))
            ++block.losses.unfacedNormals;
        const bool ownUVs = ownValues(uvMap, polygon), ownNormals = ownValues(normalMap, polygon);
        if (ownUVs || ownNormals) block.firstCorners.Find(count, [&](uint32_t k) { return block.points[k]; });
        if (withUVs)
            for (uint32_t k = 0; k < count; ++k)
                block.uvs.Meet(CornerValueIn(uvMap, ownUVs, polygon, k, block), corner + k);
        if (withNormals)
            for (uint32_t k = 0; k < count; ++k)
                block.normals.Meet(CornerValueIn(normalMap, ownNormals, polygon, k, block), corner + k);
        corner += count;
    }
}

void ObjWriter::FormatPoints(Block &block) const {
    char *at = block.text.Room(size_t(block.last - block.first) * kPointLine);
    block.losses.manyColors = 0;
    for (uint32_t i = block.first; i < block.last; ++i) {
        const sim::Vec3 &p = source_.position(i);
        at = PutText(at, "v ");
        at = PutNumber(at, p[0]);
        *at++ = ' ';
        at = PutNumber(at, p[1]);
        *at++ = ' ';
        at = PutNumber(at, rightHanded_ ? 0.0 - p[2] : p[2]);
        bool colored = false;
        for (const ColorValues &map : colors_) {
            const float *color = map.points->Find(i);
            if (!color) continue;
            if (colored) {  // a colour of a later map: OBJ holds one
                ++block.losses.manyColors;
                break;
            }
            colored = true;
            for (int c = 0; c < map.dim; ++c) {
                *at++ = ' ';
                at = PutNumber(at, color[c]);
            }
        }
        *at++ = '\n';
    }
    block.text.EndAt(at);
}

// The lines ("vt u v", "vn x y z") of the values new to the file that the
// corners before `end` use first, from `fresh` on (which moves past them).
// Room is taken a fixed run of lines at a time: never in proportion to one
// polygon's corners, however many it has.
template <typename Fresh>
void PutFreshLines(TextBuffer &text, const char (&keyword)[4], const Fresh *&fresh, const Fresh *freshEnd,
                   uint64_t end) {
    const Fresh *stop = fresh;
    while (stop != freshEnd && stop->corner < end) ++stop;
    while (fresh != stop) {
        const Fresh *runEnd = fresh + std::min<ptrdiff_t>(stop - fresh, kCornersPerRoom);
        char *at = text.Room(size_t(runEnd - fresh) * kValueLine);
        for (; fresh != runEnd; ++fresh) {
            at = std::copy(keyword, keyword + 3, at);  // "vt " or "vn "
            for (size_t c = 0; c < std::size(fresh->value); ++c) {
                if (c) *at++ = ' ';
                at = PutNumber(at, fresh->value[c]);
            }
            *at++ = '\n';
        }
        text.EndAt(at);
    }
}

// Per polygon: `usemtl` when the surface changes, the vt and vn lines its
// corners use first, then the element: `p` for one corner, `l` for two, else `f`.
// A polygon without corners has no element and is left out.
void ObjWriter::FormatFaces(Block &block) const {
    const bool withUVs = !uvMaps_.empty(), withNormals = normals_.has_value();
    block.losses.noCorners = 0;
    block.losses.otherTypes.clear();
    uint64_t corner = 0;  // counted from the block's first corner
    const NumberedUVs::Fresh *freshUV = block.uvs.fresh.data(), *const uvEnd = freshUV + block.uvs.fresh.size();
    const NumberedNormals::Fresh *freshNormal = block.normals.fresh.data(), *const normalEnd =
                                                                                freshNormal +
                                                                                block.normals.fresh.size();
    for (uint32_t polygon = block.first; polygon < block.last; ++polygon) {
        const uint32_t count = source_.cornerCount(polygon);
        TagLinesBefore(polygon, block, /*smoothing=*/false);
        if (OpensSurfaceRun(polygon)) {
            const std::string &name = document_.SurfaceName(source_.polygon(polygon).surface);
            char *at = block.text.Room(name.size() + 8);
            at = PutText(at, "usemtl ");
            at = std::copy(name.begin(), name.end(), at);
            *at++ = '\n';
            block.text.EndAt(at);
        }
        TagLinesBefore(polygon, block, /*smoothing=*/true);
        const uint64_t end = corner + count;
        PutFreshLines(block.text, "vt ", freshUV, uvEnd, end);
        PutFreshLines(block.text, "vn ", freshNormal, normalEnd, end);
        if (count == 0) {
            ++block.losses.noCorners;
            continue;
        }
        if (const LWID type = source_.type(polygon); type != LWPOLTYPE_FACE) ++block.losses.otherTypes[type];
        char *at = block.text.Room(1);
        *at++ = count == 1 ? 'p' : count == 2 ? 'l' : 'f';
        block.text.EndAt(at);
        for (uint32_t first = 0; first < count; first += kCornersPerRoom) {
            const uint32_t last = first + std::min(count - first, kCornersPerRoom);
            at = block.text.Room(size_t(last - first) * kCornerText + 1);
            for (uint32_t written = first; written < last; ++written) {
                // The other winding keeps the first corner first (gltf_frame.h).
                const uint32_t k = rightHanded_ && count > 2 && written > 0 ? count - written : written;
                *at++ = ' ';
                at = PutNumber(at, uint32_t(source_.corner(polygon, k) + 1));
                const uint32_t uv = withUVs ? block.uvs.FileNumber(corner + k) : 0;
                const uint32_t normal = withNormals ? block.normals.FileNumber(corner + k) : 0;
                if ((uv | normal) == 0) continue;
                *at++ = '/';
                if (uv != 0) at = PutNumber(at, uv);
                if (normal == 0) continue;
                *at++ = '/';
                at = PutNumber(at, normal);
            }
            block.text.EndAt(at);
        }
        at = block.text.Room(1);
        *at++ = '\n';
        block.text.EndAt(at);
        corner = end;
    }
}

}  // namespace

bool WriteObj(const sim::Document &document, uint32_t layer, const std::vector<std::string> &mtllibs,
              const ContentSink &sink, std::string *refusal, unsigned threads, std::vector<std::string> *warnings,
              NumbersFrame frame) {
    std::string header;
    ObjWriter writer(document, layer, frame);
    threads = unsigned(std::min<uint64_t>(std::max(threads, 1u), std::max<uint64_t>(writer.BlockEstimate(), 1)));
    if (!MtllibLines(mtllibs, header, refusal) || !writer.SurfaceNamesFit(refusal) || !writer.SurveyTags(refusal) ||
        !writer.ValuesFinite(threads, refusal))
        return false;
    if (!header.empty() && !sink(header)) return false;

    Losses losses;
    // Progress in elements: the points, then the polygons.
    const uint64_t points = document.layer(layer).pointCount();
    ProgressReports reports(points + document.layer(layer).polygonCount(), 1);
    const bool written = RunOrderedBlocks<Block>(
        threads, [&](Block &block) { return writer.Prepare(block); },
        [&](Block &block, BlockTurn &turn) { writer.Work(block, turn); },
        [&](Block &block) {
            losses.Add(block.losses);
            reports.At(block.faces ? points + block.last : block.last);
            return block.text.text().empty() || sink(block.text.text());
        });
    if (written && warnings)
        Warn(losses, MapsLeftOut(document, layer, writer.normalMap()), writer.tagsLeftOut(), *warnings);
    return written;
}

}  // namespace tool

namespace tool {

bool WriteObjMesh(const MeshToWrite &mesh, const ContentSink &sink, WriteReport &report) {
    report.warnings.clear();
    static const std::vector<std::string> kNoLines;
    const ObjKept *kept = FirstKept<ObjKept>(mesh.kept);
    return WriteObj(mesh.document, mesh.layer, kept ? kept->mtllibs : kNoLines, sink, &report.refusal,
                    mesh.options.threads, &report.warnings, mesh.options.frame);
}

}  // namespace tool
