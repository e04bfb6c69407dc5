// Where a picture is seen from: the views a user names (--view), and the
// automatic one, a 3/4 view from the side that the selected polygons face,
// so that the copies placed on them are in sight.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sim/document/document.h"

namespace tool {

enum class ViewName { Auto, Top, Bottom, Front, Back, Left, Right, Iso };

// The 3/4 view from above, front and right that pictures of polygons facing up are seen in.
inline constexpr sim::Vec3 kIsoView{1.0, 0.8, 1.2};

// The view a word names ("auto", "top", ...); false for any other word.
bool ViewNamed(std::string_view word, ViewName &view);
// Every view's word in the order of ViewName, apart by `separator` and the
// last two by `last` ("auto, top, ... right or iso").
std::string ViewWords(std::string_view separator, std::string_view last);

// The direction from the scene towards the viewer. The axis views look
// along an axis (top from +Y, front from +Z, right from +X); Iso is
// kIsoView; Auto is a 3/4 view from the side that the selected polygons
// among the layer's first `ownPolygons` face on the whole (their normals
// weighted by area; all of them when none is selected): kIsoView where they
// face up or to the front, or where they face every way alike.
sim::Vec3 TowardViewer(ViewName view, const sim::Document &document, uint32_t layer, uint32_t ownPolygons);

}  // namespace tool
