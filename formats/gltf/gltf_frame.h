// The frame change between the document and glTF. The document holds
// LightWave's left-handed frame (+Y up, +Z forward); glTF's is right-handed.
// Inverting Z maps one onto the other both ways, and since that mirrors, a
// polygon's corners go the other way round so that its visible side stays
// visible. The first corner stays first, so that a file read and written
// back starts every polygon where it started.
#pragma once

#include <algorithm>
#include <cstddef>

namespace tool::gltf {

// A position or direction (x, y, z) turned into the other frame; its own
// inverse. Zero stays +0, so that a plane at z = 0 is not written as -0.
template <typename Number>
void SwapFrame(Number *xyz) {
    xyz[2] = Number(0) - xyz[2];
}

// Corners [first, last) in the other winding with the first corner kept first.
template <typename Iterator>
void ReverseWinding(Iterator first, Iterator last) {
    if (last - first > 2) std::reverse(first + 1, last);
}

}  // namespace tool::gltf
