/*
 * Turns selector strings into the selected flags of one layer's polygons. ApplySelection clears
 * every flag, then passes the selectors one by one to AddSelection, which adds to what is already
 * selected, so they combine as a union. A selector that cannot be read stops the walk with an
 * error and leaves the flags set so far in place. Readable ones that find nothing go into the
 * report, and UnmatchedText can word the surface: and group: ones for the user.
 */
#include "cli/selection.h"

#include <charconv>
#include <string_view>
#include <vector>

#include "cli/polygon_groups.h"

namespace tool {

namespace {

// The whole text must be decimal digits: from_chars takes no sign or leading space here, the end
// test refuses leftovers as in "7x", and a number too big for 64 bits comes back as an error.
bool ParseIndex(std::string_view text, uint64_t &value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// "99" or "120-130", the part of first..last that lies at or past `count`.
std::string PastTheEnd(uint64_t first, uint64_t last, uint32_t count) {
    // The caller has checked last >= count, so first <= last still holds after this clamp. With
    // count 120, 98-130 gives "120-130" and 118-120 gives just "120".
    if (first < count) first = count;
    return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

bool SelectIndexes(std::string_view list, sim::Document &document, uint32_t layer, std::string &outOfRange,
                   std::string &error) {
    const uint32_t count = document.layer(layer).polygonCount();
    while (!list.empty()) {
        size_t comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        size_t dash = item.find('-');
        uint64_t first = 0, last = 0;
        // The comma expression yields true whatever the index; the bare assignment would be false
        // for index 0. Only the first dash splits, so "1-2-3" fails on "2-3".
        bool ok = dash == std::string_view::npos ? ParseIndex(item, first) && (last = first, true)
                                                 : ParseIndex(item.substr(0, dash), first) &&
                                                       ParseIndex(item.substr(dash + 1), last) && first <= last;
        if (!ok) {
            error = "--select: \"" + std::string(item) + "\" is not an index or a rising range like 7-9";
            return false;
        }
        // Testing i < count stops a huge range at the layer's end and makes the narrowing to 32
        // bits lossless.
        for (uint64_t i = first; i <= last && i < count; ++i) document.SetSelected(layer, uint32_t(i), true);
        if (last >= count) outOfRange += (outOfRange.empty() ? "" : ", ") + PastTheEnd(first, last, count);
    }
    return true;
}

// Adds the polygons `selector` selects; false with `error` for one that cannot be read.
bool AddSelection(const std::string &selector, sim::Document &document, uint32_t layer, SelectionReport &report,
                  std::string &error) {
    const uint32_t count = document.layer(layer).polygonCount();
    if (selector == "all") {
        for (uint32_t polygon = 0; polygon < count; ++polygon) document.SetSelected(layer, polygon, true);
        return true;
    }
    if (selector.rfind("surface:", 0) == 0) {
        const std::string name = selector.substr(8);
        size_t matched = 0;
        for (uint32_t polygon = 0; polygon < count; ++polygon)
            if (document.SurfaceOf(layer, polygon) == name) document.SetSelected(layer, polygon, true), ++matched;
        if (!matched) report.unmatched.push_back(selector);
        return true;
    }
    if (selector.rfind("group:", 0) == 0) {
        if (!SelectGroup(selector.substr(6), document, layer)) report.unmatched.push_back(selector);
        return true;
    }
    if (selector.rfind("poly:", 0) == 0 && selector.size() > 5) {
        // The poly: selectors share outOfRange, so growth past this length shows that this list
        // ran over the end; the selector is then quoted once, however many of its items did.
        const size_t before = report.outOfRange.size();
        if (!SelectIndexes(std::string_view(selector).substr(5), document, layer, report.outOfRange, error))
            return false;
        if (report.outOfRange.size() != before)
            report.rangeWords += (report.rangeWords.empty() ? "" : " ") + ("--select " + selector);
        return true;
    }
    error = "--select: \"" + selector + "\" is not all, surface:NAME, group:NAME or poly:LIST";
    return false;
}

}  // namespace

bool ApplySelection(const std::vector<std::string> &selectors, sim::Document &document, uint32_t layer,
                    SelectionReport &report, std::string &error) {
    report = {};
    const uint32_t count = document.layer(layer).polygonCount();
    for (uint32_t polygon = 0; polygon < count; ++polygon) document.SetSelected(layer, polygon, false);
    if (selectors.empty()) return AddSelection("all", document, layer, report, error);
    for (const std::string &selector : selectors)
        if (!AddSelection(selector, document, layer, report, error)) return false;
    return true;
}

// Meant for entries of report.unmatched: whatever does not start with "surface:" is treated as a
// group: selector, and substr(6) throws on a text shorter than that prefix.
std::string UnmatchedText(const std::string &selector, const sim::Document &document, uint32_t layer) {
    if (selector.rfind("surface:", 0) == 0)
        return "has no polygon of surface \"" + selector.substr(8) +
               "\"; its surfaces: " + SurfacesOfLayer(document, layer);
    std::string names;
    for (const GroupCount &group : GroupsOfLayer(document, layer))
        names += (names.empty() ? "\"" : ", \"") + group.name + "\"";
    return "has no polygon in group \"" + selector.substr(6) + "\"; " +
           (names.empty() ? "its polygons are in no group (OBJ g lines, LWO2 PART tags)" : "its groups: " + names);
}

std::string SurfacesOfLayer(const sim::Document &document, uint32_t layer) {
    // Indexed by the document's surface number, so a surface is named at its first polygon and
    // skipped afterwards.
    std::vector<bool> seen(document.surfaceCount(), false);
    std::string names;
    const sim::Layer &polygons = document.layer(layer);
    for (uint32_t polygon = 0; polygon < polygons.polygonCount(); ++polygon) {
        const uint32_t surface = polygons.polygon(polygon).surface;
        if (seen[surface]) continue;
        seen[surface] = true;
        names += (names.empty() ? "\"" : ", \"") + document.SurfaceName(surface) + "\"";
    }
    return names;
}

}  // namespace tool
