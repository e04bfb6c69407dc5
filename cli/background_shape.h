// --scale, --rotate and --offset: the background shaped before the command
// copies it, as a Modeler user would size, turn and move the layer first.
// The tool shapes a copy of the layer, which stands in for it; the file's
// own layer, and whatever is written of it, stays as it was.
#pragma once

#include <string>

#include "cli/turn_matrix.h"

namespace tool {

// Scaled (a factor per axis), then turned about X, then Y, then Z (degrees,
// the frame's fixed axes; see TurnAboutX), then moved by the offset.
struct BackgroundShape {
    Vector3 scale{1.0, 1.0, 1.0}, turn{0.0, 0.0, 0.0}, offset{0.0, 0.0, 0.0};
    // Whether the shape changes nothing: no layer is copied then.
    bool IsIdentity() const;
};

// The options' values read into `shape`: "S" or "SX,SY,SZ" (no factor 0, and
// not an odd number of negative ones, which would mirror the copies), "X,Y,Z"
// degrees, "X,Y,Z". False with the sentence the user sees.
bool ReadScale(const std::string &value, BackgroundShape &shape, std::string &problem);
bool ReadTurn(const std::string &value, BackgroundShape &shape, std::string &problem);
bool ReadOffset(const std::string &value, BackgroundShape &shape, std::string &problem);

}  // namespace tool
