// What a result leaves out of what its inputs brought, beyond what its
// writer reports: the layers an OBJ result has no room for, the surface
// settings (SURF chunks) OBJ has no place for, the material libraries
// (mtllib) an LWO2 result cannot name. Each kind is one warning with its count.
#pragma once

#include <string>
#include <vector>

#include "formats/mesh_format.h"

namespace tool {

struct ResultInputs {
    const MeshFile &foreground;
    const MeshFile *background;                    // null: one file holds both layers
    uint32_t written;                              // the document layer an OBJ result holds
    const std::vector<std::string> &mtllibs;       // the lines an OBJ result would hold
    const std::vector<std::string> &copySurfaces;  // the surface names of the copies, each once
};

// `wholeObject`: the result is an LWO2 object (the foreground's, whole);
// otherwise it is an OBJ mesh of the foreground layer alone.
std::vector<std::string> WhatTheResultLeavesOut(const ResultInputs &inputs, bool wholeObject);

}  // namespace tool
