// A tiny bitmap font of its own for the words in a picture: printable ASCII
// in glyphs of 5 x 9 dots (7 above the baseline, 2 below), drawn at a whole
// scale. No font file and no system font: the same pixels everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "picture/image.h"

namespace tool {

inline constexpr int kGlyphWidth = 5, kGlyphHeight = 9;
// A glyph's cell: one column of space after it, one row below it.
inline constexpr int kCellWidth = kGlyphWidth + 1, kCellHeight = kGlyphHeight + 1;

// Whether dot (column, row) of `c`'s glyph is set; a character outside
// printable ASCII is drawn as '?'.
bool GlyphDot(char c, int column, int row);

// `text` as the font can show it: each UTF-8 character outside printable
// ASCII (and each byte that starts none) becomes one '?', and past
// `maxCharacters` the end is cut to "...".
std::string Printable(std::string_view text, size_t maxCharacters);

// The width in pixels of `text` (printable, as Printable makes it) at `scale`.
int TextWidth(std::string_view text, int scale);

// Draws `text` with its cells' top left corner at (x, y), each dot a
// scale x scale square in `colour`; what falls outside the image is left out.
void DrawText(Image &image, int x, int y, std::string_view text, const uint8_t colour[3], int scale);

}  // namespace tool
