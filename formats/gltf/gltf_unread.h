// What a glTF file holds that the reader takes nothing of (skins, morph
// targets, animations), counted so that the user hears of it.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tool {

// A line in `warnings` for each kind the file holds, with its count:
// skins, morph targets (over every mesh's primitives), animations.
void WarnOfUnreadContent(const nlohmann::json &root, std::vector<std::string> &warnings);

}  // namespace tool
