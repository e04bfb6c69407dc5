// A layer's polygons as the formats' tests compare them.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/document/document.h"

namespace tooltest {

// Each polygon of `layer` as its corners (document points), in order.
inline std::vector<std::vector<uint32_t>> Polygons(const sim::Document &document, uint32_t layer) {
    std::vector<std::vector<uint32_t>> polygons;
    for (uint32_t p = 0; p < document.layer(layer).polygonCount(); ++p)
        polygons.push_back(document.layer(layer).CornerList(p));
    return polygons;
}

}  // namespace tooltest
