/*
 * Writes one layer as OBJ text: mtllib lines, vertices in layer order, then faces with a usemtl
 * line where the surface changes. WriteObj collects text in a buffer and hands it to a sink in
 * pieces; FormatObj uses a sink that fills a string. UVTable numbers UVs as faces first use them,
 * so vt lines stand between the faces. A refused name or a sink that returns false ends the run,
 * and earlier pieces may already be delivered.
 */
#include <cstring>
#include <unordered_map>

#include "sim/text.h"
#include "tools/obj_format.h"
#include "tools/obj_names.h"

namespace tool {

namespace {

// Distinct UVs in order of first use, keyed by their bits.
class UVTable {
public:
    // The UV's OBJ index from 1, and whether this is its first use.
    std::pair<size_t, bool> IndexOf(const float uv[2]) {
        // The two floats fill one 64-bit key. Comparing bits keeps 0.0 and -0.0 apart as two
        // entries.
        uint64_t key;
        std::memcpy(&key, uv, sizeof key);
        auto [it, added] = index_.emplace(key, index_.size() + 1);
        return {it->second, added};
    }

private:
    std::unordered_map<uint64_t, size_t> index_;
};

bool Refuse(const std::string &element, const std::string &fault, std::string *refusal) {
    if (refusal) *refusal = element + ": it holds " + fault;
    return false;
}

// The line as read, less the line end a CRLF file left on it.
bool AppendMtllib(std::string &out, std::string_view line, std::string *refusal) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (const std::string fault = ObjNameFault(line); !fault.empty())
        return Refuse("the mtllib line " + QuotedName(line) + " cannot be written to OBJ", fault, refusal);
    sim::Append(out, line, "\n");
    return true;
}

}  // namespace

bool WriteObj(const sim::Document &document, uint32_t layer, const std::vector<std::string> &mtllibs,
              const TextSink &sink, std::string *refusal) {
    const sim::Layer &source = document.layer(layer);
    int map = document.FindVMap(LWVMAP_TXUV, kUVMapName);
    for (uint32_t i = 0; map < 0 && i < document.vmaps().size(); ++i)  // else the first UV map, as from LWO2
        if (document.vmaps()[i].type == LWVMAP_TXUV && document.vmaps()[i].dim == 2) map = int(i);
    // A map found by its name may have another dimension. The buffer for a value holds two floats,
    // so such a map is not read.
    const bool uvs = map >= 0 && document.vmaps()[uint32_t(map)].dim == 2;

    std::string out;
    constexpr size_t kPiece = 1 << 18;
    auto flush = [&](bool always) {
        // Pieces hold at least 262144 bytes, except the last, which takes whatever is left and may
        // be empty.
        if (out.size() < kPiece && !always) return true;
        bool ok = sink(out);
        out.clear();
        return ok;
    };
    for (const std::string &line : mtllibs)
        if (!AppendMtllib(out, line, refusal)) return false;
    for (uint32_t i = 0; i < source.pointCount(); ++i) {
        const sim::Vec3 &p = source.position(i);
        out += "v ";
        sim::AppendShortest(out, p[0]);
        out += ' ';
        sim::AppendShortest(out, p[1]);
        out += ' ';
        sim::AppendShortest(out, p[2]);
        out += '\n';
        if (!flush(false)) return false;
    }

    UVTable table;
    const std::string *surface = nullptr;
    std::string face;
    for (uint32_t polygon = 0; polygon < source.polygonCount(); ++polygon) {
        // The null pointer makes the first polygon write its usemtl line.
        if (!surface || *surface != document.SurfaceOf(layer, polygon)) {
            surface = &document.SurfaceOf(layer, polygon);
            if (const std::string fault = ObjNameFault(*surface); !fault.empty())
                return Refuse("the surface name " + QuotedName(*surface) + " cannot be an OBJ usemtl name", fault, refusal);
            sim::Append(out, "usemtl ", *surface, "\n");
        }
        // The face is built apart from the output, because its new vt lines must come before it.
        face = "f";
        for (uint32_t k = 0; k < source.cornerCount(polygon); ++k) {
            const uint32_t point = source.corner(polygon, k);
            face += ' ';
            // Vertices were written in layer order and OBJ counts from 1, so point 0 is vertex 1.
            sim::AppendShortest(face, point + 1);
            float uv[2];
            // The value the corner holds for this polygon comes first.
            if (uvs && (document.GetPolygonValue(uint32_t(map), layer, polygon, point, uv) ||
                        document.GetPointValue(uint32_t(map), layer, point, uv))) {
                auto [index, added] = table.IndexOf(uv);
                if (added) {
                    out += "vt ";
                    sim::AppendShortest(out, uv[0]);
                    out += ' ';
                    sim::AppendShortest(out, uv[1]);
                    out += '\n';
                }
                face += '/';
                // A corner without a UV gets no slash, so one face can mix both forms, as in "f
                // 1/1 2/2 3".
                sim::AppendShortest(face, index);
            }
        }
        sim::Append(out, face, "\n");
        if (!flush(false)) return false;
    }
    return flush(true);
}

std::string FormatObj(const sim::Document &document, uint32_t layer, const std::vector<std::string> &mtllibs,
                      std::string *refusal) {
    std::string text;
    // A refusal can come after pieces were appended, so the text is emptied. An empty layer
    // without mtllibs also gives empty text; only the refusal tells them apart.
    if (!WriteObj(document, layer, mtllibs, [&](std::string_view piece) { return text.append(piece), true; }, refusal))
        text.clear();
    return text;
}

}  // namespace tool
