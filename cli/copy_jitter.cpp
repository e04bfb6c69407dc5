/*
 * Reads the jitter options and applies them to the copies the command has placed. JitterCopies
 * pairs each copy with its target polygon, rebuilds that target's placement and moves the copy's
 * block of points and polygons by the motion JitterOf returns. The draws come from the seed, the
 * polygon's index and a draw number, with no generator state carried from copy to copy, so
 * TransformOfCopy can later ask for the same amounts and get them.
 */
#include "cli/copy_jitter.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "cli/mesh_motion.h"
#include "cli/run_steps.h"
#include "clone/placement.h"
#include "numbers/number_text.h"
#include "sim/document/geometry.h"

namespace tool {

namespace {

// The whole text has to be a number: "15deg" stops short of the end and is refused, as are an
// empty value, an infinity and a NaN.
bool ReadNumber(const std::string &value, double &number) {
    const auto [end, ec] = numbers::FromChars(value.data(), value.data() + value.size(), number);
    return !value.empty() && ec == std::errc() && end == value.data() + value.size() && std::isfinite(number);
}

// SplitMix64's finaliser: every bit of the result depends on every bit of z.
uint64_t Mixed(uint64_t z) {
    // Each step can be undone (a xor with a shifted self, a product with an odd constant), so
    // different inputs never give the same result.
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

}  // namespace

// Parsed into a local first, so a refused value leaves `jitter` as it was.
bool ReadJitterTurn(const std::string &value, CopyJitter &jitter, std::string &problem) {
    double degrees = 0.0;
    if (!ReadNumber(value, degrees) || degrees < 0.0 || degrees > 180.0)
        return problem = "--jitter-rotate takes degrees from 0 to 180, such as 15, not \"" + value + "\"", false;
    jitter.turnDegrees = degrees;
    return true;
}

bool ReadJitterScale(const std::string &value, CopyJitter &jitter, std::string &problem) {
    double fraction = 0.0;
    // 1 is left out because a draw of -1 would then give a factor of 0 and flatten the copy to a
    // point.
    if (!ReadNumber(value, fraction) || fraction < 0.0 || fraction >= 1.0)
        return problem =
                   "--jitter-scale takes a fraction from 0 up to 1 (0.2: sizes within 1 ± 0.2), not \"" + value + "\"",
               false;
    jitter.scale = fraction;
    return true;
}

// An unsigned from_chars takes no minus sign and reports 2^64 as out of range, so both are
// refused.
bool ReadSeed(const std::string &value, CopyJitter &jitter, std::string &problem) {
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), jitter.seed);
    if (value.empty() || ec != std::errc() || end != value.data() + value.size())
        return problem = "--seed takes a whole number from 0 to 18446744073709551615, not \"" + value + "\"", false;
    // Kept apart from the seed's value, as "--seed 0" looks the same as the default.
    jitter.seedGiven = true;
    return true;
}

// Ask this once all options are read, since --seed may come before the jitter it serves. A jitter
// of 0 counts as none.
std::string JitterUsageProblem(const CopyJitter &jitter) {
    if (jitter.seedGiven && jitter.IsNone())
        return "--seed picks the jitter's draws: give --jitter-rotate or --jitter-scale with it";
    return "";
}

double JitterDraw(uint64_t seed, uint32_t polygon, uint32_t draw) {
    // The shift leaves the lowest bit for `draw`, which must be 0 or 1: polygon 5 has keys 10 and
    // 11, and a draw of 2 on polygon 4 would also give 10.
    const uint64_t bits = Mixed(Mixed(seed + 0x9e3779b97f4a7c15ull) ^ ((uint64_t(polygon) << 1) | draw));
    // The top 53 bits scaled by 2^-52 lie in [0, 2). Bits of 2^63 become 2^52, then 1, and the
    // draw is 0.
    return double(bits >> 11) * 0x1p-52 - 1.0;  // 2^53 steps over [-1, 1), each exact
}

