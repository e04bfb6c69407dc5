// Which foreground polygons count as selected: `all`, `surface:NAME`, or
// `poly:0,4,7-9` (0-based indexes in file order).
#pragma once

#include <string>

#include "sim/document/document.h"

namespace tool {

// Selects the layer's polygons as `spec` says. False with `error` when the
// spec cannot be read. A spec that matches nothing is not an error here;
// indexes past the layer's last polygon select nothing and are listed in
// `outOfRange` ("99, 120-130"), empty when there are none.
bool ApplySelection(const std::string &spec, sim::Document &document, uint32_t layer, std::string &outOfRange,
                    std::string &error);

// The surfaces the layer's polygons use, quoted, in order of first use: for messages.
std::string SurfacesOfLayer(const sim::Document &document, uint32_t layer);

}  // namespace tool
