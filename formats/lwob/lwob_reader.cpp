// The LWOB reader: PNTS, SRFS, POLS (with their detail polygons) and CRVS.
// Surface numbers count from 1 into SRFS; in POLS a negative one says that
// a count of detail polygons follows the polygon, which is then read like
// any other (detail polygons may have details of their own).
#include <stdexcept>

#include "sim/document/text.h"

#include "formats/lwo_cursor.h"
#include "formats/lwo_points.h"
#include "formats/lwob/lwob_format.h"

namespace tool {

namespace {

using namespace lwo;
using namespace lwob;

// Walks the chunks of one FORM in file order and turns them into a layer of the document, with the
// surface names going into the object's tags as well. Parse bounds each chunk and hands it to
// Chunk, which picks the method for its id. Those methods share `points_` and `surfaces_`, the
// tables that turn the file's numbers into the document's, so PNTS and SRFS have to precede the
// polygons that use them. A failure leaves its text in `error_` and travels back as false, and
// Parse copies it out. ParseLwob makes a new parser for each object, as the tables are not reset
// between runs.
class LwobParser {
public:
    LwobParser(const std::string &bytes, const std::string &name, sim::Document &document, LwoObject &object)
        : bytes_(bytes), name_(name), document_(document), object_(object) {}

    bool Parse(std::vector<std::string> &warnings, std::string &error);

private:
    // Returns false in every case, so that a caller can record the reason and leave in one
    // statement.
    bool Fail(const std::string &what) {
        error_ = name_ + ": " + what;
        return false;
    }
    bool FailIn(LWID id, size_t offset, const std::string &what) {
        return Fail("chunk " + sim::IdText(id) + " at byte " + std::to_string(offset) + ": " + what);
    }
    bool Chunk(LWID id, size_t offset, size_t begin, size_t end);
    bool Points(ChunkCursor &in, size_t offset);
    bool SurfaceNames(ChunkCursor &in, size_t offset);
    // POLS (curves false) or CRVS (curves true).
    bool Polygons(ChunkCursor &in, LWID id, size_t offset, bool curves);

