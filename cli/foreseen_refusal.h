// Refusals that can be known before the command runs, from counts the
// document already holds: a run whose output could not be written is
// refused before it spends the time and memory of the whole command.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/run_notes.h"
#include "formats/mesh_format.h"
#include "sim/document/document.h"
#include "sim/host/handles.h"

namespace tool {

// Whether the command will get as far as its copies: something is
// selected, and the background has points, polygons and a vertex map to
// carry (otherwise the command refuses in its own words). Then every
// selected polygon with a normal gets one copy.
bool CommandWillCopy(const sim::Document &document, const Uncopied &uncopied);
inline uint64_t ForeseenCopies(const Uncopied &uncopied) { return uncopied.selected - uncopied.count(); }

// The points a layer of the result will hold: the command adds one copy of
// every background point per copy, to the foreground layer `fg`.
uint64_t ResultPointCount(const sim::Document &document, uint32_t layer, uint32_t fg, uint64_t copies);

// The writer's own refusal of the mesh output that `copies` copies would
// make of the foreground file's `layers` (those `format` writes: all, or
// the foreground alone where it holds one), in the words it would use after
// the command, as the row's foresight says it (CannotHold::foresee); empty
// when nothing can be foreseen.
std::string ForeseenMeshRefusal(const sim::Document &document, const std::vector<FileLayer> &layers, uint32_t fg,
                                uint64_t copies, const MeshFormat &format);

// What `copies` copies would put in the foreground layer `fg` beyond what
// the host's handles can name (`limits`: the build's, 2^24 elements a layer
// with 32-bit pointers), as "the result would hold N points, more than ...";
// empty where they can name it all.
std::string ForeseenHandleRefusal(const sim::Document &document, uint32_t fg, uint64_t copies,
                                  const sim::HandleLimits &limits);

}  // namespace tool
