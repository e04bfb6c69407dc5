// The object a mesh file is read as: its layers in file order, each a layer
// of the simulated document, with the LWO2 chunks the tool keeps as bytes
// around them. An LWO2 file fills every part; a format without layers reads
// as an object of one layer (SingleLayerObject), which an LWO2 writer can
// write all the same.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sim/document/document.h"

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

// The polygon tags of the document besides the surface: Modeler's part
// (an OBJ group) and smoothing group, and an OBJ object name (`o`), which
// only an OBJ writer gives back.
inline constexpr LWID kPartTag = LWID_('P', 'A', 'R', 'T'), kSmoothingTag = LWID_('S', 'M', 'G', 'P');
inline constexpr LWID kObjectTag = LWID_('O', 'B', 'J', 'O');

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

// An object of one layer for a document layer that came from elsewhere (an
// OBJ mesh, a LightWave 5 object): its layer is number 1, as `info` and the
// messages call it.
LwoObject SingleLayerObject(uint32_t documentLayer);

}  // namespace tool
