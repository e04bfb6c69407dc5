// Wavefront OBJ for the tool: a strict, small reader into a layer of the
// simulated document, and a writer of one layer. The UVs read become the TXUV map
// "UV" (dimension 2): a point's first UV is its own value, and a corner whose
// UV differs from it becomes a value for that polygon in particular; the
// normals (`vn`, as the file gives them) become the NORM map "Normal"
// (dimension 3, formats/vertex_normals.h) in the same way. Vertex
// colours (`v x y z r g b [a]`) become the map "Color" (RGB of dimension 3,
// RGBA of 4), as points' own values. Groups (`g`) become PART tags and
// smoothing groups (`s`) SMGP tags, as Modeler keeps them; an `o` name is a
// tag of its own (kObjectTag, formats/polygon_tags.h), which only OBJ can
// give back. What OBJ keeps beyond the layer is its mtllib lines (ObjKept).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/mesh_format.h"
#include "formats/polygon_tags.h"
#include "sim/document/document.h"

namespace tool {

inline constexpr const char *kUVMapName = "UV";
inline constexpr const char *kColorMapName = "Color";

struct ObjInfo {
    std::vector<std::string> mtllibs;   // `mtllib` lines, as written
    std::vector<std::string> warnings;  // each once, for the user
};

// What OBJ keeps of a file for its writer (its kind of KeptByFormat,
// formats/mesh_format.h): the mtllib lines, as read or as the tool made
// them for a result, and the base colours its libraries give (which the
// tool reads: formats open no file).
struct ObjKept : KeptByFormat {
    explicit ObjKept(std::vector<std::string> lines, std::vector<SurfaceBaseColour> libraryColours = {})
        : mtllibs(std::move(lines)), colours(std::move(libraryColours)) {}
    std::vector<SurfaceBaseColour> BaseColours() const override { return colours; }
    std::vector<std::string> mtllibs;
    std::vector<SurfaceBaseColour> colours;  // the libraries' Kd (formats/obj/mtl_colours.h), first library first
};

// Reads the OBJ text into `layer`; `name` stands for the file in messages.
// Numbers in a right-handed `frame` are converted into the document's.
// On error returns false with `error` naming the file and line; the document
// may then hold part of the file.
bool ParseObj(const std::string &text, const std::string &name, sim::Document &document, uint32_t layer, ObjInfo &info,
              std::string &error, NumbersFrame frame = NumbersFrame::LightWave);

// Writes the layer as OBJ to `sink`, in pieces of a few hundred kilobytes:
// the mtllib lines, its points in document order
// (with their colour, from the first RGB or RGBA map holding point values),
// then its polygons with v/vt/vn corners (`p` for one corner, `l` for two,
// `f` for more; one without corners is left out), each distinct UV as a `vt`
// line and each distinct normal (of faces: `l` and `p` take none) as a `vn`
// line just before the first element that uses it, and `o`, `g`, `usemtl`
// and `s` lines where a polygon's object name, group, surface or smoothing
// group differs from the polygon before's (none before the first polygon:
// no `usemtl Default` for the surface "Default"). A polygon's UVs come from
// the first UV map (TXUV of dimension 2, in map order) that holds values
// for its corners, its normals from the first NORM map of dimension 3 that
// holds values in the layer. False when the sink is, or with `refusal` saying why
// when OBJ cannot hold a name (a surface or tag that would read back as
// another, or an mtllib line: formats/obj/obj_names.h): that is found before
// anything goes to the sink. The text is formatted on up to `threads`
// threads (0 counts as 1) and is the same for any count. After a write,
// `warnings` (when given) gets one line per kind of thing OBJ could not
// hold, with its count: polygons with values in more than one UV map, other
// vertex maps, polygon tags other than one group, smoothing group and object
// name, polygons not faces, polygons without corners. In a right-handed
// `frame`, each position's Z is written inverted and each face's corners
// the other way round, its first corner first.
bool WriteObj(const sim::Document &document, uint32_t layer, const std::vector<std::string> &mtllibs,
              const ContentSink &sink, std::string *refusal = nullptr, unsigned threads = 1,
              std::vector<std::string> *warnings = nullptr, NumbersFrame frame = NumbersFrame::LightWave);
// OBJ in the shape of every format (formats/mesh_format.h): text that no
// other format claims reads as OBJ, the file keeping an ObjKept; the written
// mesh is the layer alone, with the mtllib lines of the first ObjKept.
bool ReadObjMesh(const std::string &bytes, const std::string &name, const ReadOptions &options, sim::Document &document,
                 MeshFile &file, std::string &error);
bool WriteObjMesh(const MeshToWrite &mesh, const ContentSink &sink, WriteReport &report);

}  // namespace tool
