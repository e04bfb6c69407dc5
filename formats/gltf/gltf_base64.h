// Base64, the text of a glTF data: URI's bytes: the writer's encoder and the
// reader's decoder, side by side.
#pragma once

#include <string>
#include <string_view>

namespace tool::gltf {

// The bytes in base64's standard alphabet, padded with '=' to a multiple of 4.
std::string EncodeBase64(std::string_view bytes);

// Base64 of bytes given in pieces: the text Put and Finish append, in
// order, is EncodeBase64 of the pieces joined. Up to two bytes wait between
// pieces for the third of their group.
class Base64Encoder {
public:
    // Appends the text of the piece's whole groups of three bytes to `text`.
    void Put(std::string_view bytes, std::string &text);
    // Appends the last, padded group (if bytes wait) to `text`.
    void Finish(std::string &text);

private:
    unsigned char waiting_[2] = {};
    size_t waitingCount_ = 0;
};

// The bytes the text holds, in the standard or the URL-safe alphabet, padded
// or not. False when a character is no digit of either or a last lone digit
// holds no byte.
bool DecodeBase64(std::string_view text, std::string &bytes);

}  // namespace tool::gltf
