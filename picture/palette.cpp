/*
 * Picks a surface's colour by hashing its name into a fixed table of eight, so different names can
 * share one, and turns colours into bytes.
 */
#include "picture/palette.h"

#include <algorithm>
#include <cmath>

namespace tool {

std::array<float, 3> SurfaceColour(const std::string &surface) {
    static const std::array<float, 3> kPalette[] = {
        {0.90f, 0.45f, 0.20f}, {0.25f, 0.65f, 0.90f}, {0.45f, 0.80f, 0.35f}, {0.90f, 0.75f, 0.20f},
        {0.75f, 0.40f, 0.85f}, {0.90f, 0.35f, 0.45f}, {0.30f, 0.80f, 0.75f}, {0.60f, 0.55f, 0.95f},
    };
    uint32_t hash = 2166136261u;  // FNV-1a: stable across runs and platforms
    // Taking the bytes as unsigned makes those from 128 up hash alike whether or not char is
    // signed.
    for (unsigned char c : surface) hash = (hash ^ c) * 16777619u;
    return kPalette[hash % (sizeof kPalette / sizeof kPalette[0])];
}

std::array<uint8_t, 3> ColourBytes(const std::array<float, 3> &colour) {
    std::array<uint8_t, 3> bytes{};
    // Rounds to the nearest byte: 0.62 gives 158.1, stored as 158.
    for (size_t i = 0; i < 3; ++i) bytes[i] = uint8_t(std::lround(std::min(1.0, double(colour[i])) * 255));
    return bytes;
}

}  // namespace tool
