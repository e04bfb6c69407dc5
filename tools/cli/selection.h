// Which foreground polygons count as selected: `all`, `surface:NAME`, or
// `poly:0,4,7-9` (0-based indexes in file order).
#pragma once

#include <string>

#include "sim/document.h"

namespace tool {

// Selects the layer's polygons as `spec` says. False with `error` when the
// spec cannot be read. A spec that matches nothing is not an error here.
bool ApplySelection(const std::string &spec, sim::Document &document, uint32_t layer, std::string &error);

}  // namespace tool
