// The groups of a layer's polygons: Modeler's parts, the document's PART
// tags, which OBJ `g` lines and LWO2 PART tags fill (and any reader that
// names parts). For `--select group:NAME` and `info`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/document/document.h"

namespace tool {

struct GroupCount {
    std::string name;
    size_t polygons;
};

// Each group of the layer with its polygon count, in order of first use;
// polygons in no group are not counted.
std::vector<GroupCount> GroupsOfLayer(const sim::Document &document, uint32_t layer);

// Selects the layer's polygons of group `name` (leaving the others as they
// are); how many it selected.
size_t SelectGroup(const std::string &name, sim::Document &document, uint32_t layer);

}  // namespace tool
