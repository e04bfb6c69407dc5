// The LWO2 writer, in two walks over the object by one piece of code: the
// first only counts, learning every chunk's size (and so the FORM's), the
// tag strings and whether anything must be refused; the second streams the
// bytes to the sink, chunk by chunk, with no copy of the file in memory.
// The long chunk bodies (points, point values, polygons, surface tags,
// corner values) go in blocks of elements on the writer threads, counted or
// formatted side by side and taken in order: the same bytes on any number.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>

#include "formats/first_corners.h"
#include "formats/lwo/lwo_format.h"
#include "formats/number_format.h"
#include "formats/ordered_blocks.h"

namespace tool {

namespace {

using namespace lwo;

constexpr uint32_t kMaxCorners = 1023;    // the 10-bit count of POLS
constexpr uint32_t kMaxIndex = 0xFFFFFF;  // a VX holds 24 bits at most
constexpr size_t kMaxTags = 65536;        // PTAG names a tag in 2 bytes
constexpr uint32_t kElementsPerBlock = 16384;

// The shortest text that reads back as the value.
std::string NumberText(double value) {
    char text[kNumberRoom];
    return std::string(text, PutNumber(text, value));
}

// Every chunk's body size, in the order the chunks are made; a chunk that
// turned out empty and is left out is kDropped.
struct ChunkSizes {
    static constexpr uint64_t kDropped = std::numeric_limits<uint64_t>::max();
    std::vector<uint64_t> sizes;
    uint64_t total = 0;  // of every chunk and kept chunk, headers and pads included
};

// LWO2's values, U2, U4, F4 and VX, in one encoding for every output of
// the writer: `Out` gives Put2 and Put4, which take a 2-byte and a 4-byte
// value (to count, or to store big-endian).
template <typename Out>
class IffValues {
public:
    void U2(uint32_t v) { Self().Put2(uint16_t(v)); }
    void U4(uint32_t v) { Self().Put4(v); }
    void F4(float v) {
        uint32_t bits;  // std::bit_cast's, which Emscripten 3.1.6's libc++ lacks
        std::memcpy(&bits, &v, sizeof bits);
        U4(bits);
    }
    // A variable-length index: two bytes below 0xFF00, else four with the top byte 0xFF.
    void VX(uint32_t v) {
        if (v < 0xFF00) U2(v);
        else U4(v | 0xFF000000u);
    }

private:
    Out &Self() { return static_cast<Out &>(*this); }
};

// The first walk's output: counts bytes and records the chunk sizes, and
// the first chunk too big for its 32-bit size.
class CountingOut : public IffValues<CountingOut> {
public:
    static constexpr bool kCounting = true;
    explicit CountingOut(ChunkSizes &sizes) : sizes_(sizes) {}

    bool Begin(LWID id) { return chunk_ = id, body_ = 0, true; }
    // Ends the chunk; `keep` false leaves it out (a chunk only known empty at its end).
    void End(bool keep = true) {
        sizes_.sizes.push_back(keep ? body_ : ChunkSizes::kDropped);
        if (keep) sizes_.total += 8 + body_ + (body_ & 1);
        if (keep && fault_.empty()) fault_ = LwoSizeFault(chunk_, body_);
    }
    // Why a chunk counted so far cannot be written; empty when all can.
    const std::string &fault() const { return fault_; }
    void Kept(const std::string &chunk) { sizes_.total += chunk.size(); }
    uint64_t body() const { return body_; }
    void Count(uint64_t bytes) { body_ += bytes; }
    bool stopped() const { return false; }

    void Put2(uint16_t) { body_ += 2; }
    void Put4(uint32_t) { body_ += 4; }
    void Bytes(const std::string &bytes) { body_ += bytes.size(); }
    void S0(const std::string &s) { body_ += (s.size() + 2) & ~uint64_t(1); }  // callers start strings at even offsets

private:
    ChunkSizes &sizes_;
    LWID chunk_ = 0;
    uint64_t body_ = 0;
    std::string fault_;
};

// The value's bytes at `at`, most significant first, in one store (bytes
// stored one by one would each make the compiler reload the buffer's state).
template <typename Unsigned>
void PutBigEndian(char *at, Unsigned value) {
    if constexpr (std::endian::native == std::endian::little) {
        if constexpr (sizeof value == 2) value = __builtin_bswap16(value);
        else value = __builtin_bswap32(value);
    }
    std::memcpy(at, &value, sizeof value);
}

// The second walk's output: big-endian bytes into a buffer that goes to the
// sink each time it fills.
class StreamingOut : public IffValues<StreamingOut> {
public:
    static constexpr bool kCounting = false;
    StreamingOut(const ChunkSizes &sizes, const ContentSink &sink)
        : sizes_(sizes), sink_(sink), buffer_(new char[kBuffer]) {}

