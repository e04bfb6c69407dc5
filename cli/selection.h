// Which foreground polygons count as selected: `all`, `surface:NAME`,
// `group:NAME` (a part, cli/polygon_groups.h) or `poly:0,4,7-9` (0-based
// indexes in file order); several selectors select what any of them does.
#pragma once

#include <string>
#include <vector>

#include "sim/document/document.h"

namespace tool {

// What the selectors found that selects nothing.
struct SelectionReport {
    // Indexes of poly: lists past the layer's last polygon ("99, 120-130"),
    // and those lists as given ("--select poly:1,99"); empty when there are none.
    std::string outOfRange, rangeWords;
    std::vector<std::string> unmatched;  // surface: and group: selectors that match no polygon, as given
};

// Selects the layer's polygons as `selectors` say (none: all). False with
// `error` when one cannot be read. A selector that matches nothing is not an
// error here: it is named in `report`.
bool ApplySelection(const std::vector<std::string> &selectors, sim::Document &document, uint32_t layer,
                    SelectionReport &report, std::string &error);

// "has no polygon of surface "X"; its surfaces: ..." for an unmatched
// surface: or group: selector, naming what the layer holds.
std::string UnmatchedText(const std::string &selector, const sim::Document &document, uint32_t layer);

// The surfaces the layer's polygons use, quoted, in order of first use: for messages.
std::string SurfacesOfLayer(const sim::Document &document, uint32_t layer);

}  // namespace tool
