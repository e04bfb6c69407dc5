#include "cli/terminal_text.h"

#include <cstdint>

namespace tool {

namespace {

const char kHex[] = "0123456789abcdef";

std::string Hex(unsigned value, int digits) {
    std::string text;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) text += kHex[(value >> shift) & 0xF];
    return text;
}

std::string ControlText(unsigned char c) {
    switch (c) {
    case 0x1B: return "\\e";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: return "\\x" + Hex(c, 2);
    }
}

// The length of the valid UTF-8 sequence at `at` (2 to 4 bytes) and its
// code point, or 0 when the bytes there are not one.
size_t Utf8Sequence(std::string_view text, size_t at, uint32_t &code) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    const size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (length == 0 || (length == 3 && lead >= 0xF0) || at + length > text.size()) return 0;
    code = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    const bool shortest = (length == 3 && code >= 0x800) || (length == 4 && code >= 0x10000) || length == 2;
    const bool scalar = code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    return shortest && scalar ? length : 0;
}

}  // namespace

std::string Visible(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F) shown += ControlText(c);
            else shown += char(c);
            ++at;
            continue;
        }
        uint32_t code = 0;
        const size_t length = Utf8Sequence(text, at, code);
        if (length == 0) {
            shown += "\\x" + Hex(c, 2);  // not UTF-8: a lone byte such as 0x9b, an 8-bit CSI
            ++at;
        } else if (code >= 0x80 && code <= 0x9F) {
            shown += "\\u" + Hex(code, 4);  // a C1 control, written in UTF-8
            at += length;
        } else {
            shown.append(text.substr(at, length));
            at += length;
        }
    }
    return shown;
}

}  // namespace tool