    // Held by reference, so the bytes must outlive the parser.
    const std::string &bytes_;
    std::string name_;
    sim::Document &document_;
    LwoObject &object_;
    uint32_t layer_ = 0;
    std::string error_;
    std::vector<uint32_t> points_;    // of the latest PNTS, to which polygons refer
    std::vector<uint32_t> surfaces_;  // SRFS name k + 1 → document surface
    std::vector<uint32_t> corners_;   // kept from polygon to polygon
    size_t surfaceSettings_ = 0;      // SURF chunks, not kept
};

// The header is checked before the document is touched: bytes that are no LWOB add no layer. A
// later failure leaves the layer with what was read so far. `warnings` is added to on success
// alone.
bool LwobParser::Parse(std::vector<std::string> &warnings, std::string &error) {
    ChunkCursor head(bytes_, 0, bytes_.size());
    uint32_t form = 0, size = 0, type = 0;
    if (!head.U4(form) || !head.U4(size) || !head.U4(type) || form != kForm || type != kLwob)
        return error = name_ + ": not a LightWave 5 object (no FORM of type LWOB at byte 0)", false;
    // The size leaves out the FORM's own first 8 bytes: a size of 100 ends at byte 108. Bytes
    // after that end are ignored.
    if (size_t(size) + 8 > bytes_.size())
        return error = name_ + ": the FORM's size " + std::to_string(size) + " runs past the end of the file (" +
                       std::to_string(bytes_.size()) + " bytes)",
               false;
    layer_ = document_.AddLayer(sim::LayerRole::None, 1);
    object_ = SingleLayerObject(layer_);
    const size_t end = size_t(size) + 8;
    // The first chunk follows three 4-byte words, hence 12. A FORM size below 5 gives no chunks
    // and an empty layer.
    for (size_t at = 12; at < end;) {
        ChunkCursor header(bytes_, at, end);
        uint32_t id = 0, length = 0;
        if (!header.U4(id) || !header.U4(length))
            return error = name_ + ": truncated chunk header at byte " + std::to_string(at), false;
        const size_t begin = at + 8;
        // The header's 8 bytes were read within `end`, so `begin` is at most `end` and the
        // subtraction cannot wrap.
        if (length > end - begin) {
            FailIn(id, at,
                   "its size " + std::to_string(length) + " runs past its FORM (which ends at byte " +
                       std::to_string(end) + ")");
            return error = error_, false;
        }
        if (!Chunk(id, at, begin, begin + length)) return error = error_, false;
        // Chunks are padded to even length, and the size leaves out the pad: 5 bytes from byte 20
        // put the next header at 26. If the last pad is absent, `at` passes `end` by one and the
        // loop still stops.
        at = begin + length + (length & 1);
    }
    if (surfaceSettings_ > 0)
        warnings.push_back(name_ + ": the settings of " + std::to_string(surfaceSettings_) +
                           (surfaceSettings_ == 1 ? " surface" : " surfaces") +
                           " (LightWave 5 SURF chunks) are not carried: LWO2 lays them out otherwise; the "
                           "polygons keep their surface names");
    return true;
}

bool LwobParser::Chunk(LWID id, size_t offset, size_t begin, size_t end) {
    // The cursor ends with the chunk, so no read strays into the next one. Parse advances by the
    // chunk's size, whatever was consumed here.
    ChunkCursor in(bytes_, begin, end);
    if (id == kPnts) return Points(in, offset);
    if (id == kSrfs) return SurfaceNames(in, offset);
    if (id == kPols) return Polygons(in, id, offset, false);
    if (id == kCrvs) return Polygons(in, id, offset, true);
    if (id == kSurf) ++surfaceSettings_;
    return true;  // nothing else of an LWOB has a place in the document or in LWO2
}

// A further PNTS adds to the same layer, but polygons after it index its own points from 0.
bool LwobParser::Points(ChunkCursor &in, size_t offset) {
    std::string fault;
    return ReadPoints(in, document_, layer_, points_, fault) || FailIn(kPnts, offset, fault);
}

bool LwobParser::SurfaceNames(ChunkCursor &in, size_t offset) {
    while (in.More()) {
        std::string surface;
        if (!in.S0(surface)) return FailIn(kSrfs, offset, "a surface name without its terminating zero");
        // Both lists grow by one per name, repeated names included, so a name's position keeps
        // matching its number in the file. A second SRFS continues the numbering.
        object_.tags.push_back(surface);
        surfaces_.push_back(document_.InternSurface(surface));
    }
    return true;
}

bool LwobParser::Polygons(ChunkCursor &in, LWID id, size_t offset, bool curves) {
    const LWID type = curves ? LWPOLTYPE_CURV : LWPOLTYPE_FACE;
    // A running total in place of recursion, so deeply nested details use no more stack.
    uint64_t detailsDue = 0;  // detail polygons announced and not yet read
    while (in.More()) {
        const size_t entry = in.at();
        const auto truncated = [&] { return "truncated polygon at byte " + std::to_string(entry); };
        uint32_t count = 0;
        if (!in.U2(count)) return FailIn(id, offset, truncated());
        corners_.resize(count);
        for (uint32_t &corner : corners_) {
            uint32_t index = 0;
            if (!in.U2(index)) return FailIn(id, offset, truncated());
            // With no PNTS before it, `points_` is empty and any index is refused here.
            if (index >= points_.size())
                return FailIn(id, offset,
                              "point index " + std::to_string(index) + " out of range (" +
                                  std::to_string(points_.size()) + " points)");
            corner = points_[index];
        }
        uint32_t word = 0, flags = 0;
        if (!in.U2(word) || (curves && !in.U2(flags))) return FailIn(id, offset, truncated());
        // The 16 bits are reread as signed: 0xFFFE becomes -2, which means surface 2 with details
        // to follow.
        const int surface = int16_t(uint16_t(word));
        const bool details = surface < 0 && !curves;
        // A curve has no detail polygons: its number is never negative.
        const uint32_t number = details ? uint32_t(-surface) : surface > 0 ? uint32_t(surface) : 0;
        // Zero must be refused here, since `number - 1` below would wrap.
        if (number < 1 || number > surfaces_.size())
            return FailIn(id, offset,
                          "surface number " + std::to_string(surface) + " at byte " + std::to_string(entry) +
                              " is out of range (" + std::to_string(surfaces_.size()) + " surfaces in SRFS so far)");
        uint32_t polygon = 0;
        // This failure leaves as an exception, not through `error`, so callers of ParseLwob must
        // expect std::length_error.
        if (!document_.AppendPolygon(layer_, corners_.data(), count, surfaces_[number - 1], type, polygon))
            throw std::length_error("too many corners in one layer");
        // A curve's flags say whether its first and last points are control points, as in LWO2.
        if (curves) document_.SetFlags(layer_, polygon, uint8_t(flags & 0x3F));
        // The polygon just read settles one due before its own details are added. With 2 due, a
        // detail that announces 1 more gives 2 - 1 + 1 = 2.
        if (detailsDue > 0) --detailsDue;
        if (details) {
            uint32_t more = 0;
            if (!in.U2(more))
                return FailIn(id, offset, "no count of detail polygons at byte " + std::to_string(in.at()));
            detailsDue += more;
        }
    }
    // Details must lie in the same chunk as their polygon; the count does not carry over to a
    // later POLS.
    if (detailsDue > 0)
        return FailIn(id, offset, std::to_string(detailsDue) + " announced detail polygons are missing at its end");
    return true;
}

}  // namespace

// Input shorter than 12 bytes fails one of the reads and gives false. The size is read just to
// reach the type and is not checked.
bool IsForm(const std::string &bytes, LWID type) {
    ChunkCursor head(bytes, 0, bytes.size());
    uint32_t form = 0, size = 0, kind = 0;
    return head.U4(form) && head.U4(size) && head.U4(kind) && form == kForm && kind == type;
}

bool ParseLwob(const std::string &bytes, const std::string &name, sim::Document &document, LwoObject &object,
               std::vector<std::string> &warnings, std::string &error) {
    return LwobParser(bytes, name, document, object).Parse(warnings, error);
}

}  // namespace tool

namespace tool {

// Copies no more than the 12 bytes IsForm reads, not the whole file; a shorter view is passed on
// as it is and gives false.
bool IsLwobForm(std::string_view bytes) { return IsForm(std::string(bytes.substr(0, 12)), lwob::kLwob); }

bool ReadLwobMesh(const std::string &bytes, const std::string &name, sim::Document &document, MeshFile &file,
                  std::string &error) {
    return ParseLwob(bytes, name, document, file.object, file.warnings, error);
}

}  // namespace tool
