// The base colours of an OBJ material library (.mtl): each material's
// diffuse colour (Kd), as a writer of materials gives it to the surface of
// that name.
#pragma once

#include <string_view>
#include <vector>

#include "formats/mesh_format.h"

namespace tool {

// Each `newmtl NAME` that has a `Kd R G B` line, in file order, with that
// colour (the last Kd of a material counts). A Kd of another form (spectral,
// xyz) or with a number that does not read is passed over.
std::vector<SurfaceBaseColour> MtlBaseColours(std::string_view text);

}  // namespace tool
