/*
 * Turns bytes into base64 text and back. Encoding works in groups of three bytes: Put completes
 * the group left waiting by earlier pieces, writes the whole groups in place and keeps the rest,
 * and Finish pads what still waits. One encoder must therefore see its pieces in order and end
 * with Finish. Decoding strips the padding and shifts in six bits per digit, letting a byte out
 * whenever eight are held.
 */
#include "formats/gltf/gltf_base64.h"

#include <algorithm>
#include <cstdint>

namespace tool::gltf {

namespace {

int Base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
}

constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Appends the group of the n (1 to 3) bytes at `group`, padded when n < 3.
void EncodeGroup(const unsigned char *group, size_t n, std::string &text) {
    uint32_t bits = 0;
    for (size_t k = 0; k < 3; ++k) bits = bits << 8 | (k < n ? group[k] : 0u);
    // n bytes fill n + 1 digits, the rest is padding: for n = 1, k = 0 and 1 give digits, k = 2
    // and 3 give '='.
    for (size_t k = 0; k < 4; ++k) text.push_back(k <= n ? kDigits[(bits >> (18 - 6 * k)) & 63] : '=');
}

// Appends the text of `groups` whole groups of three bytes from `at`, written in place.
void EncodeGroups(const unsigned char *at, size_t groups, std::string &text) {
    const size_t from = text.size();
    text.resize(from + groups * 4);
    char *out = text.data() + from;
    for (size_t g = 0; g < groups; ++g, at += 3, out += 4) {
        const uint32_t bits = uint32_t(at[0]) << 16 | uint32_t(at[1]) << 8 | at[2];
        out[0] = kDigits[bits >> 18], out[1] = kDigits[(bits >> 12) & 63];
        out[2] = kDigits[(bits >> 6) & 63], out[3] = kDigits[bits & 63];
    }
}

}  // namespace

void Base64Encoder::Put(std::string_view bytes, std::string &text) {
    const auto *at = reinterpret_cast<const unsigned char *>(bytes.data());
    size_t left = bytes.size();
    text.reserve(text.size() + (waitingCount_ + left) / 3 * 4);
    // Ends with either no byte waiting or the piece used up, so the whole groups below never skip
    // past a waiting byte.
    while (waitingCount_ > 0 && waitingCount_ < 3 && left > 0) {
        if (waitingCount_ == 2) {
            const unsigned char group[3] = {waiting_[0], waiting_[1], *at};
            EncodeGroup(group, 3, text);
            waitingCount_ = 0;
        } else {
            waiting_[waitingCount_++] = *at;
        }
        ++at, --left;
    }
    EncodeGroups(at, left / 3, text);
    at += left / 3 * 3, left %= 3;
    // If bytes are left here, none were waiting, so the one or two of them fit in waiting_.
    for (; left > 0; ++at, --left) waiting_[waitingCount_++] = *at;
}

void Base64Encoder::Finish(std::string &text) {
    if (waitingCount_ > 0) EncodeGroup(waiting_, waitingCount_, text);
    waitingCount_ = 0;
}

std::string EncodeBase64(std::string_view bytes) {
    std::string text;
    Base64Encoder encoder;
    encoder.Put(bytes, text);
    encoder.Finish(text);
    return text;
}

bool DecodeBase64(std::string_view text, std::string &out) {
    while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    out.clear();
    out.reserve(text.size() / 4 * 3 + 3);
    uint32_t bits = 0;
    int held = 0;
    for (char c : text) {
        const int digit = Base64Digit(c);
        if (digit < 0) return false;
        // Bits already given out stay above the held ones and fall off the top; the cast to char
        // drops them.
        bits = bits << 6 | uint32_t(digit);
        // Over four digits held goes 6, 12 to 4, 10 to 2, 8 to 0: three bytes.
        if ((held += 6) >= 8) out.push_back(char(bits >> (held -= 8)));
    }
    return held < 6;  // a lone last digit holds no byte
}

}  // namespace tool::gltf