    // False when the first walk left this chunk out: the caller skips it.
    bool Begin(LWID id) {
        const uint64_t size = sizes_.sizes[next_++];
        if (size == ChunkSizes::kDropped) return false;
        BeginSized(id, size);
        return true;
    }
    // A chunk whose size is known some other way.
    void BeginSized(LWID id, uint64_t size) {
        Raw4(id);
        Raw4(uint32_t(size));
        expected_ = size;
        body_ = 0;
    }
    void End(bool = true) {
        if (body_ != expected_) mismatch_ = true;
        if (body_ & 1) Raw1(0);
    }
    void Kept(const std::string &chunk) { Put(chunk.data(), chunk.size()); }
    uint64_t body() const { return body_; }

    void Put2(uint16_t v) {
        Room(2);
        PutBigEndian(at_, v);
        at_ += 2, body_ += 2;
    }
    void Put4(uint32_t v) { Raw4(v), body_ += 4; }
    void Bytes(std::string_view bytes) { Put(bytes.data(), bytes.size()), body_ += bytes.size(); }
    void S0(const std::string &s) {
        Bytes(s);
        Raw1(0), ++body_;
        if (body_ & 1) Raw1(0), ++body_;
    }
    void Raw4(uint32_t v) {
        Room(4);
        PutBigEndian(at_, v);
        at_ += 4;
    }

    // Hands the rest to the sink: false when the sink refused any piece.
    bool Finish() { return Flush(), !failed_; }
    // True when a chunk came out of another size than the first walk counted.
    bool mismatch() const { return mismatch_; }
    // True once the sink has refused a piece: the rest need not be made.
    bool stopped() const { return failed_; }

private:
    static constexpr size_t kBuffer = size_t(1) << 18;

    void Raw1(char c) {
        Room(1);
        *at_++ = c;
    }
    void Room(size_t bytes) {
        if (size_t(buffer_.get() + kBuffer - at_) < bytes) Flush();
    }
    void Put(const char *data, size_t size) {
        if (size >= kBuffer / 2) {  // a block's bytes: to the sink as they are, after what waits
            Flush();
            if (!failed_) failed_ = !sink_(std::string_view(data, size));
            return;
        }
        while (size > 0) {
            Room(1);
            const size_t part = std::min(size, size_t(buffer_.get() + kBuffer - at_));
            std::memcpy(at_, data, part);
            at_ += part, data += part, size -= part;
        }
    }
    void Flush() {
        if (!failed_ && at_ != buffer_.get())
            failed_ = !sink_(std::string_view(buffer_.get(), size_t(at_ - buffer_.get())));
        at_ = buffer_.get();
    }

    const ChunkSizes &sizes_;
    const ContentSink &sink_;
    std::unique_ptr<char[]> buffer_;
    char *at_ = buffer_.get();
    size_t next_ = 0;
    uint64_t body_ = 0, expected_ = 0;
    bool failed_ = false, mismatch_ = false;
};

// One block of a chunk body's elements, [first, last): counted, or formatted
// into its own bytes, as the walk does. `error` is the first element's that
// cannot be written; low and high bound the points' rounded positions.
template <bool kCountingWalk>
struct BlockOut : IffValues<BlockOut<kCountingWalk>> {
    static constexpr bool kCounting = kCountingWalk;
    uint32_t first = 0, last = 0;
    uint64_t body = 0;  // the bytes counted or made
    std::string error;
    float low[3], high[3];
    FirstCorners firstCorners;

