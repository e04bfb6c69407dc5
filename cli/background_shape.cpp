#include "cli/background_shape.h"

#include <algorithm>
#include <cmath>

#include "cli/mesh_motion.h"
#include "cli/run_steps.h"
#include "numbers/number_text.h"

namespace tool {

namespace {

bool ReadNumber(const char *first, const char *last, double &number) {
    const auto [end, ec] = numbers::FromChars(first, last, number);
    return first != last && ec == std::errc() && end == last && std::isfinite(number);
}

// The shape as a motion of the layer. Normals take the inverse transpose of
// turn · scale, which is turn · scale⁻¹ (a turn's inverse is its transpose).
MeshMotion ShapeMotion(const BackgroundShape &shape) {
    const Matrix3 turn =
        Product(TurnAboutZ(shape.turn[2]), Product(TurnAboutY(shape.turn[1]), TurnAboutX(shape.turn[0])));
    const Vector3 &s = shape.scale;
    return {Product(turn, Diagonal(s)),
            Product(turn, Diagonal({1.0 / s[0], 1.0 / s[1], 1.0 / s[2]})),
            {0.0, 0.0, 0.0},
            shape.offset};
}

// Reads "X,Y,Z" (or a lone number for all three, where `lone` allows it):
// finite decimal numbers, the whole text.
bool ReadNumbers(const std::string &value, bool lone, Vector3 &numbers) {
    const char *at = value.data(), *end = value.data() + value.size();
    const char *comma = std::find(at, end, ',');
    if (comma == end) return lone && ReadNumber(at, end, numbers[0]) && (numbers[1] = numbers[2] = numbers[0], true);
    for (int k = 0; k < 3; ++k) {
        const char *stop = k < 2 ? std::find(at, end, ',') : end;
        if (stop == end && k < 2) return false;
        if (!ReadNumber(at, stop, numbers[k])) return false;
        at = stop + 1;
    }
    return true;
}

}  // namespace

bool BackgroundShape::IsIdentity() const {
    return scale == Vector3{1.0, 1.0, 1.0} && turn == Vector3{0.0, 0.0, 0.0} && offset == Vector3{0.0, 0.0, 0.0};
}

bool ReadScale(const std::string &value, BackgroundShape &shape, std::string &problem) {
    Vector3 scale;
    if (!ReadNumbers(value, true, scale))
        return problem = "--scale takes a factor or three (SX,SY,SZ), such as 2 or 1,0.5,1, not \"" + value + "\"",
               false;
    if (scale[0] == 0.0 || scale[1] == 0.0 || scale[2] == 0.0)
        return problem = "--scale " + value + " has a factor 0, which would flatten the background", false;
    if ((scale[0] < 0.0) != ((scale[1] < 0.0) != (scale[2] < 0.0)))
        return problem = "--scale " + value +
                         " mirrors the background (an odd number of negative factors), which would turn its "
                         "polygons inside out; turn it with --rotate instead",
               false;
    shape.scale = scale;
    return true;
}

bool ReadTurn(const std::string &value, BackgroundShape &shape, std::string &problem) {
    if (!ReadNumbers(value, false, shape.turn))
        return problem = "--rotate takes three angles in degrees (X,Y,Z), such as 0,90,0, not \"" + value + "\"", false;
    return true;
}

bool ReadOffset(const std::string &value, BackgroundShape &shape, std::string &problem) {
    if (!ReadNumbers(value, false, shape.offset))
        return problem = "--offset takes three numbers (X,Y,Z), such as 0,-0.5,0, not \"" + value + "\"", false;
    return true;
}

bool ShapeBackground(RunRecord &run) {
    const BackgroundShape &shape = run.options.shape;
    if (shape.IsIdentity()) return true;
    sim::Document &document = run.host.document;
    // The command copies every background layer: the file's gives up its role
    // to the copy. run.layers.bg still names the file's layer, whose counts the copy shares.
    const uint32_t copy = document.CopyLayer(run.layers.bg, sim::LayerRole::Background);
    document.SetRole(run.layers.bg, sim::LayerRole::None);
    const sim::Layer &layer = document.layer(copy);
    MovePart(document, {copy, 0, layer.pointCount(), 0, layer.polygonCount()}, ShapeMotion(shape),
             MovingMaps(document));
    return true;
}

}  // namespace tool
