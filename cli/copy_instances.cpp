/*
 * Works out which copies can be written as instances of the background's mesh and stores their
 * transforms on the run. InstanceCopies lists the targets in layer order, has TransformOfCopy
 * build a transform for each by repeating the shape, placement and jitter steps, and keeps it only
 * if TransformMatches finds the copy's real points where the transform puts them. A copy that
 * fails stays unmarked in `instanced`, so `transforms` can be shorter than the list of copies and
 * each entry carries its own copy number. The pairing rests on copy j filling the j-th block of
 * points after `pointsBefore`.
 */
#include "cli/copy_instances.h"

#include <cfloat>
#include <cmath>

#include "cli/plural.h"
#include "cli/quaternion.h"
#include "cli/run_steps.h"

namespace tool {

namespace {

double Length(const Vector3 &v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// A unit in the last place of a 32-bit float of magnitude `x` (at least FLT_MIN's).
double FloatUlp(double x) { return std::ldexp(1.0, std::ilogb(std::max(x, double(FLT_MIN))) - 23); }

Vector3 AsFloats(const sim::Vec3 &p) { return {double(float(p[0])), double(float(p[1])), double(float(p[2]))}; }

// The background's polygons of fewer than three corners (points and lines).
uint64_t PointsAndLines(const sim::Layer &background) {
    uint64_t count = 0;
    for (uint32_t polygon = 0; polygon < background.polygonCount(); ++polygon)
        count += background.cornerCount(polygon) < 3 ? 1 : 0;
    return count;
}

const char *kAllRealized = "; every copy written as points and polygons";

// Any form but Gpu reads as nodes, so callers rule out Realized before they ask.
std::string OptionWords(InstanceForm form) {
    return form == InstanceForm::Gpu ? "--instances gpu" : "--instances nodes";
}

}  // namespace

// The match is exact and case-sensitive; on any other word `form` keeps its value.
bool ReadInstanceForm(const std::string &value, InstanceForm &form, std::string &problem) {
    if (value == "realized") form = InstanceForm::Realized;
    else if (value == "nodes") form = InstanceForm::Nodes;
    else if (value == "gpu") form = InstanceForm::Gpu;
    else return problem = "--instances takes realized, nodes or gpu, not \"" + value + "\"", false;
    return true;
}

CopyTransform TransformOfCopy(const sim::Document &document, uint32_t layer, uint32_t target, uint32_t copy,
                              const BackgroundShape &shape, const CopyJitter &jitter) {
    PlacementMatrix placement;
    // The result is not looked at: `target` has to be a polygon PlacementOf succeeds on, as those
    // from CopyTargets are.
    PlacementOf(document, layer, target, placement);
    // The placement is stored in rows of four, so its 3 x 3 part is read with that stride: r = 2,
    // c = 1 is m[9].
    Matrix3 placed;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) placed.m[r][c] = placement.m[4 * r + c];
    // The rightmost factor acts first: the shape turns about X, then Y, then Z, and only then does
    // the placement turn the result.
    const Matrix3 shapeTurn =
        Product(TurnAboutZ(shape.turn[2]), Product(TurnAboutY(shape.turn[1]), TurnAboutX(shape.turn[0])));
    Matrix3 rotation = Product(placed, shapeTurn);
    double factor = 1.0;
    // Where the origin lands: shaped (moved by the offset), placed, jittered.
    double at[3];
    TransformPoint(placement, shape.offset.data(), at);
    Vector3 origin{at[0], at[1], at[2]};
    if (!jitter.IsNone()) {
        // `normals` is the jitter's turn alone and `linear` is that turn times the factor. The
        // rotation takes the first, so that it stays a pure rotation for QuaternionOf; the factor
        // joins the scale below.
        const MeshMotion motion = JitterOf(jitter, target, placement);
        rotation = Product(motion.normals, rotation);
        factor = JitterFactor(jitter, target);
        // The jitter moves a point about its anchor: subtract `before`, apply `linear`, add
        // `after`. With no shape offset the origin is the anchor itself and stays where it is.
        const Vector3 moved = Times(
            motion.linear, {origin[0] - motion.before[0], origin[1] - motion.before[1], origin[2] - motion.before[2]});
        for (int c = 0; c < 3; ++c) origin[c] = motion.after[c] + moved[c];
    }
    CopyTransform transform{};
    transform.copy = copy;
    const Quaternion q = QuaternionOf(rotation);
    for (int c = 0; c < 4; ++c) transform.rotation[c] = q[c];
    for (int c = 0; c < 3; ++c) {
        // The jitter's factor is the same on all three axes, so it commutes with the turns and can
        // be folded into the shape's scale.
        transform.scale[c] = shape.scale[c] * factor;
        transform.translation[c] = origin[c];
    }
    return transform;
}

CopyTransform InFloats(const CopyTransform &transform) {
    CopyTransform rounded = transform;
    for (double &c : rounded.rotation) c = float(c);
    for (double &c : rounded.scale) c = float(c);
    for (double &c : rounded.translation) c = float(c);
    return rounded;
}

// Stops at the first component out of tolerance, so one stray point is enough to leave the whole
// copy realized.
bool TransformMatches(const sim::Document &document, const CopyInstances &instances, const CopyTransform &transform) {
    const sim::Layer &background = document.layer(instances.background), &result = document.layer(instances.layer);
    const Matrix3 turn =
        TurnOf({transform.rotation[0], transform.rotation[1], transform.rotation[2], transform.rotation[3]});
    Matrix3 linear;
    // Scaling column c by scale[c] gives R·S: the scale acts along the background's own axes
    // before the turn.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) linear.m[r][c] = turn.m[r][c] * transform.scale[c];
    const Vector3 translation{transform.translation[0], transform.translation[1], transform.translation[2]};
    // Widened to 64 bits before multiplying, as copy times points could pass 32. With firstPoint
    // 100 and 8 points a copy, copy 2 starts at 116.
    const uint64_t first = instances.firstPoint + uint64_t(transform.copy) * instances.pointsPerCopy;
    for (uint32_t point = 0; point < instances.pointsPerCopy; ++point) {
        const Vector3 turned = Times(linear, AsFloats(background.position(point)));
        // For a larger length of 5, ilogb gives 2, one unit is 2^-21 and the tolerance 2^-20.
        // Measuring the two terms rather than their sum keeps the tolerance from shrinking where
        // they nearly cancel.
        const double tolerance = 2.0 * FloatUlp(std::max(Length(translation), Length(turned)));
        const sim::Vec3 &realized = result.position(uint32_t(first + point));
        for (int c = 0; c < 3; ++c) {
            const float composed = float(translation[c] + turned[c]);
            // Written as a negated <= so that a NaN on either side counts as a mismatch.
            if (!(std::fabs(double(composed) - double(float(realized[c]))) <= tolerance)) return false;
        }
    }
    return true;
}

bool RefuseInstancesOutsideGltf(RunRecord &run) {
    if (run.options.instances == InstanceForm::Realized || run.format->instances) return true;
    return run.Fail(OptionWords(run.options.instances) + ": " + run.outputs.Name(0) + " is " + run.format->title +
                    ", which holds every copy as points and polygons; instances are written to .gltf and .glb");
}

// Where instances cannot be used for the whole result, this warns and still returns true with
// `run.instances` untouched: the run goes on with realized copies.
bool InstanceCopies(RunRecord &run) {
    const InstanceForm form = run.options.instances;
    if (form == InstanceForm::Realized || run.made.copies == 0) return true;
    const sim::Document &document = run.host.document;
    const sim::Layer &background = document.layer(run.layers.bg);
    if (const uint64_t count = PointsAndLines(background))
        return run.remarks.Warn(OptionWords(form) + ": the background has " + Counted(count, "polygon") +
                                " of one or two corners (points or lines), which some readers draw without "
                                "instancing" +
                                kAllRealized),
               true;
    const std::vector<uint32_t> targets = CopyTargets(document, run.layers.fg, run.polygonsBefore);
    // With differing counts copy j can no longer be paired with the j-th target, so no transform
    // could be trusted to belong to its copy.
    if (targets.size() != run.made.copies)
        return run.remarks.Warn(OptionWords(form) + ": " + std::to_string(targets.size()) +
                                " selected polygons can take a copy, but the command made " +
                                std::to_string(run.made.copies) + kAllRealized),
               true;
    // The values are given by position and have to follow the field order of CopyInstances. Each
    // copy starts unmarked in `instanced`.
    CopyInstances instances{form == InstanceForm::Gpu ? InstanceLayout::GpuInstancing : InstanceLayout::Nodes,
                            run.layers.bg,
                            run.layers.fg,
                            run.pointsBefore,
                            run.polygonsBefore,
                            background.pointCount(),
                            background.polygonCount(),
                            {},
                            std::vector<bool>(targets.size(), false)};
    for (uint32_t copy = 0; copy < targets.size(); ++copy) {
        CopyTransform transform =
            TransformOfCopy(document, run.layers.fg, targets[copy], copy, run.options.shape, run.options.jitter);
        // Rounded before the check, so that the numbers tested are the ones the gpu form writes.
        if (form == InstanceForm::Gpu) transform = InFloats(transform);
        if (!TransformMatches(document, instances, transform)) continue;
        instances.transforms.push_back(transform);
        instances.instanced[copy] = true;
    }
    // Ten targets with eight transforms kept leave 2 unmatched; zero skips the warning.
    if (const size_t unmatched = targets.size() - instances.transforms.size())
        run.remarks.Warn(OptionWords(form) + ": " + Counted(unmatched, "copy", "copies") + " of " +
                         std::to_string(targets.size()) +
                         " not matched by a transform of the background within 2 float32 units in the last "
                         "place, written as points and polygons");
    run.remarks.Note(OptionWords(form) + ": " + Counted(instances.transforms.size(), "copy", "copies") +
                     " written as instances of the background's mesh");
    // Moved last, since the note above still reads `transforms`. This is set even when no copy
    // matched, with `transforms` then empty.
    run.instances = std::move(instances);
    return true;
}

}  // namespace tool
