// LightWave objects (LWO2: an IFF FORM of type LWO2) for the tool. The reader
// puts every layer's points, polygons, polygon tags and vertex maps into the
// simulated document and keeps everything else as bytes; the writer gives
// back the whole object, each kept chunk in its place.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sim/document/document.h"
#include "formats/obj/obj_format.h"

namespace tool {

namespace lwo {
inline constexpr LWID kForm = LWID_('F', 'O', 'R', 'M'), kLwo2 = LWID_('L', 'W', 'O', '2');
inline constexpr LWID kTags = LWID_('T', 'A', 'G', 'S'), kLayr = LWID_('L', 'A', 'Y', 'R');
inline constexpr LWID kPnts = LWID_('P', 'N', 'T', 'S'), kBbox = LWID_('B', 'B', 'O', 'X');
inline constexpr LWID kVmap = LWID_('V', 'M', 'A', 'P'), kVmad = LWID_('V', 'M', 'A', 'D');
inline constexpr LWID kVmpa = LWID_('V', 'M', 'P', 'A'), kPols = LWID_('P', 'O', 'L', 'S');
inline constexpr LWID kPtag = LWID_('P', 'T', 'A', 'G'), kSurf = LWID_('S', 'U', 'R', 'F');
// Polygon tags whose value indexes TAGS (a name); others keep their number.
inline bool IsNameTag(LWID type) {
    return type == kSurf || type == LWID_('P', 'A', 'R', 'T') || type == LWID_('S', 'M', 'G', 'P');
}
}  // namespace lwo

struct LwoLayer {
    int number = 0;    // the LAYR number
    std::string layr;  // the LAYR chunk's body, as read
    uint32_t documentLayer = 0;
    // The VMPA body that stood before the VMAP, and before the first VMAD, of
    // (type, name) in this layer.
    std::map<std::pair<LWID, std::string>, std::string> vmpa, vmadVmpa;
    // The (type, name) of every VMAP and VMAD the layer had, so that a map
    // without values is written again: it exists in Modeler all the same.
    std::set<std::pair<LWID, std::string>> maps;
    std::set<std::pair<LWID, std::string>> vmapChunks, vmadChunks;  // the same, by chunk
    std::vector<std::string> keptAfter;                             // whole chunks that followed this layer's LAYR
};

struct LwoObject {
    std::vector<std::string> tags;        // the TAGS strings, in file order
    std::vector<std::string> keptBefore;  // whole chunks before the first LAYR
    std::vector<LwoLayer> layers;
    // The layer of that number, or null.
    const LwoLayer *Layer(int number) const;
    std::string LayerNumbers() const;  // "1, 2, 5", for messages
};

// Reads every layer of the object into the document, each with no role; a
// LightWave 5 object (LWOB) as its one layer (formats/lwob/lwob_format.h).
// False with `error` naming the file, the chunk and its byte offset (or the
// reason the file could not be read: platform/input_file.h). "-" is standard input.
bool ReadLwo(const std::string &path, sim::Document &document, LwoObject &object, std::string &error);
bool ParseLwo(const std::string &bytes, const std::string &name, sim::Document &document, LwoObject &object,
              std::string &error);

// Writes the object as LWO2 to `sink`, in pieces of a few hundred kilobytes:
// TAGS first, then per layer LAYR, PNTS, BBOX (recomputed), the VMAPs (each
// after its VMPA), and for each run of polygons of one type POLS, its PTAGs
// (in order of tag type) and VMADs (the first after its VMPA); kept chunks
// in their places. A map the layer had only as a VMAD gets no VMAP, unless
// a later map has one there: it then gets an empty one, so that the maps
// read back in the same order. Positions become 32-bit floats
// here, rounded once. False with `error` when a polygon has more corners
// than LWO2 allows (1023), a layer more than 16,777,216 points (a VX index
// holds 24 bits), the object more than 65,536 tag names (PTAG's 2-byte
// index), a finite position is beyond the 32-bit float range, or a chunk or
// the file would pass 4 GiB (32-bit sizes): all found before anything goes
// to the sink, the error naming the layer (its LAYR number) or element and
// the limit. False (error untouched) when the sink is. After a write,
// `warnings` (when given) hears what LWO2 could not hold: OBJ object names.
bool WriteLwo(const sim::Document &document, const LwoObject &object, const TextSink &sink, std::string &error,
              std::vector<std::string> *warnings = nullptr);
// Why a chunk of `size` bytes of body (for kForm: the FORM's size field,
// its type included) cannot be written; empty when it can.
std::string LwoSizeFault(LWID chunk, uint64_t size);
// The same, as one string.
bool FormatLwo(const sim::Document &document, const LwoObject &object, std::string &bytes, std::string &error);

// An object of one layer for a document layer that came from elsewhere (an
// OBJ mesh, a LightWave 5 object): its layer is number 1, as `info` and the
// messages call it.
LwoObject SingleLayerObject(uint32_t documentLayer);

}  // namespace tool
