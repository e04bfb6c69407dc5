// LightWave 5 objects (an IFF FORM of type LWOB) for the tool: one layer of
// points, FACE polygons (detail polygons included) and CURV curves, each of
// a surface named in SRFS. The object comes back as one of one layer whose
// tags are the SRFS names, which the LWO2 writer takes as it is; the LWOB
// surface settings (SURF) have another layout than LWO2's and are dropped,
// with a warning.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sim/document/document.h"
#include "formats/lwo/lwo_format.h"

namespace tool {

namespace lwob {
inline constexpr LWID kLwob = LWID_('L', 'W', 'O', 'B'), kSrfs = LWID_('S', 'R', 'F', 'S');
inline constexpr LWID kCrvs = LWID_('C', 'R', 'V', 'S');
}  // namespace lwob

// Whether `bytes` begin with the header of an IFF FORM of that type.
bool IsForm(const std::string &bytes, LWID type);

// LWOB in the shape of every format (formats/mesh_format.h): read only,
// the file keeping its LwoObject, which the LWO2 writer writes.
bool IsLwobForm(std::string_view bytes);
bool ReadLwobMesh(const std::string &bytes, const std::string &name, const ReadOptions &options,
                  sim::Document &document, MeshFile &file, std::string &error);

// Reads the object into a new layer (number 1) of `document`. False with
// `error` naming the file, the chunk and its byte offset. `warnings` hears
// what the object holds that is not kept, each once, naming the file.
bool ParseLwob(const std::string &bytes, const std::string &name, sim::Document &document, LwoObject &object,
               std::vector<std::string> &warnings, std::string &error);

}  // namespace tool
