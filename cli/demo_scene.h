// The bundled sample of `quorvane demo`: a faceted sphere with some faces
// selected in the foreground, and a small spike with UVs and a UV seam in
// the background.
#pragma once

#include "sim/document/document.h"

namespace tool {

void BuildDemoScene(sim::Document &document, uint32_t foreground, uint32_t background);

}  // namespace tool
