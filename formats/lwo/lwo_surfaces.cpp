// SURF and CLIP chunks are kept by the reader as whole chunks (header and
// pad included). A SURF body is its name, its source name, then sub-chunks
// (ID, U2 size); an image is named in a BLOK sub-chunk by an IMAG sub-chunk
// holding the CLIP's index (VX).
#include "formats/lwo/lwo_surfaces.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "formats/lwo_cursor.h"

namespace tool {

namespace {

using namespace lwo;
constexpr LWID kClip = LWID_('C', 'L', 'I', 'P'), kBlok = LWID_('B', 'L', 'O', 'K'), kImag = LWID_('I', 'M', 'A', 'G');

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

// A BLOK's sub-chunks with each IMAG index replaced by `image(index)`.
template <typename Image>
std::string RewriteBlock(const std::string &chunk, size_t begin, size_t end, Image &image) {
    std::string block;
    SubChunk sub{};
    size_t at = begin;
    for (; at < end && SubChunkAt(chunk, at, end, sub); at = sub.next) {
        uint32_t index = 0;
        ChunkCursor value(chunk, sub.data, sub.data + sub.size);
        if (sub.id != kImag || !value.VX(index)) {
            block.append(chunk, at, sub.next - at);
            continue;
        }
        std::string imag;
        PutVX(imag, image(index));
        PutU4(block, kImag), PutU2(block, uint32_t(imag.size())), block += imag;
    }
    return block.append(chunk, at, end - at);  // what is no sub-chunk, as it was
}

// The SURF chunk named `name`, each image it names by image(index).
template <typename Image>
std::string RewriteSurface(const std::string &chunk, const std::string &name, Image &&image) {
    const size_t end = 8 + BodySize(chunk);
    ChunkCursor in(chunk, 8, end);
    std::string oldName, source, body;
    in.S0(oldName);
    in.S0(source);
    PutS0(body, name);
    PutS0(body, source);
    SubChunk sub{};
    size_t at = in.at();
    for (; at < end && SubChunkAt(chunk, at, end, sub); at = sub.next) {
        if (sub.id != kBlok) {
            body.append(chunk, at, sub.next - at);
            continue;
        }
        const std::string block = RewriteBlock(chunk, sub.data, sub.data + sub.size, image);
        PutU4(body, kBlok), PutU2(body, uint32_t(block.size())), body += block;
        if (block.size() % 2) body += '\0';
    }
    body.append(chunk, at, end - at);
    return WholeChunk(kSurf, body);
}

std::string RenumberedClip(const std::string &chunk, uint32_t index) {
    std::string copy = chunk;
    for (int k = 0; k < 4; ++k) copy[8 + size_t(k)] = char(index >> (24 - 8 * k));
    return copy;
}

}  // namespace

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
        std::string surface = RewriteSurface(*bg->second, resultName, image);
        carried.chunks.push_back(std::move(surface));
    }
    return carried;
}

}  // namespace tool
