// The colours of a picture: its background, the foreground's own polygons,
// and a colour for each surface of the copies, the same on every platform.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tool {

inline constexpr uint8_t kBackground[3] = {32, 36, 44};
// The foreground's own polygons, before shading.
inline constexpr std::array<float, 3> kForegroundGrey{0.62f, 0.62f, 0.62f};

// The colour of a surface's copies before shading; the same name, the same colour.
std::array<float, 3> SurfaceColour(const std::string &surface);

// A colour before shading in 8 bits a channel, as fully lit polygons show it.
std::array<uint8_t, 3> ColourBytes(const std::array<float, 3> &colour);

}  // namespace tool