// On false `placement` may already have been reset or partly set and is not to be used.
bool PlacementOf(const sim::Document &document, uint32_t layer, uint32_t polygon, PlacementMatrix &placement) {
    sim::Vec3 normal;
    if (!sim::NewellNormal(document, {layer, polygon}, normal)) return false;
    ResetPlacement(placement);
    if (OrientToNormal(placement, normal.data()) != 0) return false;
    const sim::Layer &points = document.layer(layer);
    const uint32_t corners = points.cornerCount(polygon);
    double centroid[3] = {0.0, 0.0, 0.0};
    for (uint32_t k = 0; k < corners; ++k)
        for (int c = 0; c < 3; ++c) centroid[c] += points.position(points.corner(polygon, k))[c];
    // The mean of the corners, not of the area: corners at x = 0, 0 and 3 give 1.
    for (double &c : centroid) c = c / double(corners);
    TranslatePlacement(placement, centroid);
    return true;
}

// With a scale of 0.2 and a draw of -0.5 the factor is 0.9. It stays above 0 while `scale` is
// below 1.
double JitterFactor(const CopyJitter &jitter, uint32_t polygon) {
    return 1.0 + jitter.scale * JitterDraw(jitter.seed, polygon, 1);
}

MeshMotion JitterOf(const CopyJitter &jitter, uint32_t polygon, const PlacementMatrix &placement) {
    const double up[3] = {0.0, 1.0, 0.0}, origin[3] = {0.0, 0.0, 0.0};
    double axis[3], anchor[3];
    TurnVector(placement, up, axis);
    TransformPoint(placement, origin, anchor);
    const Matrix3 turn =
        TurnAboutAxis({axis[0], axis[1], axis[2]}, jitter.turnDegrees * JitterDraw(jitter.seed, polygon, 0));
    const double factor = JitterFactor(jitter, polygon);
    const Vector3 at{anchor[0], anchor[1], anchor[2]};
    // The anchor is both `before` and `after`, so it stays fixed while the copy turns and scales
    // around it.
    return {Scaled(turn, factor), turn, at, at};
}

// `polygons` has to be the count from before the command ran, or the copies' own polygons could be
// taken for targets.
std::vector<uint32_t> CopyTargets(const sim::Document &document, uint32_t layer, uint32_t polygons) {
    std::vector<uint32_t> targets;
    PlacementMatrix placement;
    for (uint32_t polygon = 0; polygon < polygons; ++polygon)
        if (document.layer(layer).polygon(polygon).selected && PlacementOf(document, layer, polygon, placement))
            targets.push_back(polygon);
    return targets;
}

bool JitterCopies(RunRecord &run) {
    const CopyJitter &jitter = run.options.jitter;
    if (jitter.IsNone() || run.made.copies == 0) return true;
    sim::Document &document = run.host.document;
    const uint32_t fg = run.layers.fg;
    // The command copies the targets in the order of the layer, passing over
    // those it can place no copy on: copy j is the j-th that it can. Where
    // the count differs, the copies cannot be told apart.
    const std::vector<uint32_t> targets = CopyTargets(document, fg, run.polygonsBefore);
    // A mismatch fails the run here, where InstanceCopies only falls back to realized copies.
    if (targets.size() != run.made.copies)
        return run.Fail("--jitter-rotate, --jitter-scale: " + std::to_string(targets.size()) +
                        " selected polygons can take a copy, but the command made " + std::to_string(run.made.copies) +
                        "; nothing written");
    const sim::Layer &background = document.layer(run.layers.bg);
    const uint32_t points = background.pointCount(), polygons = background.polygonCount();
    const std::vector<uint32_t> maps = MovingMaps(document);
    PlacementMatrix placement;
    for (size_t copy = 0; copy < targets.size(); ++copy) {
        PlacementOf(document, fg, targets[copy], placement);
        // Copies lie one after another behind the original layer: with 50 polygons before and 6 a
        // copy, copy 3 starts at polygon 68.
        const LayerPart part{fg, uint32_t(run.pointsBefore + copy * points), points,
                             uint32_t(run.polygonsBefore + copy * polygons), polygons};
        MovePart(document, part, JitterOf(jitter, targets[copy], placement), maps);
    }
    return true;
}

}  // namespace tool