    void Reset(uint32_t from, uint32_t to) {
        first = from, last = to, body = 0;
        error.clear();
        for (int k = 0; k < 3; ++k) low[k] = std::numeric_limits<float>::max(), high[k] = -low[k];
    }
    std::string_view bytes() const { return {buffer_.get(), size_t(body)}; }
    void Put2(uint16_t v) {
        if constexpr (!kCounting) PutBigEndian(Room(2), v);
        body += 2;
    }
    void Put4(uint32_t v) {
        if constexpr (!kCounting) PutBigEndian(Room(4), v);
        body += 4;
    }
    void Count(uint64_t bytesCounted) { body += bytesCounted; }

private:
    // Where the next `size` bytes go; the buffer grows by doubling and is kept for the next block.
    char *Room(size_t size) {
        if (body + size > capacity_) {
            const size_t capacity = std::max<size_t>(2 * capacity_, size_t(1) << 16);
            std::unique_ptr<char[]> grown(new char[capacity]);
            if (body > 0) std::memcpy(grown.get(), buffer_.get(), size_t(body));
            buffer_ = std::move(grown);
            capacity_ = capacity;
        }
        return buffer_.get() + body;
    }
    std::unique_ptr<char[]> buffer_;
    size_t capacity_ = 0;
};

// The TAGS strings: the object's own, then each new name as it is first used.
class TagTable {
public:
    explicit TagTable(const std::vector<std::string> &tags) : tags_(tags) {
        for (size_t i = 0; i < tags_.size(); ++i) index_.emplace(tags_[i], uint32_t(i));
    }
    uint32_t IndexOf(const std::string &tag) {
        if (auto found = index_.find(tag); found != index_.end()) return found->second;  // no node made
        index_.emplace(tag, uint32_t(tags_.size()));
        tags_.push_back(tag);
        return uint32_t(tags_.size() - 1);
    }
    // The tag of a document surface, remembered by its number.
    uint32_t SurfaceTag(const sim::Document &document, uint32_t surface) {
        if (surface == lastSurface_) return lastTag_;
        auto found = surfaces_.find(surface);
        if (found == surfaces_.end()) found = surfaces_.emplace(surface, IndexOf(document.SurfaceName(surface))).first;
        lastSurface_ = surface;
        return lastTag_ = found->second;
    }
    const std::vector<std::string> &tags() const { return tags_; }
    // The tag of every document surface met so far, by surface (UINT32_MAX for the others).
    std::vector<uint32_t> SurfaceTags(const sim::Document &document) const {
        std::vector<uint32_t> tags(document.surfaceCount(), UINT32_MAX);
        for (const auto &[surface, tag] : surfaces_) tags[surface] = tag;
        return tags;
    }

private:
    std::vector<std::string> tags_;
    std::unordered_map<std::string, uint32_t> index_;
    std::unordered_map<uint32_t, uint32_t> surfaces_;
    uint32_t lastSurface_ = UINT32_MAX, lastTag_ = 0;
};

// The start of a VMAP or VMAD body: type, dimension, name.
template <typename Out>
void MapHeader(Out &out, const sim::VMapInfo &map) {
    out.U4(map.type);
    out.U2(uint32_t(std::max(map.dim, 0)));
    out.S0(map.name);
}

// The context both walks give a layer's writer: the tag table (the counting
// walk adds to it), the surface tags it settled (for the streaming walk,
// whose blocks read them side by side), and the writer threads.
struct WalkContext {
    TagTable &tags;
    const std::vector<uint32_t> *surfaceTags;  // null in the counting walk
    unsigned threads;
    uint64_t *objectNames = nullptr;  // the counting walk counts the OBJ object names left out here
};

// Whether LWO2 holds the tag: all but an OBJ object name (`o`). A tag of
// that type whose value is a number came from an LWO2 PTAG and goes back.
bool Writable(const std::pair<LWID, std::string> &tag) {
    if (tag.first != kObjectTag) return true;
    const std::string &value = tag.second;
    if (value.empty() || value.size() > 5 || (value[0] == '0' && value.size() > 1)) return false;
    for (char c : value)
        if (c < '0' || c > '9') return false;
    return std::stoul(value) <= 0xFFFF;
}

template <typename Out>
class LayerWriter {
public:
    LayerWriter(const sim::Document &document, const LwoLayer &layer, const WalkContext &walk, Out &out)
        : document_(document), layer_(layer), index_(layer.documentLayer), source_(document.layer(index_)), walk_(walk),
          out_(out) {}

