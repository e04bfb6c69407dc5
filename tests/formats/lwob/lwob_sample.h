// LightWave 5 objects (LWOB) made here, byte by byte: their chunks and a
// sample of every kind of polygon the reader takes.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tests/formats/iff_bytes.h"

namespace tooltest::lwob {

using namespace tooltest::iff;

// A PNTS chunk of `points`.
inline std::string Pnts(const std::vector<std::array<float, 3>> &points) {
    std::string body;
    for (const auto &p : points) body += F4(p[0]) + F4(p[1]) + F4(p[2]);
    return Chunk("PNTS", body);
}
// One POLS entry: its corners, then its surface number.
inline std::string Entry(const std::vector<uint32_t> &corners, int surface) {
    std::string entry = U2(uint32_t(corners.size()));
    for (uint32_t corner : corners) entry += U2(corner);
    return entry + U2(uint16_t(int16_t(surface)));
}

inline const std::vector<std::array<float, 3>> kFivePoints = {
    {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 0.5f, 1}};
inline const std::string kSurfaceNames = Chunk("SRFS", S0("Red") + S0("Blue"));

// A quad of Red; a triangle of Blue with one detail polygon (a line of Red);
// a triangle of Blue; a curve of Blue whose both ends are control points.
inline std::string SampleLwob() {
    const std::string pols =
        Entry({0, 1, 2, 3}, 1) + Entry({0, 1, 4}, -2) + U2(1) + Entry({1, 2}, 1) + Entry({2, 3, 4}, 2);
    const std::string crvs = Entry({0, 1, 2, 3}, 2) + U2(3);
    return Form("LWOB", kSurfaceNames + Pnts(kFivePoints) + Chunk("POLS", pols) + Chunk("CRVS", crvs) +
                            Chunk("SURF", S0("Red") + Chunk("COLR", std::string(4, '\x80'))));
}

}  // namespace tooltest::lwob
