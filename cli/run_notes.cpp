/*
 * Turns a refusal by the command, or a selected polygon that it passes over, into text the user
 * can act on. RefusalHint compares the command's message with the known refusals and reads the
 * document for the counts it quotes; an empty selection goes on to NothingSelectedHint.
 * FindUncopied tallies the selected polygons that have no normal, and DescribeUncopied words that
 * tally as warnings. The document is only read, and the hints worded here carry the "quorvane: "
 * prefix while the warnings do not.
 */
#include "cli/run_notes.h"

#include <cmath>

#include "clone/messages.h"
#include "sim/document/geometry.h"
#include "cli/overflow_hint.h"
#include "cli/plural.h"
#include "cli/selection.h"

namespace tool {

namespace {

constexpr size_t kIndexesShown = 5;

// The layer number is added only when one file supplies both layers, where the name alone would
// not tell them apart.
std::string Layer(const std::string &file, int layer, bool oneFile) {
    return oneFile ? file + " (layer " + std::to_string(layer) + ")" : file;
}

// Gives one line per unmatched selector, then one for the indexes out of range, with newlines
// between them and none at the end. Empty when the selection report holds neither.
std::string NothingSelectedHint(const sim::Document &document, uint32_t fg, const SceneNames &names) {
    const std::string where = Layer(names.foreground, names.fgLayer, names.oneFile);
    const uint32_t polygons = document.layer(fg).polygonCount();
    // Returning here also keeps `polygons - 1` below from wrapping round to 4294967295.
    if (polygons == 0)
        return "quorvane: " + where + " has no polygons at all (" + Counted(document.layer(fg).pointCount(), "point") +
               "); the foreground needs faces for the copies to stand on";
    std::string hint;
    for (const std::string &selector : names.selection.unmatched)
        hint += (hint.empty() ? "" : "\n") + ("quorvane: " + where + " " + UnmatchedText(selector, document, fg));
    if (!names.selection.outOfRange.empty())
        hint += (hint.empty() ? "" : "\n") +
                ("quorvane: " + names.selection.rangeWords + ": " + where + " has " + Counted(polygons, "polygon") +
                 " (0-" + std::to_string(polygons - 1) + "); out of range: " + names.selection.outOfRange);
    return hint;
}

}  // namespace

// The whole text must be equal: a refusal with a file name or prefix added would not be
// recognised.
bool IsMemoryRefusal(const std::string &message) {
    for (const char *refusal : {messages::kNoMemoryForJob, messages::kPointNoValueBuffer, messages::kNoPointListBuffer,
                                messages::kPolygonNoValueBuffer})
        if (message == refusal) return true;
    return false;
}

std::string RefusalHint(const std::string &message, const sim::Document &document, uint32_t fg, uint32_t bg,
                        const SceneNames &names) {
    const std::string background = Layer(names.background, names.bgLayer, names.oneFile);
    const sim::Layer &source = document.layer(bg);
    if (message == messages::kNothingSelected) return NothingSelectedHint(document, fg, names);
    if (message == messages::kNoUsableVMap) {
        // Two inputs of the same name are worded as one, to avoid "neither a.obj nor a.obj".
        const bool sameName = names.oneFile || names.foreground == names.background;
        const std::string noneHas = sameName ? names.foreground + " has no"
                                             : "neither " + names.foreground + " nor " + names.background + " has a";
        return "quorvane: " + noneHas +
               " vertex map, and the command needs one in either layer: give a mesh UVs (in OBJ, vt lines that "
               "its faces use, as in \"f 1/1 2/2 3/3\"; in LWO2, a TXUV map)";
    }
    if (message == messages::kEmptyBackground)
        return "quorvane: the background " + background + " has no points; give it the mesh to copy";
    if (message == messages::kAddPointFailed) return OverflowHint(document, fg, bg, names);
    // The message alone does not settle the cause, so the counts must show points without
    // polygons; otherwise the hint stays empty.
    if (message == messages::kJobBadSize && source.pointCount() > 0 && source.polygonCount() == 0)
        return "quorvane: the background " + background + " has " + Counted(source.pointCount(), "point") +
               " but no polygons; the command copies polygons, so give it faces";
    return "";
}

Uncopied FindUncopied(const sim::Document &document, uint32_t fg) {
    Uncopied uncopied;
    const sim::Layer &layer = document.layer(fg);
    for (uint32_t polygon = 0; polygon < layer.polygonCount(); ++polygon) {
        if (!layer.polygon(polygon).selected) continue;
        ++uncopied.selected;
        sim::Vec3 normal;
        // Asks for the same normal first, so that only polygons without one are sorted by reason
        // below.
        if (sim::NewellNormal(document, {fg, polygon}, normal)) continue;
        const uint32_t corners = layer.cornerCount(polygon);
        Uncopied::Reason *reason = &uncopied.fewPoints;
        if (corners >= 3) {
            const sim::Vec3 sum = sim::NewellSum(
                corners, [&](uint32_t k) -> const sim::Vec3 & { return layer.position(layer.corner(polygon, k)); });
            // Coordinates large enough to overflow make this length infinite or NaN, which counts
            // as too large. A finite length that still gave no normal is put down to no area.
            const bool measurable = std::isfinite(std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]));
            reason = measurable ? &uncopied.noArea : &uncopied.tooLarge;
        }
        ++reason->count;
        // The count goes on after the list is full; DescribeUncopied needs both to say how many
        // indexes it leaves out.
        if (reason->first.size() < kIndexesShown) reason->first.push_back(polygon);
    }
    return uncopied;
}

std::vector<std::string> DescribeUncopied(const Uncopied &uncopied) {
    std::vector<std::string> lines;
    for (const Uncopied::Reason *reason : {&uncopied.fewPoints, &uncopied.noArea, &uncopied.tooLarge}) {
        if (reason->count == 0) continue;
        std::string indexes;
        for (uint32_t index : reason->first) indexes += (indexes.empty() ? "" : ", ") + std::to_string(index);
        // With 7 polygons counted and 5 indexes kept, this adds " and 2 more".
        if (reason->count > reason->first.size())
            indexes += " and " + std::to_string(reason->count - reason->first.size()) + " more";
        lines.push_back(std::to_string(reason->count) + " of " + Counted(uncopied.selected, "selected polygon") +
                        (reason->count == 1 ? " gets" : " get") + " no copy: " + reason->why + " (" +
                        (reason->count == 1 ? "polygon " : "polygons ") + indexes + ")");
    }
    return lines;
}

}  // namespace tool
