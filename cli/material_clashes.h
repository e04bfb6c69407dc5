// One material name in two libraries: an OBJ foreground's library and an
// OBJ background's define a material of the same name differently. The
// copies then take a new name, as an LWO2 background's surface of another
// setting does, and the user hears of it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli/material_libraries.h"
#include "sim/document/document.h"

namespace tool {

struct MaterialClashes {
    std::vector<std::pair<std::string, std::string>> renamed;  // (material, name the copies take)
    std::vector<std::string> warnings;
};

// `used`: the copies' surface names, each once; `taken`: every surface name
// of the document (a new name is none of them). A library that cannot be
// read defines nothing here.
MaterialClashes FindMaterialClashes(const MtllibSource &foreground, const MtllibSource &background,
                                    const std::vector<std::string> &used, const std::vector<std::string> &taken);

// Gives the copies (the layer's polygons from `firstCopy` on) of each
// renamed surface its new name.
void RenameOnCopies(sim::Document &document, uint32_t layer, uint32_t firstCopy,
                    const std::vector<std::pair<std::string, std::string>> &renamed);

}  // namespace tool
