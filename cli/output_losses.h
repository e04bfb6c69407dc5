// What a result leaves out of what its inputs brought, beyond what its
// writer reports, as the output format's row says it cannot hold
// (InputContent, formats/mesh_format.h): the foreground file's other layers
// where the format holds one, the surface settings the inputs keep, the
// material libraries they name. Each kind is one warning with its count.
#pragma once

#include <string>
#include <vector>

#include "formats/mesh_format.h"

namespace tool {

struct ResultInputs {
    const MeshFile &foreground;
    const MeshFile *background;                    // null: one file holds both layers
    uint32_t written;                              // the document layer that holds the result
    const std::vector<std::string> &mtllibs;       // the result's material library lines
    const std::vector<std::string> &copySurfaces;  // the surface names of the copies, each once
};

// The warnings for a result written in `format`.
std::vector<std::string> WhatTheResultLeavesOut(const ResultInputs &inputs, const MeshFormat &format);

}  // namespace tool
