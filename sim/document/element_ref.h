// An element of the document named by its place: its layer, and its number
// within the layer. The host's handles encode one (sim/host/handles.h).
#pragma once

#include <compare>
#include <cstdint>

namespace sim {

// An element: its layer, and its number within the layer.
struct ElementRef {
    uint32_t layer, index;
    auto operator<=>(const ElementRef &) const = default;
};

}  // namespace sim
