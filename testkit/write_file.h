// One file written whole or not at all, for the benchmarks' generated
// meshes: the tool's output set (platform/output_files.h) of one output.
#pragma once

#include <string>

#include "platform/output_files.h"

namespace tool {

// Writes what `write` produces to `path` ("-": standard output), putting it
// in place only once it is complete. False with `error` naming the file.
bool WriteFileAtomically(const std::string &path, const ContentWriter &write, std::string &error);

}  // namespace tool
