// SURF and CLIP chunks are kept by the reader as whole chunks (header and
// pad included). A SURF body is its name, its source name, then sub-chunks
// (ID, U2 size); an image is named in a BLOK sub-chunk by an IMAG sub-chunk
// holding the CLIP's index (VX); an envelope (ENVL) by its index (VX) after
// the values of many sub-chunks (EnvelopeAt). A carried surface takes the
// CLIPs and ENVLs it names along, renumbered where the foreground's index
// holds another.
#include "formats/lwo/lwo_surfaces.h"

#include <algorithm>
#include <functional>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "formats/lwo_cursor.h"

namespace tool {

namespace {

using namespace lwo;
constexpr LWID kClip = LWID_('C', 'L', 'I', 'P'), kBlok = LWID_('B', 'L', 'O', 'K'), kImag = LWID_('I', 'M', 'A', 'G');
constexpr LWID kEnvl = LWID_('E', 'N', 'V', 'L');

LWID IdOf(const std::string &chunk) {
    uint32_t id = 0;
    ChunkCursor in(chunk, 0, chunk.size());
    return in.U4(id) ? id : 0;
}

void PutU2(std::string &out, uint32_t value) { out += char(value >> 8), out += char(value); }
void PutU4(std::string &out, uint32_t value) { PutU2(out, value >> 16), PutU2(out, value & 0xFFFF); }
void PutVX(std::string &out, uint32_t value) {
    if (value < 0xFF00) return PutU2(out, value);
    PutU4(out, value | 0xFF000000u);
}
void PutS0(std::string &out, const std::string &text) { out += text, out.append(text.size() % 2 ? 1 : 2, '\0'); }
std::string WholeChunk(LWID id, const std::string &body) {
    std::string chunk;
    PutU4(chunk, id);
    PutU4(chunk, uint32_t(body.size()));
    chunk += body;
    if (body.size() % 2) chunk += '\0';
    return chunk;
}

// A chunk's body size from its header (the pad is no part of it).
size_t BodySize(const std::string &chunk) {
    ChunkCursor in(chunk, 4, chunk.size());
    uint32_t size = 0;
    return in.U4(size) && size <= chunk.size() - 8 ? size : 0;
}

// Every kept chunk of the object, in file order.
template <typename Visit>
void EachKept(const LwoObject &object, Visit &&visit) {
    for (const std::string &chunk : object.keptBefore) visit(chunk);
    for (const LwoLayer &layer : object.layers)
        for (const std::string &chunk : layer.keptAfter) visit(chunk);
}

std::unordered_map<std::string, const std::string *> SurfacesByName(const LwoObject &object) {
    std::unordered_map<std::string, const std::string *> surfaces;
    EachKept(object, [&](const std::string &chunk) {
        std::string name;
        ChunkCursor in(chunk, 8, 8 + BodySize(chunk));
        if (IdOf(chunk) == kSurf && in.S0(name)) surfaces.emplace(name, &chunk);  // the first of a name counts
    });
    return surfaces;
}

std::map<uint32_t, const std::string *> ClipsByIndex(const LwoObject &object) {
    std::map<uint32_t, const std::string *> clips;
    EachKept(object, [&](const std::string &chunk) {
        uint32_t index = 0;
        ChunkCursor in(chunk, 8, 8 + BodySize(chunk));
        if (IdOf(chunk) == kClip && in.U4(index)) clips.emplace(index, &chunk);
    });
    return clips;
}

struct SubChunk {
    LWID id;
    size_t data, size, next;  // its data, their size, where the next sub-chunk begins
};

// The sub-chunk at `at` (ID, U2 size) within [at, end), or false when none fits there.
bool SubChunkAt(const std::string &bytes, size_t at, size_t end, SubChunk &sub) {
    ChunkCursor in(bytes, at, end);
    uint32_t id = 0, size = 0;
    if (!in.U4(id) || !in.U2(size) || size > end - in.at()) return false;
    sub = {id, in.at(), size, std::min(in.at() + size + (size & 1), end)};
    return true;
}

// Where a sub-chunk holds an envelope's index (VX, 0: none): after its
// values, at this offset into its data; -1 where it holds none. `level` is
// where the sub-chunk stands: in the SURF, in a BLOK, in a BLOK's header
// (IMAP, PROC, GRAD, SHDR) or in a texture map (TMAP).
enum class Level { Surface, Block, BlockHeader, TextureMap };

int EnvelopeAt(Level level, LWID id) {
    const auto is = [&](const char *name) { return id == LWID_(name[0], name[1], name[2], name[3]); };
    switch (level) {
    case Level::Surface:
        if (is("COLR") || is("LCOL")) return 12;
        for (const char *name : {"DIFF", "LUMI", "SPEC", "REFL", "TRAN", "TRNL", "GLOS", "SHRP", "BUMP", "RSAN", "RBLR",
                                 "TBLR", "RIND", "CLRH", "CLRF", "ADTR", "GVAL", "LSIZ"})
            if (is(name)) return 4;
        return -1;
    case Level::Block: return is("WRPW") || is("WRPH") || is("TAMP") ? 4 : -1;
    case Level::BlockHeader: return is("OPAC") ? 6 : -1;
    case Level::TextureMap: return is("CNTR") || is("SIZE") || is("ROTA") ? 12 : is("FALL") ? 14 : -1;
    }
    return -1;
}

bool IsBlockHeader(LWID id) {
    return id == LWID_('I', 'M', 'A', 'P') || id == LWID_('P', 'R', 'O', 'C') || id == LWID_('G', 'R', 'A', 'D') ||
           id == LWID_('S', 'H', 'D', 'R');
}

// What a carried surface names by index: images (CLIP) and envelopes (ENVL).
struct References {
    std::function<uint32_t(uint32_t)> image, envelope;
};

void PutSubChunk(std::string &out, LWID id, const std::string &data) {
    PutU4(out, id), PutU2(out, uint32_t(data.size())), out += data;
    if (data.size() % 2) out += '\0';
}

// The data of sub-chunk `sub` with the VX at `offset` replaced by map(VX).
std::string WithIndex(const std::string &chunk, const SubChunk &sub, size_t offset,
                      const std::function<uint32_t(uint32_t)> &map) {
    uint32_t index = 0;
    ChunkCursor value(chunk, sub.data + offset, sub.data + sub.size);
    if (offset > sub.size || !value.VX(index)) return chunk.substr(sub.data, sub.size);  // not as expected: kept
    std::string data = chunk.substr(sub.data, offset);
    PutVX(data, map(index));
    return data.append(chunk, value.at(), sub.data + sub.size - value.at());
}

// The sub-chunks in [begin, end) at `level`, each index they hold to an image or an envelope rewritten.
std::string RewriteSubChunks(const std::string &chunk, size_t begin, size_t end, Level level, const References &refs) {
    std::string out;
    SubChunk sub{};
    size_t at = begin;
    bool first = true;
    for (; at < end && SubChunkAt(chunk, at, end, sub); at = sub.next, first = false) {
        std::string data;
        if (level == Level::Surface && sub.id == kBlok) {
            data = RewriteSubChunks(chunk, sub.data, sub.data + sub.size, Level::Block, refs);
        } else if (level == Level::Block && first && IsBlockHeader(sub.id)) {
            // Its ordinal string, then sub-chunks of its own.
            ChunkCursor in(chunk, sub.data, sub.data + sub.size);
            std::string ordinal;
            if (!in.S0(ordinal)) {
                out.append(chunk, at, sub.next - at);
                continue;
            }
            data = chunk.substr(sub.data, in.at() - sub.data) +
                   RewriteSubChunks(chunk, in.at(), sub.data + sub.size, Level::BlockHeader, refs);
        } else if (level == Level::Block && sub.id == LWID_('T', 'M', 'A', 'P')) {
            data = RewriteSubChunks(chunk, sub.data, sub.data + sub.size, Level::TextureMap, refs);
        } else if (level == Level::Block && sub.id == kImag) {
            data = WithIndex(chunk, sub, 0, refs.image);
        } else if (const int offset = EnvelopeAt(level, sub.id); offset >= 0) {
            data = WithIndex(chunk, sub, size_t(offset), refs.envelope);
        } else {
            out.append(chunk, at, sub.next - at);
            continue;
        }
        PutSubChunk(out, sub.id, data);
    }
    return out.append(chunk, at, end - at);  // what is no sub-chunk, as it was
}

// The SURF chunk named `name`, each image and envelope it names rewritten.
std::string RewriteSurface(const std::string &chunk, const std::string &name, const References &refs) {
    const size_t end = 8 + BodySize(chunk);
    ChunkCursor in(chunk, 8, end);
    std::string oldName, source, body;
    in.S0(oldName);
    in.S0(source);
    PutS0(body, name);
    PutS0(body, source);
    body += RewriteSubChunks(chunk, in.at(), end, Level::Surface, refs);
    return WholeChunk(kSurf, body);
}

std::string RenumberedClip(const std::string &chunk, uint32_t index) {
    std::string copy = chunk;
    for (int k = 0; k < 4; ++k) copy[8 + size_t(k)] = char(index >> (24 - 8 * k));
    return copy;
}

// An ENVL body begins with its index (VX).
std::map<uint32_t, const std::string *> EnvelopesByIndex(const LwoObject &object) {
    std::map<uint32_t, const std::string *> envelopes;
    EachKept(object, [&](const std::string &chunk) {
        uint32_t index = 0;
        ChunkCursor in(chunk, 8, 8 + BodySize(chunk));
        if (IdOf(chunk) == kEnvl && in.VX(index)) envelopes.emplace(index, &chunk);
    });
    return envelopes;
}

std::string RenumberedEnvelope(const std::string &chunk, uint32_t index) {
    ChunkCursor in(chunk, 8, 8 + BodySize(chunk));
    uint32_t old = 0;
    in.VX(old);
    std::string body;
    PutVX(body, index);
    body.append(chunk, in.at(), 8 + BodySize(chunk) - in.at());
    return WholeChunk(kEnvl, body);
}

}  // namespace

std::vector<std::string> LwoObject::SurfaceSettings() const {
    std::vector<std::string> names;
    EachKept(*this, [&](const std::string &chunk) {
        if (IdOf(chunk) == kSurf && chunk.size() > 8) names.emplace_back(chunk.c_str() + 8);
    });
    return names;
}

std::vector<SurfaceBaseColour> LwoObject::BaseColours() const {
    std::vector<SurfaceBaseColour> colours;
    EachKept(*this, [&](const std::string &chunk) {
        if (IdOf(chunk) != kSurf) return;
        const size_t end = 8 + BodySize(chunk);
        ChunkCursor in(chunk, 8, end);
        std::string name, source;
        if (!in.S0(name) || !in.S0(source)) return;
        SubChunk sub{};
        for (size_t at = in.at(); at < end && SubChunkAt(chunk, at, end, sub); at = sub.next) {
            if (sub.id != LWID_('C', 'O', 'L', 'R')) continue;
            ChunkCursor value(chunk, sub.data, sub.data + sub.size);
            SurfaceBaseColour colour{name, {}};
            if (value.F4(colour.rgb[0]) && value.F4(colour.rgb[1]) && value.F4(colour.rgb[2]))
                colours.push_back(std::move(colour));
            return;
        }
    });
    return colours;
}

CarriedSurfaces CarrySurfaces(const LwoObject &foreground, const LwoObject &background,
                              const std::vector<std::string> &used, const std::vector<std::string> &taken) {
    const auto fgSurfaces = SurfacesByName(foreground), bgSurfaces = SurfacesByName(background);
    const auto fgClips = ClipsByIndex(foreground), bgClips = ClipsByIndex(background);
    std::unordered_set<std::string> names(taken.begin(), taken.end());
    for (const auto &[name, chunk] : fgSurfaces) names.insert(name);
    uint32_t nextClip = 1;
    if (!fgClips.empty()) nextClip = std::max(nextClip, fgClips.rbegin()->first + 1);
    if (!bgClips.empty()) nextClip = std::max(nextClip, bgClips.rbegin()->first + 1);
    std::map<uint32_t, uint32_t> clipIndex;  // background CLIP → its index in the result
    CarriedSurfaces carried;
    const auto fgEnvelopes = EnvelopesByIndex(foreground), bgEnvelopes = EnvelopesByIndex(background);
    uint32_t nextEnvelope = 1;
    if (!fgEnvelopes.empty()) nextEnvelope = std::max(nextEnvelope, fgEnvelopes.rbegin()->first + 1);
    if (!bgEnvelopes.empty()) nextEnvelope = std::max(nextEnvelope, bgEnvelopes.rbegin()->first + 1);
    std::map<uint32_t, uint32_t> envelopeIndex;  // background ENVL → its index in the result

    // The index in the result of the background's ENVL `index` (0: none), carrying it on first use.
    const auto envelope = [&](uint32_t index) -> uint32_t {
        if (auto known = envelopeIndex.find(index); known != envelopeIndex.end()) return known->second;
        const auto chunk = bgEnvelopes.find(index);
        if (index == 0 || chunk == bgEnvelopes.end()) return index;
        const auto same = fgEnvelopes.find(index);
        uint32_t result = index;
        if (same == fgEnvelopes.end()) carried.chunks.push_back(*chunk->second);
        else if (*same->second != *chunk->second)
            carried.chunks.push_back(RenumberedEnvelope(*chunk->second, result = nextEnvelope++));
        envelopeIndex.emplace(index, result);
        return result;
    };

    // The index in the result of the background's CLIP `index`, carrying it on first use.
    const auto image = [&](uint32_t index) -> uint32_t {
        if (auto known = clipIndex.find(index); known != clipIndex.end()) return known->second;
        const auto clip = bgClips.find(index);
        if (clip == bgClips.end()) return index;  // names no image here: left as it was
        const auto same = fgClips.find(index);
        uint32_t result = index;
        if (same == fgClips.end()) carried.chunks.push_back(*clip->second);
        else if (*same->second != *clip->second)
            carried.chunks.push_back(RenumberedClip(*clip->second, result = nextClip++));
        clipIndex.emplace(index, result);
        return result;
    };

    for (const std::string &name : used) {
        const auto bg = bgSurfaces.find(name);
        if (bg == bgSurfaces.end()) continue;
        const auto fg = fgSurfaces.find(name);
        std::string resultName = name;
        if (fg != fgSurfaces.end()) {
            if (*fg->second == *bg->second) continue;  // the same surface: the foreground's serves
            for (int k = 1; names.count(resultName); ++k)
                resultName = name + (k == 1 ? std::string(" (background)") : " (background " + std::to_string(k) + ")");
            names.insert(resultName);
            carried.renamed.emplace_back(name, resultName);
        }
        // The images it names go in first: CLIP chunks before the SURF, as LightWave writes them.
        std::string surface = RewriteSurface(*bg->second, resultName, References{image, envelope});
        carried.chunks.push_back(std::move(surface));
    }
    return carried;
}

}  // namespace tool
