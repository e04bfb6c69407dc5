/*
 * Turns a selection spec into per-polygon flags on one layer. ApplySelection clears every flag
 * first and then sets those the spec names, so the result never depends on the earlier selection.
 * A spec that fails leaves the layer cleared, or with the list items before the bad one selected.
 */
#include "tools/cli/selection.h"

#include <charconv>
#include <string_view>

namespace tool {

namespace {

bool ParseIndex(std::string_view text, uint64_t &value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits: the end check refuses "7x", and from_chars takes no sign for
    // an unsigned value.
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

bool SelectIndexes(std::string_view list, sim::Document &document, uint32_t layer, std::string &error) {
    const uint32_t count = document.layer(layer).polygonCount();
    while (!list.empty()) {
        size_t comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        size_t dash = item.find('-');
        uint64_t first = 0, last = 0;
        // A lone index becomes a range of one, so "4" runs from 4 to 4. "7-9" gives 7 and 9, while
        // "9-7" and "7-" are refused.
        bool ok = dash == std::string_view::npos ? ParseIndex(item, first) && (last = first, true)
                                                 : ParseIndex(item.substr(0, dash), first) &&
                                                       ParseIndex(item.substr(dash + 1), last) && first <= last;
        if (!ok) {
            error = "--select: \"" + std::string(item) + "\" is not an index or a rising range like 7-9";
            return false;
        }
        // Indexes past the last polygon are ignored. The count also bounds the loop for a huge
        // range and keeps the cast to 32 bits lossless.
        for (uint64_t i = first; i <= last && i < count; ++i) document.SetSelected(layer, uint32_t(i), true);
    }
    return true;
}

}  // namespace

bool ApplySelection(const std::string &spec, sim::Document &document, uint32_t layer, std::string &error) {
    const uint32_t count = document.layer(layer).polygonCount();
    for (uint32_t polygon = 0; polygon < count; ++polygon) document.SetSelected(layer, polygon, false);
    if (spec == "all") {
        for (uint32_t polygon = 0; polygon < count; ++polygon) document.SetSelected(layer, polygon, true);
        return true;
    }
    if (spec.rfind("surface:", 0) == 0) {
        const std::string name = spec.substr(8);
        for (uint32_t polygon = 0; polygon < count; ++polygon)
            if (document.SurfaceOf(layer, polygon) == name) document.SetSelected(layer, polygon, true);
        return true;
    }
    if (spec.rfind("poly:", 0) == 0 && spec.size() > 5)
        return SelectIndexes(std::string_view(spec).substr(5), document, layer, error);
    error = "--select: \"" + spec + "\" is not all, surface:NAME or poly:LIST";
    return false;
}

}  // namespace tool
