/*
 * Looks for the first background point that a selected foreground polygon would place at a
 * position that is not finite, and words the hint about it. For each selected polygon, Placement
 * rebuilds the copy's matrix and centre, and the source layer's points are put through that matrix
 * until one fails AllFinite. The search stops there, so the hint names one case even if more
 * exist; a full search costs selected polygons times background points.
 */
#include "cli/overflow_hint.h"

#include <cstdio>

#include "clone/placement.h"
#include "sim/document/geometry.h"

namespace tool {

namespace {

std::string Coordinates(const double v[3]) {
    // Three significant digits keep even huge values short: "-1.23e+308" is 10 characters, so
    // three with their punctuation stay well within the buffer.
    char text[96];
    std::snprintf(text, sizeof text, "(%.3g, %.3g, %.3g)", v[0], v[1], v[2]);
    return text;
}

// The copy's placement onto a polygon, as the command builds it: +Y onto
// the normal, the origin onto the point average.
bool Placement(const sim::Document &document, uint32_t fg, uint32_t polygon, PlacementMatrix &matrix,
               double centre[3]) {
    sim::Vec3 normal;
    // False here, or from the orientation below, means the polygon has no usable placement;
    // `centre` is then unset, and the caller skips the polygon before reading it.
    if (!sim::NewellNormal(document, {fg, polygon}, normal)) return false;
    ResetPlacement(matrix);
    const double n[3] = {normal[0], normal[1], normal[2]};
    if (OrientToNormal(matrix, n) != 0) return false;
    const sim::Layer &layer = document.layer(fg);
    // The average runs over corners: (0,0,0), (3,0,0) and (0,3,0) give (1,1,0), and a point used
    // by two corners counts twice.
    double sum[3] = {0, 0, 0};
    const uint32_t corners = layer.cornerCount(polygon);
    for (uint32_t k = 0; k < corners; ++k)
        for (int i = 0; i < 3; ++i) sum[i] += layer.position(layer.corner(polygon, k))[i];
    for (int i = 0; i < 3; ++i) centre[i] = sum[i] / double(corners);
    TranslatePlacement(matrix, centre);
    return true;
}

}  // namespace

std::string OverflowHint(const sim::Document &document, uint32_t fg, uint32_t bg, const SceneNames &names) {
    const sim::Layer &target = document.layer(fg), &source = document.layer(bg);
    for (uint32_t polygon = 0; polygon < target.polygonCount(); ++polygon) {
        if (!target.polygon(polygon).selected) continue;
        PlacementMatrix matrix;
        double centre[3];
        if (!Placement(document, fg, polygon, matrix, centre)) continue;  // no copy: warned of beforehand
        for (uint32_t point = 0; point < source.pointCount(); ++point) {
            const sim::Vec3 &at = source.position(point);
            // The same array feeds the transform and the message, so the hint shows the point
            // where it lies in its own file, before placement.
            const double position[3] = {at[0], at[1], at[2]}, *const p = position;
            double placed[3];
            TransformPoint(matrix, p, placed);
            if (AllFinite(placed)) continue;
            return "quorvane: point " + std::to_string(point) + " of " + names.background + ", at " +
                   Coordinates(position) + ", would land beyond the floating-point range on polygon " +
                   std::to_string(polygon) + " of " + names.foreground + " (centre " + Coordinates(centre) +
                   "): coordinates too large for the placement; bring the meshes nearer the origin or scale them "
                   "down";
        }
    }
    return "";
}

}  // namespace tool
