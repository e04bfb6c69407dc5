/*
 * Builds the words of a picture's legend and paints them onto the image. LegendOf counts the
 * copies' polygons by surface, keeps the first kLegendSurfaces rows, adds the foreground's row and
 * pads names and counts into columns. DrawLegend then measures the lines, darkens a panel of that
 * size and draws swatches and text over it. The two share only the list of LegendLine, so the text
 * does not depend on the scale it is drawn at.
 */
#include "picture/legend.h"

#include <algorithm>

#include "picture/bitmap_font.h"
#include "picture/palette.h"

namespace tool {

namespace {

constexpr size_t kNameCharacters = 32;  // a longer name is cut to "..."
constexpr uint8_t kTextColour[3] = {226, 228, 232};
constexpr uint8_t kPanelColour[3] = {16, 18, 22};

std::string Counted(uint64_t count, const char *one, const char *many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The min keeps the unsigned subtraction from wrapping when the text is already wider than the
// column; such text comes back whole.
std::string PaddedRight(std::string text, size_t width) {
    return text + std::string(width - std::min(width, text.size()), ' ');
}
std::string PaddedLeft(std::string text, size_t width) {
    return std::string(width - std::min(width, text.size()), ' ') + text;
}

struct SurfaceCount {
    std::string name;
    std::array<uint8_t, 3> colour;
    uint64_t polygons;
};

// The copies' surfaces with their polygon counts, in the order they first appear.
std::vector<SurfaceCount> CountBySurface(const sim::Document &document, uint32_t layerIndex, uint32_t firstCopy) {
    const sim::Layer &layer = document.layer(layerIndex);
    std::vector<uint64_t> counts(document.surfaceCount(), 0);
    std::vector<uint32_t> order;
    for (uint32_t polygon = firstCopy; polygon < layer.polygonCount(); ++polygon) {
        const uint32_t surface = layer.polygon(polygon).surface;
        // A count still at zero marks a surface's first polygon, so each surface enters the order
        // once. Polygons on surfaces 2, 0, 2 give the order 2, 0 with the counts 2 and 1.
        if (counts[surface]++ == 0) order.push_back(surface);
    }
    std::vector<SurfaceCount> surfaces;
    for (uint32_t surface : order) {
        const std::string &name = document.SurfaceName(surface);
        // The colour comes from the full name, as in the renderer, not from the shortened text;
        // otherwise a long name's swatch could differ from its polygons.
        surfaces.push_back({Printable(name, kNameCharacters), ColourBytes(SurfaceColour(name)), counts[surface]});
    }
    return surfaces;
}

}  // namespace

std::vector<LegendLine> LegendOf(const sim::Document &document, uint32_t layer, uint32_t firstCopy, uint64_t copies) {
    std::vector<SurfaceCount> rows = CountBySurface(document, layer, firstCopy);
    uint64_t others = 0, otherSurfaces = 0;
    // The rows past the limit must be summed before the resize drops them: of 15 surfaces, rows 12
    // to 14 go into the sums and 12 rows stay.
    for (size_t k = kLegendSurfaces; k < rows.size(); ++k) others += rows[k].polygons, ++otherSurfaces;
    rows.resize(std::min(rows.size(), kLegendSurfaces));
    // Polygons below firstCopy are the foreground's own, so that index is also their count.
    rows.push_back({"(foreground)", ColourBytes(kForegroundGrey), firstCopy});

    size_t nameWidth = 0, countWidth = 0;
    for (const SurfaceCount &row : rows)
        nameWidth = std::max(nameWidth, row.name.size()),
        countWidth = std::max(countWidth, std::to_string(row.polygons).size());
    std::vector<LegendLine> lines;
    lines.push_back({false, {}, copies == 0 ? "no copies" : Counted(copies, "copy", "copies")});
    for (size_t k = 0; k < rows.size(); ++k) {
        const SurfaceCount &row = rows[k];
        const std::string count = PaddedLeft(std::to_string(row.polygons), countWidth);
        lines.push_back(
            {true, row.colour,
             PaddedRight(row.name, nameWidth) + "  " + count + (row.polygons == 1 ? " polygon" : " polygons")});
        if (k + 1 == rows.size() - 1 && otherSurfaces > 0)  // before the foreground's line
            lines.push_back({false,
                             {},
                             "and " + Counted(otherSurfaces, "more surface", "more surfaces") + ": " +
                                 Counted(others, "polygon", "polygons")});
    }
    return lines;
}

int LegendScale(int width, int height) { return std::min(width, height) >= 400 ? 2 : 1; }

void DrawLegend(Image &image, const std::vector<LegendLine> &lines) {
    const int scale = LegendScale(image.width, image.height);
    const int margin = 6 * scale, padding = 4 * scale, lineHeight = (kCellHeight + 2) * scale;
    // The swatch is as high as the seven dots of a glyph above the baseline: at scale 2 it is 14
    // pixels, and its text starts 26 pixels in.
    const int swatchSize = kGlyphHeight * scale - 2 * scale, swatchColumn = swatchSize + kCellWidth * scale;
    int textWidth = 0;
    for (const LegendLine &line : lines)
        textWidth = std::max(textWidth, (line.swatch ? swatchColumn : 0) + TextWidth(line.text, scale));
    const int left = margin, top = margin;
    // The panel can be larger than a small picture. The loops below clamp it because Pixel checks
    // no bounds, while Paint makes its own check.
    const int right = left + 2 * padding + textWidth, bottom = top + 2 * padding + int(lines.size()) * lineHeight;
    // The panel: the picture darkened under it, so that the words read over anything.
    for (int y = std::max(0, top); y < std::min(image.height, bottom); ++y)
        for (int x = std::max(0, left); x < std::min(image.width, right); ++x) {
            uint8_t *pixel = image.Pixel(x, y);
            // One part picture to three parts panel, rounded: a red channel of 255 becomes (255 +
            // 48 + 2) / 4 = 76.
            for (int i = 0; i < 3; ++i) pixel[i] = uint8_t((pixel[i] + 3 * kPanelColour[i] + 2) / 4);
        }
    int y = top + padding;
    for (const LegendLine &line : lines) {
        int x = left + padding;
        if (line.swatch) {
            for (int dy = 0; dy < swatchSize; ++dy)
                for (int dx = 0; dx < swatchSize; ++dx) image.Paint(x + dx, y + scale + dy, line.colour.data());
            x += swatchColumn;
        }
        DrawText(image, x, y + scale, line.text, kTextColour, scale);
        y += lineHeight;
    }
}

}  // namespace tool
