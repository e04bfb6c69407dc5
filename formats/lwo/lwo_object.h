// What LWO2 keeps of an object for its writer (its kind of KeptByFormat,
// formats/mesh_format.h): the layers in file order, each a layer of the
// simulated document, with the chunks the reader does not read kept as bytes
// around them. An LWO2 file fills every part, a LightWave 5 object its one
// layer and its tags; layers from another format become an object of those
// layers alone (ObjectOfLayers), which the writer writes all the same.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "formats/mesh_format.h"
#include "formats/polygon_tags.h"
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

struct LwoObject : KeptByFormat {
    std::vector<std::string> tags;        // the TAGS strings, in file order
    std::vector<std::string> keptBefore;  // whole chunks before the first LAYR
    std::vector<LwoLayer> layers;
    // The names of its SURF chunks, in file order.
    std::vector<std::string> SurfaceSettings() const override;
    // The COLR of each SURF chunk that has one, in file order.
    std::vector<SurfaceBaseColour> BaseColours() const override;
};

// An object of those layers alone, for layers that came from elsewhere (an
// OBJ mesh, a glTF scene): each with its number and no name.
LwoObject ObjectOfLayers(const std::vector<FileLayer> &layers);
// The object of one layer, number 1, as `info` and the messages call it (a
// LightWave 5 object's, or one made in a test).
LwoObject SingleLayerObject(uint32_t documentLayer);
// The object's layers as every format names them: each LAYR's number, name
// and parent.
std::vector<FileLayer> FileLayersOf(const LwoObject &object);

}  // namespace tool
