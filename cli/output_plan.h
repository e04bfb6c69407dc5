// Which format each output of a run takes, from its name: a mesh in a
// format of the table (formats/mesh_format.h), a picture as .png. A name the
// tool cannot write is refused, with the formats it can, before anything is
// read.
#pragma once

#include <string>

#include "formats/mesh_format.h"
#include "platform/output_files.h"

namespace tool {

// Plans the mesh output `path` (the option -o) in `outputs`. Its format is
// `format` (a written format's name, as --format gives it) when given, else
// the name's extension; standard output, a device or a FIFO whose name has
// none takes the default (DefaultOutputFormat). False with `error`.
bool PlanMeshOutput(const std::string &path, const std::string &format, OutputFiles &outputs, const MeshFormat *&chosen,
                    std::string &error);
// Plans the picture output `path` (the option --png) in `outputs`.
bool PlanPictureOutput(const std::string &path, OutputFiles &outputs, std::string &error);

// OUT.obj → OUT.png: the demo's picture beside its mesh.
std::string PictureBeside(const std::string &meshPath);

}  // namespace tool
