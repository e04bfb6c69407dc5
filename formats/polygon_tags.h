// The polygon tags of the document besides the surface that more than one
// format reads and writes: Modeler's part (an OBJ group) and smoothing
// group, and an OBJ object name (`o`), which only an OBJ writer gives back.
#pragma once

#include "sim/document/document.h"

namespace tool {

inline constexpr LWID kPartTag = LWID_('P', 'A', 'R', 'T'), kSmoothingTag = LWID_('S', 'M', 'G', 'P');
inline constexpr LWID kObjectTag = LWID_('O', 'B', 'J', 'O');

}  // namespace tool
