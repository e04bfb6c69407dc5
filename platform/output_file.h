// One output file written so that a failed run never leaves a half-written
// one: OutputFiles (platform/output_files.h) for a single output.
#pragma once

#include <string>

#include "platform/output_files.h"

namespace tool {

// Writes what `write` produces to `path` ("-": standard output), putting it
// in place only once it is complete. False with `error` naming the file.
bool WriteFileAtomically(const std::string &path, const ContentWriter &write, std::string &error);

}  // namespace tool
