// LightWave objects (LWO2: an IFF FORM of type LWO2) for the tool. The reader
// puts every layer's points, polygons, polygon tags and vertex maps into the
// simulated document and keeps everything else as bytes; the writer gives
// back the whole object, each kept chunk in its place.
#pragma once

#include <string>
#include <string_view>

#include "formats/lwo/lwo_object.h"
#include "formats/mesh_format.h"

namespace tool {

// Reads every layer of the object into the document, each with no role; a
// LightWave 5 object (LWOB) as its one layer (formats/lwob/lwob_format.h).
// `name` stands for the file in messages. False with `error` naming the
// file, the chunk and its byte offset.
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
// the limit. False (error untouched) when the sink is. The long chunks are
// made on up to `threads` threads (0 counts as 1), the same bytes on any.
// After a write, `warnings` (when given) hears what LWO2 could not hold: OBJ
// object names.
bool WriteLwo(const sim::Document &document, const LwoObject &object, const ContentSink &sink, std::string &error,
              unsigned threads = 1, std::vector<std::string> *warnings = nullptr);
// LWO2 in the shape of every format (formats/mesh_format.h). Any FORM is
// taken for an object here: the reader says what a FORM of another type is
// not. The file keeps its LwoObject.
bool IsIffForm(std::string_view bytes);
bool ReadLwoMesh(const std::string &bytes, const std::string &name, const ReadOptions &options, sim::Document &document,
                 MeshFile &file, std::string &error);
// The whole object of the mesh, its layer among the others: the first
// LwoObject the inputs kept, else an object of the file's layers.
bool WriteLwoMesh(const MeshToWrite &mesh, const ContentSink &sink, WriteReport &report);
// The writer's refusal of layers of these points, known before they exist
// (LwoLayerPointsFault of the first too large); empty when none is.
std::string ForeseeLwoRefusal(const std::vector<LayerCount> &layers);

// Why a chunk of `size` bytes of body (for kForm: the FORM's size field,
// its type included) cannot be written; empty when it can.
std::string LwoSizeFault(LWID chunk, uint64_t size);
// Why a layer (LAYR number `layer`) of `points` points cannot be written
// (a VX numbers at most 16,777,216 points); empty when it can.
std::string LwoLayerPointsFault(int layer, uint64_t points);

}  // namespace tool
