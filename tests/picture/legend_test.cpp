// The legend of a picture and the bitmap font it is written in: the lines
// it says, what it does with names the font cannot show, and where it draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "picture/bitmap_font.h"
#include "picture/legend.h"
#include "picture/render.h"
#include "sim/document/scene.h"

namespace {

// Keeps the words and their order but drops swatch and colour, so a whole legend can be compared
// with a plain list of strings.
std::vector<std::string> Texts(const std::vector<tool::LegendLine> &lines) {
    std::vector<std::string> texts;
    for (const tool::LegendLine &line : lines) texts.push_back(line.text);
    return texts;
}

// A layer of `own` foreground triangles, then one triangle for each surface name in `copies`.
struct LegendScene {
    sim::Document document;
    // This initialiser uses `document`, so `document` must stay declared above it: members are
    // initialised in declaration order.
    uint32_t layer = document.AddLayer(sim::LayerRole::Foreground);
    LegendScene(int own, const std::vector<std::string> &copies) {
        // The foreground goes in before the copies, so `own` is also the index of the first copied
        // polygon, which the tests hand to LegendOf as its third argument. The name "Ground"
        // appears in no expected legend: these triangles are counted under "(foreground)".
        for (int k = 0; k < own; ++k) sim::AddFace(document, layer, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, "Ground");
        for (const std::string &surface : copies)
            sim::AddFace(document, layer, {{0, 1, 0}, {1, 1, 0}, {0, 1, 1}}, surface);
    }
};

TEST(Legend, SaysTheCopiesAndEachSurfacesPolygonsInColumns) {
    const LegendScene scene(2, {"Rock", "Rock", "Moss", "Rock"});
    // The heading follows the last argument, not the geometry: four copied triangles still read "2
    // copies". Labels are padded to the longest, "(foreground)" with 12 characters, plus two
    // spaces, so each count starts 14 characters in.
    const std::vector<tool::LegendLine> lines = tool::LegendOf(scene.document, scene.layer, 2, 2);
    EXPECT_EQ(Texts(lines), (std::vector<std::string>{"2 copies", "Rock          3 polygons", "Moss          1 polygon",
                                                      "(foreground)  2 polygons"}));
    // Stops the test here if lines are missing, since the checks below index up to lines[3].
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_FALSE(lines[0].swatch);
    EXPECT_TRUE(lines[1].swatch && lines[2].swatch && lines[3].swatch);
    EXPECT_EQ(lines[1].colour, tool::ColourBytes(tool::SurfaceColour("Rock")));
    EXPECT_EQ(lines[2].colour, tool::ColourBytes(tool::SurfaceColour("Moss")));
    EXPECT_EQ(lines[3].colour, tool::ColourBytes(tool::kForegroundGrey));
}

TEST(Legend, OneCopyNoneAndTooManySurfaces) {
    const LegendScene one(1, {"Rock"});
    EXPECT_EQ(Texts(tool::LegendOf(one.document, one.layer, 1, 1)),
              (std::vector<std::string>{"1 copy", "Rock          1 polygon", "(foreground)  1 polygon"}));
    // With three foreground triangles and nothing after them, the first-copy index equals the
    // polygon count; no surface line is expected.
    const LegendScene none(3, {});
    EXPECT_EQ(Texts(tool::LegendOf(none.document, none.layer, 3, 0)),
              (std::vector<std::string>{"no copies", "(foreground)  3 polygons"}));

    std::vector<std::string> surfaces;
    // Three surfaces more than get lines of their own. The expected texts put S11 at index
    // kLegendSurfaces, after the heading and S0 to S10, which makes the limit 12 and leaves S12,
    // S13 and S14 for the "more" line.
    for (size_t k = 0; k < tool::kLegendSurfaces + 3; ++k) surfaces.push_back("S" + std::to_string(k));
    surfaces.push_back("S0");  // counted with its own line, not among the rest
    const LegendScene many(1, surfaces);
    const std::vector<std::string> texts = Texts(tool::LegendOf(many.document, many.layer, 1, 16));
    // The heading, the listed surfaces, the "more" line and the foreground.
    ASSERT_EQ(texts.size(), 1 + tool::kLegendSurfaces + 1 + 1);
    EXPECT_EQ(texts[1], "S0            2 polygons");
    EXPECT_EQ(texts[tool::kLegendSurfaces], "S11           1 polygon");
    EXPECT_EQ(texts[tool::kLegendSurfaces + 1], "and 3 more surfaces: 3 polygons");
    EXPECT_EQ(texts.back(), "(foreground)  1 polygon");
}

TEST(Legend, NamesTheFontCannotShowBecomeQuestionMarksAndLongOnesAreCut) {
    const struct {
        std::string name, shown;
    } cases[] = {
        {"Stone", "Stone"},
        {"Pierre \xc3\xa9paisse", "Pierre ?paisse"},  // one mark for a two-byte character
        {"\xe5\xb2\xa9\xe7\x9f\xb3", "??"},           // and for each three-byte one
        {"tab\there", "tab?here"},                    // a control character
        {"bad \x80\x80 byte", "bad ? byte"},          // stray continuation bytes: one mark
        {std::string(40, 'a'), std::string(29, 'a') + "..."},
        {std::string(32, 'b'), std::string(32, 'b')},
    };
    // The limit of 32 includes the dots: 40 letters become 29 plus "...", while exactly 32 stay
    // whole.
    for (const auto &c : cases) {
        EXPECT_EQ(tool::Printable(c.name, 32), c.shown) << c.name;
        const LegendScene scene(1, {c.name});
        EXPECT_EQ(tool::LegendOf(scene.document, scene.layer, 1, 1)[1].text.substr(0, c.shown.size()), c.shown);
    }
}

TEST(BitmapFont, EveryPrintableCharacterHasAGlyphOfItsOwn) {
    std::set<std::vector<bool>> seen;
    for (char c = ' '; c <= '~'; ++c) {
        std::vector<bool> dots;
        for (int row = 0; row < tool::kGlyphHeight; ++row)
            for (int column = 0; column < tool::kGlyphWidth; ++column) dots.push_back(tool::GlyphDot(c, column, row));
        const bool blank = std::find(dots.begin(), dots.end(), true) == dots.end();
        EXPECT_EQ(blank, c == ' ') << "'" << c << "'";
        // The set holds each glyph's dots row by row; insert reports false when an earlier
        // character had the same pattern.
        EXPECT_TRUE(seen.insert(dots).second) << "'" << c << "' looks like another character";
    }
    // 0x7f lies just past '~', the last character with its own glyph, and must fall back to the
    // question mark.
    for (int row = 0; row < tool::kGlyphHeight; ++row)
        for (int column = 0; column < tool::kGlyphWidth; ++column)
            EXPECT_EQ(tool::GlyphDot('\x7f', column, row), tool::GlyphDot('?', column, row));
    EXPECT_EQ(tool::TextWidth("", 2), 0);
    // The gap after the last character is not counted, hence the minus one, which is scaled along
    // with the rest.
    EXPECT_EQ(tool::TextWidth("ab", 1), 2 * tool::kCellWidth - 1);
    EXPECT_EQ(tool::TextWidth("ab", 2), 2 * (2 * tool::kCellWidth - 1));
}

TEST(BitmapFont, TextIsDrawnWhereItsGlyphsSayAndClippedAtTheEdge) {
    tool::Image image;
    image.width = 40, image.height = 20;
    image.rgb.assign(size_t(40 * 20 * 3), 0);
    const uint8_t white[3] = {255, 255, 255};
    tool::DrawText(image, 1, 2, "T", white, 2);  // T's top bar: row 0, all five columns
    for (int x = 1; x < 11; ++x) EXPECT_EQ(image.Pixel(x, 2)[0], 255) << x;
    // At scale 2 from x = 1, five columns cover x 1 to 10, so 11 is the first pixel past the
    // glyph.
    EXPECT_EQ(image.Pixel(11, 2)[0], 0);
    EXPECT_EQ(image.Pixel(5, 6)[0], 255);  // the stem, column 2
    EXPECT_EQ(image.Pixel(1, 6)[0], 0);
    // Only 5 x 5 pixels of the image remain from this corner, so even the first M is cut on both
    // sides.
    tool::DrawText(image, 35, 15, "MMMM", white, 2);  // mostly outside: drawn in part, no fault
    EXPECT_EQ(image.Pixel(35, 15)[0], 255);
}

TEST(Legend, IsDrawnOnAPanelInTheTopLeftCornerAndNowhereElse) {
    const LegendScene scene(1, {"Rock"});
    tool::RenderOptions options;
    options.width = 640, options.height = 400;
    options.firstColoured = 1;
    // Both pictures share every option except those of the legend, so any pixel that differs
    // between them belongs to it.
    const tool::Image plain = tool::RenderLayer(scene.document, scene.layer, options);
    options.legend = true;
    options.copies = 1;
    const tool::Image withLegend = tool::RenderLayer(scene.document, scene.layer, options);
    ASSERT_EQ(plain.rgb.size(), withLegend.rgb.size());
    int right = 0, bottom = 0;
    bool text = false, swatch = false;
    const std::array<uint8_t, 3> rock = tool::ColourBytes(tool::SurfaceColour("Rock"));
    for (int y = 0; y < plain.height; ++y)
        for (int x = 0; x < plain.width; ++x) {
            const uint8_t *a = plain.Pixel(x, y), *b = withLegend.Pixel(x, y);
            if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) continue;
            // Tracks the furthest changed pixel each way. Both stay 0 if nothing was drawn, which
            // the lower bound on `right` then catches.
            right = std::max(right, x), bottom = std::max(bottom, y);
            text = text || (b[0] > 200 && b[1] > 200 && b[2] > 200);
            swatch = swatch || (b[0] == rock[0] && b[1] == rock[1] && b[2] == rock[2]);
        }
    EXPECT_TRUE(text && swatch);
    EXPECT_GT(right, 100);  // "(foreground)  1 polygon" at scale 2
    EXPECT_LT(right, options.width * 2 / 3);
    EXPECT_LT(bottom, options.height / 4);
}

}  // namespace
