/*
 * Walks the text line by line, remembering the material last named, and lets each readable Kd add
 * that material's entry or overwrite its colour. The helpers cut views out of the caller's text,
 * so only names are copied. Lines with other keywords are skipped, and no error is reported.
 */
#include "formats/obj/mtl_colours.h"

#include <string>

#include "numbers/number_text.h"

namespace tool {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The keyword of a line and what follows it, trimmed.
std::pair<std::string_view, std::string_view> KeywordAndRest(std::string_view line) {
    line = Trimmed(line);
    size_t end = 0;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    return {line.substr(0, end), Trimmed(line.substr(end))};
}

// Exactly three numbers.
bool ThreeNumbers(std::string_view text, std::array<float, 3> &rgb) {
    for (size_t k = 0; k < 3; ++k) {
        text = Trimmed(text);
        const auto [end, ec] = numbers::FromChars(text.data(), text.data() + text.size(), rgb[k]);
        // A number must end at a blank or at the end of the text, so "0.5x" is refused, not read
        // as 0.5.
        if (ec != std::errc() || (end != text.data() + text.size() && !IsBlank(*end))) return false;
        text.remove_prefix(size_t(end - text.data()));
    }
    return Trimmed(text).empty();
}

}  // namespace

std::vector<SurfaceBaseColour> MtlBaseColours(std::string_view text) {
    std::vector<SurfaceBaseColour> colours;
    std::string material;
    size_t current = SIZE_MAX;  // the material's entry in `colours`, once it has a Kd
    while (!text.empty()) {
        const size_t newline = text.find('\n');
        const std::string_view line = text.substr(0, newline);
        // Without a final line feed, npos + 1 would wrap to 0 and the loop would never end.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        const auto [keyword, rest] = KeywordAndRest(line);
        std::array<float, 3> rgb{};
        if (keyword == "newmtl") {
            // A repeated name starts a new entry at its next Kd; a newmtl without a name leaves
            // `material` empty, so the Kd lines under it are skipped.
            material = std::string(rest), current = SIZE_MAX;
        } else if (keyword == "Kd" && !material.empty() && ThreeNumbers(rest, rgb)) {
            if (current == SIZE_MAX) current = colours.size(), colours.push_back({material, rgb});
            else colours[current].rgb = rgb;
        }
    }
    return colours;
}

}  // namespace tool
