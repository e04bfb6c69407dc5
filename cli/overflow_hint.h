// The hint after the command's refusal of a copy whose placed position is
// not finite: which polygon and which background point, and why.
#pragma once

#include <cstdint>
#include <string>

#include "cli/run_notes.h"
#include "sim/document/document.h"

namespace tool {

// Empty when no selected polygon places a background point beyond the
// floating-point range.
std::string OverflowHint(const sim::Document &document, uint32_t fg, uint32_t bg, const SceneNames &names);

}  // namespace tool