    bool Write(std::string &error);

private:
    using Block = BlockOut<Out::kCounting>;

    bool Points(std::string &error);
    bool PointMaps(std::string &error);
    bool PolygonRun(uint32_t first, uint32_t last, std::string &error);
    // Whether map m gets a VMAP in this layer.
    bool HasVmap(uint32_t m) const;
    void SurfaceTags(uint32_t first, uint32_t last);
    // The PTAGs of the types before SURF (`beforeSurface`) or after it.
    void OtherTags(uint32_t first, uint32_t last, bool beforeSurface);
    bool CornerMaps(uint32_t first, uint32_t last, bool firstRun, std::string &error);
    std::string LayerName() const { return "layer " + std::to_string(layer_.number); }
    // The counting walk's refusal of a map value no reader takes, at point
    // `point` (of polygon `polygon`, or UINT32_MAX for a VMAP's value).
    // Empty when every component is finite.
    std::string NonFiniteValue(const sim::VMapInfo &map, const float *value, int dim, uint32_t point,
                               uint32_t polygon) const;
    bool AnyPointValue(const sim::ValueColumn *column) const {
        if (!column || column->count() == 0) return false;
        for (uint32_t i = 0; i < source_.pointCount(); ++i)
            if (column->Has(i)) return true;
        return false;
    }
    // Puts elements [first, last) of the open chunk by `element`(block, i),
    // false (setting block.error) for an element that cannot be written, in
    // blocks on the writer threads; `merge`(block) sees each finished block
    // in order. False with the first element's error.
    template <typename Element, typename Merge>
    bool InBlocks(uint32_t first, uint32_t last, Element element, Merge merge, std::string &error);
    template <typename Element>
    void InBlocks(uint32_t first, uint32_t last, Element element) {
        std::string unused;
        InBlocks(
            first, last, element, [](const Block &) {}, unused);
    }

