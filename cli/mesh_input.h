// One input mesh file read into the simulated document, in whichever format
// of the table (formats/mesh_format.h) its content is.
#pragma once

#include <cstdint>
#include <string>

#include "cli/progress_line.h"
#include "formats/mesh_format.h"
#include "sim/document/document.h"

namespace tool {

// Reads `path` ("-": standard input) into new layers of `document`. Its
// content, not its name, says what it is (FormatOfContent); an empty file,
// or a picture, archive or document (cli/known_non_mesh.h), is refused as
// such before any reader sees it. False with
// `error` naming the file; where the name promised another format than the
// content shows, the error says so. The files it names beside it (glTF's
// external buffers) are read from its folder, each within `maxBytes` too
// (cli/files_beside.h). `progress` (may be null) shows the reading, in bytes
// of the file's size, and the parsing, in bytes parsed. `frame` is the one
// an OBJ file's numbers are in (ReadOptions::frame).
bool LoadMesh(const std::string &path, uint64_t maxBytes, sim::Document &document, MeshFile &input, std::string &error,
              ProgressLine *progress = nullptr, NumbersFrame frame = NumbersFrame::LightWave);

}  // namespace tool
