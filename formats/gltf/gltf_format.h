// glTF 2.0 for the tool: a reader of .gltf (JSON, its buffers in data: URIs
// or in files beside it) and .glb (the binary container) into one layer of
// the simulated document, and a writer of layers as either. The JSON is
// parsed by nlohmann::json; the container, the accessors and every index
// and count in them are checked here against the bytes the file holds
// before anything is read through them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/mesh_format.h"
#include "sim/document/document.h"

namespace tool {

// glTF in the shape of every format (formats/mesh_format.h): one reader for
// both containers, a writer for each (.gltf with its buffer embedded, .glb)
// of every layer of the file. External buffers are read through
// `options.files`.
bool ReadGltfMesh(const std::string &bytes, const std::string &name, const ReadOptions &options,
                  sim::Document &document, MeshFile &file, std::string &error);
bool WriteGltfMesh(const MeshToWrite &mesh, const ContentSink &sink, WriteReport &report);
bool WriteGlbMesh(const MeshToWrite &mesh, const ContentSink &sink, WriteReport &report);

// Whether the bytes are glTF: the GLB magic, or JSON text (an object) at the start.
bool IsGlb(std::string_view bytes);
bool IsGltfJson(std::string_view bytes);

struct GltfInfo {
    std::vector<std::string> warnings;              // each once, for the user, naming the file
    std::string layerName;                          // the scene's first root node's name; empty for none
    std::shared_ptr<const KeptByFormat> materials;  // what the file keeps of its materials (gltf_materials.h); null: none
};

// Reads the meshes of the default scene (or of the first; with no scene,
// of every root node) into `layer`, each node's transform applied (and each
// instance of EXT_mesh_gpu_instancing's, gltf_instance_reading.h): every
// primitive's triangles (strips and fans too) as triangles, lines as
// 2-point and points as 1-point polygons. Vertices at one position of one
// mesh instance are one point; TEXCOORD_n becomes the UV map "UV" (n = 0)
// or "UV n", V flipped (v' = 1 - v), a vertex whose UV differs from its
// point's a per-polygon value; COLOR_0 an RGB or RGBA map "Color"; NORMAL
// the NORM map "Normal" (turned by the node's transform, at unit length),
// per point where all the point's vertices agree, else per polygon; each
// material a surface (its name, else "Material N"), kept with its textures,
// samplers and images for a glTF writer (`info.materials`); a named mesh's
// polygons get its name as their part (PART tag), and the layer the first
// root node's name (`info.layerName`); skins, morph targets and animations
// are counted in a warning. An external buffer or image
// (a relative URI, percent-decoded, that names no scheme, no absolute path
// and no "..") is read through `files`; with none, a buffer is refused and
// an image left out with a warning. False with
// `error` naming the file and the element; the document may then hold part
// of it.
bool ParseGltf(const std::string &bytes, const std::string &name, const FileAccess *files, sim::Document &document,
               uint32_t layer, GltfInfo &info, std::string &error);

// The container written: .glb, or .gltf with its buffer in a data: URI.
enum class GltfContainer { Glb, Embedded };

// Writes each layer as a mesh of its own node: a primitive per surface and
// kind (TRIANGLES, LINES for 2-point polygons, POINTS for 1-point ones),
// polygons of more corners triangulated in their plane, NORMAL from the
// first NORM map of dimension 3 (at unit length) where the layer has one and
// none where it has not (a client computes flat normals then), TEXCOORD_0
// from the first UV map and COLOR_0 from the first RGB or RGBA map, a vertex
// per distinct (point, normal, UV, colour): a point is split only where its
// values differ between its polygons. False
// when the sink is, or with `refusal` saying why when a position is not a
// finite 32-bit float (found before anything goes to the sink). After a
// write `warnings` (when given) gets a line per kind of thing glTF could
// not hold, with its count. Each surface's material comes from `kept`
// (gltf_materials.h): a glTF input's as it was, else its base colour. The
// work is spread over up to `threads` threads; the bytes do not depend on it.
bool WriteGltf(const sim::Document &document, const std::vector<uint32_t> &layers, GltfContainer container,
               const std::function<bool(std::string_view piece)> &sink, std::string *refusal = nullptr,
               std::vector<std::string> *warnings = nullptr, const KeptList &kept = {}, unsigned threads = 1);
// The same for a file's layers as it names them: each node named as its
// layer ("Layer N" for none), a child of its parent layer's node where that
// is written (a line of parents that comes back to a layer ends at it),
// translated to its pivot (its positions written relative to it), and a
// child node per part of its polygons, named as the part, holding a mesh of
// the same name (the layer's own mesh, of the polygons in no part, has no
// name); tags other than one part per polygon are warned of with counts.
// With `instances`, the copies it names are left out of their layer and
// written as instances of the background's mesh (gltf_instances.h).
bool WriteGltfLayers(const sim::Document &document, const std::vector<FileLayer> &layers, GltfContainer container,
                     const std::function<bool(std::string_view piece)> &sink, std::string *refusal = nullptr,
                     std::vector<std::string> *warnings = nullptr, const KeptList &kept = {},
                     const CopyInstances *instances = nullptr, unsigned threads = 1);

}  // namespace tool