    const sim::Document &document_;
    const LwoLayer &layer_;
    const uint32_t index_;  // the document layer
    const sim::Layer &source_;
    const WalkContext &walk_;
    Out &out_;
};

template <typename Out>
template <typename Element, typename Merge>
bool LayerWriter<Out>::InBlocks(uint32_t first, uint32_t last, Element element, Merge merge, std::string &error) {
    const uint64_t blocks = (uint64_t(last - first) + kElementsPerBlock - 1) / kElementsPerBlock;
    const unsigned threads = unsigned(std::min<uint64_t>(walk_.threads, blocks));
    uint32_t next = first;
    bool failed = false;
    RunOrderedBlocks<Block>(
        threads,
        [&](Block &block) {
            if (next >= last || failed || out_.stopped()) return false;
            const uint32_t end = uint32_t(std::min<uint64_t>(uint64_t(next) + kElementsPerBlock, last));
            block.Reset(next, end);
            next = end;
            return true;
        },
        [&](Block &block, BlockTurn &) {
            for (uint32_t i = block.first; i < block.last; ++i)
                if (!element(block, i)) return;
        },
        [&](Block &block) {
            if (!block.error.empty()) return error = block.error, failed = true, false;
            if constexpr (Out::kCounting) out_.Count(block.body);
            else out_.Bytes(block.bytes());
            merge(block);
            return !out_.stopped();
        });
    return !failed;
}

// Points are written in layer order, so a point's number in the layer is its PNTS index.
template <typename Out>
bool LayerWriter<Out>::Points(std::string &error) {
    const uint32_t count = source_.pointCount();
    if constexpr (Out::kCounting)
        if (std::string fault = LwoLayerPointsFault(layer_.number, count); !fault.empty())
            return error = std::move(fault), false;
    out_.Begin(kPnts);
    float low[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::max()};
    float high[3] = {-low[0], -low[1], -low[2]};
    const bool fit = InBlocks(
        0, count,
        [&](Block &block, uint32_t i) {
            const sim::Vec3 &p = source_.position(i);
            if constexpr (Out::kCounting) {
                // A finite position beyond the range of the 32-bit float it becomes would become infinite;
                // one not finite no reader takes.
                for (double v : p)
                    if (!std::isfinite(v))
                        return block.error = LayerName() + ": point " + std::to_string(i) + " has the coordinate " +
                                             NumberText(v) + ", not a finite number",
                               false;
                    else if (std::fabs(v) > double(std::numeric_limits<float>::max()))
                        return block.error = LayerName() + ": point " + std::to_string(i) + " has the coordinate " +
                                             NumberText(v) +
                                             ", beyond the range of LWO2's 32-bit floats (about 3.4e38)",
                               false;
                block.Count(12);
            } else {
                for (int k = 0; k < 3; ++k) {
                    const float rounded = float(p[size_t(k)]);  // the one rounding of a position
                    block.F4(rounded);
                    block.low[k] = std::min(block.low[k], rounded);
                    block.high[k] = std::max(block.high[k], rounded);
                }
            }
            return true;
        },
        [&](const Block &block) {
            for (int k = 0; k < 3; ++k)
                low[k] = std::min(low[k], block.low[k]), high[k] = std::max(high[k], block.high[k]);
        },
        error);
    if (!fit) return false;
    out_.End();
    if (count == 0) return true;
    out_.Begin(kBbox);
    for (float v : low) out_.F4(v);
    for (float v : high) out_.F4(v);
    out_.End();
    return true;
}

template <typename Out>
std::string LayerWriter<Out>::NonFiniteValue(const sim::VMapInfo &map, const float *value, int dim, uint32_t point,
                                             uint32_t polygon) const {
    for (int d = 0; d < dim; ++d)
        if (!std::isfinite(value[d]))
            return LayerName() + ": " +
                   (polygon == UINT32_MAX ? "" : "polygon " + std::to_string(polygon) + " at ") + "point " +
                   std::to_string(point) + " has the value " + NumberText(value[d]) + " in the vertex map \"" +
                   map.name + "\", not a finite number";
    return {};
}

// A map with point values here, or whose VMAP the layer had, gets one.
template <typename Out>
bool LayerWriter<Out>::HasVmap(uint32_t m) const {
    const sim::VMapInfo &map = document_.vmaps()[m];
    const sim::LayerValues *values = source_.values(m);
    return AnyPointValue(values ? &values->points : nullptr) || layer_.vmapChunks.count({map.type, map.name});
}

template <typename Out>
bool LayerWriter<Out>::PointMaps(std::string &error) {
    const sim::VMapList &maps = document_.vmaps();
    // A map with only per-polygon values here still gets an (empty) VMAP
    // when a later map gets one: the maps then read back in the same order.
    bool laterVmap = false;
    std::vector<char> written(maps.size(), 0);
    for (uint32_t m = maps.size(); m-- > 0;) {
        const bool vmad =
            document_.CornerValueCount(m, index_) > 0 || layer_.vmadChunks.count({maps[m].type, maps[m].name});
        // Without polygons a VMAD has no POLS to follow: its map is kept by a VMAP.
        written[m] = HasVmap(m) || (vmad && (laterVmap || source_.polygonCount() == 0));
        laterVmap = laterVmap || written[m];
    }
    for (uint32_t m = 0; m < maps.size(); ++m) {
        const sim::VMapInfo &map = maps[m];
        const sim::LayerValues *values = source_.values(m);
        const sim::ValueColumn *points = values ? &values->points : nullptr;
        if (!written[m]) continue;
        auto vmpa = layer_.vmpa.find({map.type, map.name});
        if (vmpa != layer_.vmpa.end() && out_.Begin(kVmpa)) {
            out_.Bytes(vmpa->second);
            out_.End();
        }
        out_.Begin(kVmap);
        MapHeader(out_, map);
        const int dim = std::max(map.dim, 0);
        if (points && points->count() > 0 &&
            !InBlocks(
                0, source_.pointCount(),
                [&](Block &block, uint32_t i) {
                    if (!points->Has(i)) return true;
                    block.VX(i);
                    const float *value = points->Find(i);
                    if constexpr (Out::kCounting) {
                        block.error = NonFiniteValue(map, value, dim, i, UINT32_MAX);
                        block.Count(uint64_t(dim) * 4);
                    } else {
                        for (int d = 0; d < dim; ++d) block.F4(value[d]);
                    }
                    return block.error.empty();
                },
                [](const Block &) {}, error))
            return false;
        out_.End();
    }
    return true;
}

// POLS for polygons [first, last) of the layer (one type), then their PTAGs
// and VMADs, which count polygons from the start of this POLS.
template <typename Out>
bool LayerWriter<Out>::PolygonRun(uint32_t first, uint32_t last, std::string &error) {
    out_.Begin(kPols);
    out_.U4(source_.type(first));
    const bool fit = InBlocks(
        first, last,
        [&](Block &block, uint32_t k) {
            const uint32_t corners = source_.cornerCount(k);
            if (corners > kMaxCorners)
                return block.error = "a polygon of " + std::to_string(corners) + " corners: LWO2 allows " +
                                     std::to_string(kMaxCorners),
                       false;
            block.U2(corners | (uint32_t(source_.polygon(k).flags) << 10));
            for (uint32_t c = 0; c < corners; ++c) block.VX(source_.corner(k, c));
            return true;
        },
        [](const Block &) {}, error);
    if (!fit) return false;
    out_.End();
    // PTAGs in order of tag type, the surfaces' among them, as Modeler writes them.
    OtherTags(first, last, /*beforeSurface=*/true);
    SurfaceTags(first, last);
    OtherTags(first, last, /*beforeSurface=*/false);
    return CornerMaps(first, last, first == 0, error);
}

// The PTAG of surfaces. The counting walk numbers the surfaces' tags in
// order of first use, one polygon after another; the streaming walk's
// blocks read the numbers it settled.
template <typename Out>
void LayerWriter<Out>::SurfaceTags(uint32_t first, uint32_t last) {
    out_.Begin(kPtag);
    out_.U4(kSurf);
    if constexpr (Out::kCounting) {
        uint32_t surface = UINT32_MAX;
        for (uint32_t k = first; k < last; ++k)
            if (source_.polygon(k).surface != surface)
                walk_.tags.SurfaceTag(document_, surface = source_.polygon(k).surface);
        // Each polygon: its number in the run (a VX: 4 bytes from 0xFF00 on) and a 2-byte tag.
        const uint64_t count = last - first;
        out_.Count(count * 4 + (count > 0xFF00 ? (count - 0xFF00) * 2 : 0));
    } else {
        const std::vector<uint32_t> &tags = *walk_.surfaceTags;
        InBlocks(first, last, [&](Block &block, uint32_t k) {
            block.VX(k - first);
            block.U2(tags[source_.polygon(k).surface]);
            return true;
        });
    }
    out_.End();
}

// A PTAG per tag type other than the surface, in order of type: those
// before SURF, or those after it.
template <typename Out>
void LayerWriter<Out>::OtherTags(uint32_t first, uint32_t last, bool beforeSurface) {
    std::vector<LWID> order;
    for (uint32_t k = first, lastSet = 0; k < last; ++k) {
        const uint32_t set = source_.polygon(k).tags;
        if (set == lastSet) continue;  // set 0 is the empty set
        lastSet = set;
        for (const auto &tag : document_.Tags(index_, k))
            if (Writable(tag) && (tag.first < kSurf) == beforeSurface &&
                std::find(order.begin(), order.end(), tag.first) == order.end())
                order.push_back(tag.first);
    }
    // An OBJ `o` name has no place in LWO2 (its groups are PART tags): counted, left out.
    if (walk_.objectNames && beforeSurface)
        for (uint32_t k = first; k < last; ++k)
            if (source_.polygon(k).tags != 0)
                for (const auto &tag : document_.Tags(index_, k)) *walk_.objectNames += !Writable(tag);
    std::sort(order.begin(), order.end());
    for (LWID type : order) {
        out_.Begin(kPtag);
        out_.U4(type);
        for (uint32_t k = first; k < last; ++k) {
            if (source_.polygon(k).tags == 0) continue;
            for (const auto &tag : document_.Tags(index_, k)) {
                if (tag.first != type || !Writable(tag)) continue;
                out_.VX(k - first);
                out_.U2(IsNameTag(type) ? walk_.tags.IndexOf(tag.second) : uint32_t(std::stoul(tag.second)));
            }
        }
        out_.End();
    }
}

// A VMAD per map with values at corners of the run: a point that stands
// twice in a polygon holds one value for it, at its first corner. In the
// first run, a map whose VMAD the layer had gets one even when empty, after
// the VMPA that stood before it.
template <typename Out>
bool LayerWriter<Out>::CornerMaps(uint32_t first, uint32_t last, bool firstRun, std::string &error) {
    const sim::VMapList &maps = document_.vmaps();
    for (uint32_t m = 0; m < maps.size(); ++m) {
        const std::pair<LWID, std::string> key{maps[m].type, maps[m].name};
        const bool kept = firstRun && layer_.vmadChunks.count(key);
        if (document_.CornerValueCount(m, index_) == 0 && !kept) continue;
        if (auto vmpa = layer_.vmadVmpa.find(key); kept && vmpa != layer_.vmadVmpa.end() && out_.Begin(kVmpa)) {
            out_.Bytes(vmpa->second);
            out_.End();
        }
        static const sim::CornerValues kNone(0);
        const sim::LayerValues *values = source_.values(m);
        const sim::CornerValues &corners = values ? values->corners : kNone;
        const size_t dim = size_t(std::max(maps[m].dim, 0));
        if (!out_.Begin(kVmad)) continue;
        MapHeader(out_, maps[m]);
        const uint64_t header = out_.body();
        const bool finite = InBlocks(
            first, last,
            [&](Block &block, uint32_t k) {
                if (!corners.HasRun(k)) return true;  // no value for this polygon in particular
                const uint32_t count = source_.cornerCount(k);
                block.firstCorners.Find(count, [&](uint32_t j) { return source_.corner(k, j); });
                for (uint32_t c = 0; c < count; ++c) {
                    if (block.firstCorners[c] != c) continue;
                    const float *value = corners.Find(k, c);
                    if (!value) continue;
                    if constexpr (Out::kCounting)
                        if (block.error = NonFiniteValue(maps[m], value, int(dim), source_.corner(k, c), k);
                            !block.error.empty())
                            return false;
                    block.VX(source_.corner(k, c));
                    block.VX(k - first);
                    for (size_t d = 0; d < dim; ++d) block.F4(value[d]);
                }
                return true;
            },
            [](const Block &) {}, error);
        if (!finite) return false;
        out_.End(kept || out_.body() > header);
    }
    return true;
}

template <typename Out>
bool LayerWriter<Out>::Write(std::string &error) {
    out_.Begin(kLayr);
    out_.Bytes(layer_.layr);
    out_.End();
    if (!Points(error)) return false;
    if (out_.stopped()) return true;  // the sink has failed, as Finish will say
    if (!PointMaps(error)) return false;
    const uint32_t count = source_.polygonCount();
    for (uint32_t first = 0; first < count && !out_.stopped();) {
        uint32_t last = first + 1;
        // PTAG and VMAD number polygons from the start of their POLS: a run
        // longer than a VX can count goes on in another POLS.
        while (last < count && last - first <= kMaxIndex &&
               source_.polygon(last).typeIndex == source_.polygon(first).typeIndex)
            ++last;
        if (!PolygonRun(first, last, error)) return false;
        first = last;
    }
    for (const std::string &chunk : layer_.keptAfter) out_.Kept(chunk);
    return true;
}

// Both walks over the object: Plan counts (and refuses), Stream writes.
class LwoWriter {
public:
    LwoWriter(const sim::Document &document, const LwoObject &object, unsigned threads)
        : document_(document), object_(object), tags_(object.tags), threads_(std::max(threads, 1u)) {}

