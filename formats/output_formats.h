// Which format each output of a run takes, from its name: a mesh as .obj or
// .lwo, .gltf or .glb, a picture as .png. A name the tool cannot write is refused, with the
// formats it can, before anything is read.
#pragma once

#include <string>

#include "platform/output_files.h"

namespace tool {

enum class MeshFormat { Obj, Lwo, Gltf, Glb };

// Plans the mesh output `path` (the option -o) in `outputs`. Its format is
// `format` ("obj", "lwo", "gltf", "glb") when given, else the name's extension; standard
// output, a device or a FIFO whose name has none takes OBJ. False with `error`.
bool PlanMeshOutput(const std::string &path, const std::string &format, OutputFiles &outputs, MeshFormat &chosen,
                    std::string &error);
// Plans the picture output `path` (the option --png) in `outputs`.
bool PlanPictureOutput(const std::string &path, OutputFiles &outputs, std::string &error);

// OUT.obj → OUT.png: the demo's picture beside its mesh.
std::string PictureBeside(const std::string &meshPath);

// The extension of the file name in `path`, lower case with its dot ("" for
// none; a name's leading dot starts no extension).
std::string Extension(const std::string &path);

}  // namespace tool
