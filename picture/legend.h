// The legend in a corner of a picture: how many copies it shows, and a line
// for each surface of the copies (its colour, its name, how many of the
// copies' polygons it has) and one for the foreground's own polygons.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "picture/image.h"
#include "sim/document/document.h"

namespace tool {

struct LegendLine {
    bool swatch = false;  // a square of `colour` before the text
    std::array<uint8_t, 3> colour{};
    std::string text;  // printable ASCII (bitmap_font.h)
};

// The lines for a layer whose polygons from `firstCopy` on are the copies,
// `copies` of them: the count first, then the copies' surfaces in the order
// they first appear (at most kLegendSurfaces, the rest summed on one line),
// then the foreground's own polygons. Names and counts line up in columns.
std::vector<LegendLine> LegendOf(const sim::Document &document, uint32_t layer, uint32_t firstCopy, uint64_t copies);
inline constexpr size_t kLegendSurfaces = 12;

// Draws the lines on a darkened panel in the top left corner, at the scale
// that suits the picture's size (LegendScale).
void DrawLegend(Image &image, const std::vector<LegendLine> &lines);
// The font's scale in a picture of that size: 2 from 400 pixels each way, else 1.
int LegendScale(int width, int height);

}  // namespace tool