    // False with `error` when the object cannot be written as LWO2.
    bool Plan(std::string &error) {
        CountingOut out(sizes_);
        const WalkContext walk{tags_, nullptr, threads_, &objectNames_};
        for (const LwoLayer &layer : object_.layers) {
            if (!LayerWriter<CountingOut>(document_, layer, walk, out).Write(error)) return false;
            if (!out.fault().empty())
                return error = "layer " + std::to_string(layer.number) + ": " + out.fault(), false;
        }
        if (!TagsFit(error)) return false;
        for (const std::string &chunk : object_.keptBefore) sizes_.total += chunk.size();
        for (const std::string &tag : tags_.tags()) tagsSize_ += (tag.size() + 2) & ~uint64_t(1);
        if (!tags_.tags().empty()) sizes_.total += 8 + tagsSize_;
        if (std::string fault = LwoSizeFault(kTags, tagsSize_); !fault.empty()) return error = fault, false;
        if (std::string fault = LwoSizeFault(kForm, 4 + sizes_.total); !fault.empty()) return error = fault, false;
        return true;
    }
    // Polygons whose OBJ object name was left out; after Plan.
    uint64_t objectNames() const { return objectNames_; }
    // The FORM's whole size, header included; after Plan.

    bool Stream(const ContentSink &sink, std::string &error) {
        StreamingOut out(sizes_, sink);
        out.Raw4(kForm);
        out.Raw4(uint32_t(4 + sizes_.total));
        out.Raw4(kLwo2);
        if (!tags_.tags().empty()) {
            out.BeginSized(kTags, tagsSize_);
            for (const std::string &tag : tags_.tags()) out.S0(tag);
            out.End();
        }
        for (const std::string &chunk : object_.keptBefore) out.Kept(chunk);
        const std::vector<uint32_t> surfaceTags = tags_.SurfaceTags(document_);
        const WalkContext walk{tags_, &surfaceTags, threads_};
        for (size_t i = 0; i < object_.layers.size() && !out.stopped(); ++i)
            LayerWriter<StreamingOut>(document_, object_.layers[i], walk, out).Write(error);
        const bool written = out.Finish();
        if (out.mismatch()) error = "internal error: a chunk came out of another size than counted";
        return written && !out.mismatch();
    }

private:
    // PTAG names a tag by its 2-byte index in TAGS.
    bool TagsFit(std::string &error) const {
        const std::vector<std::string> &tags = tags_.tags();
        if (tags.size() <= kMaxTags) return true;
        return error = "the object uses " + std::to_string(tags.size()) +
                       " tag names (surfaces, parts, smoothing groups; the first beyond the limit is \"" +
                       tags[kMaxTags] + "\"): LWO2 numbers at most " + std::to_string(kMaxTags),
               false;
    }

