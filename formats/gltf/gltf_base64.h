// Base64, the text of a glTF data: URI's bytes: the writer's encoder and the
// reader's decoder, side by side.
#pragma once

#include <string>
#include <string_view>

namespace tool::gltf {

// The bytes in base64's standard alphabet, padded with '=' to a multiple of 4.
std::string EncodeBase64(std::string_view bytes);

// The bytes the text holds, in the standard or the URL-safe alphabet, padded
// or not. False when a character is no digit of either or a last lone digit
// holds no byte.
bool DecodeBase64(std::string_view text, std::string &bytes);

}  // namespace tool::gltf