    const sim::Document &document_;
    const LwoObject &object_;
    TagTable tags_;
    const unsigned threads_;
    ChunkSizes sizes_;
    uint64_t tagsSize_ = 0;
    uint64_t objectNames_ = 0;
};

}  // namespace

std::string LwoSizeFault(LWID chunk, uint64_t size) {
    if (size <= 0xFFFFFFFFu) return {};
    const char name[5] = {char(chunk >> 24), char(chunk >> 16), char(chunk >> 8), char(chunk), 0};
    return (chunk == kForm ? std::string("the FORM") : std::string("a ") + name + " chunk") + " would hold " +
           std::to_string(size) + " bytes: LWO2 sizes are 32-bit, at most 4294967295 (4 GiB)";
}

std::string LwoLayerPointsFault(int layer, uint64_t points) {
    if (points <= kMaxIndex + 1) return {};
    return "layer " + std::to_string(layer) + ": " + std::to_string(points) + " points: LWO2 numbers at most " +
           std::to_string(kMaxIndex + 1) + " in a layer";
}

std::string ForeseeLwoRefusal(const std::vector<LayerCount> &layers) {
    for (const LayerCount &layer : layers)
        if (std::string fault = LwoLayerPointsFault(layer.number, layer.points); !fault.empty()) return fault;
    return {};
}

bool WriteLwo(const sim::Document &document, const LwoObject &object, const ContentSink &sink, std::string &error,
              unsigned threads, std::vector<std::string> *warnings) {
    LwoWriter writer(document, object, threads);
    if (!writer.Plan(error) || !writer.Stream(sink, error)) return false;
    if (warnings && writer.objectNames() > 0)
        warnings->push_back("OBJ object names (o) left out, LWO2 has no place for them: " +
                            std::to_string(writer.objectNames()) + " polygons (their groups are kept as PART tags)");
    return true;
}

}  // namespace tool

namespace tool {

bool WriteLwoMesh(const MeshToWrite &mesh, const ContentSink &sink, WriteReport &report) {
    const LwoObject *kept = FirstKept<LwoObject>(mesh.kept);
    const LwoObject made = kept ? LwoObject() : ObjectOfLayers(mesh.layers);
    return WriteLwo(mesh.document, kept ? *kept : made, sink, report.refusal, mesh.options.threads, &report.warnings);
}

}  // namespace tool
