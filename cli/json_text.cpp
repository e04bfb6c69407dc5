/*
 * Turns arbitrary bytes into a quoted JSON literal that is itself valid UTF-8. JsonString walks
 * the text once; at each position it escapes one byte, copies a whole sequence that Utf8Length
 * accepts, or writes an escape for one bad byte and resumes at the next.
 */
#include "cli/json_text.h"

#include <cstdio>

namespace tool {

namespace {

// The length of the valid UTF-8 sequence at `at`, or 0.
size_t Utf8Length(std::string_view text, size_t at) {
    const auto byte = [&](size_t k) { return uint8_t(text[at + k]); };
    const uint8_t lead = byte(0);
    // Bytes 0x80 to 0xC1 continue a sequence or would open an overlong one, and 0xF5 and up would
    // pass U+10FFFF. ASCII gives 0 too, so JsonString handles it before asking.
    size_t length = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k)
        if ((byte(k) & 0xC0) != 0x80) return 0;
    // No overlong forms, no surrogates, nothing above U+10FFFF.
    if (lead == 0xE0 && byte(1) < 0xA0) return 0;
    if (lead == 0xED && byte(1) >= 0xA0) return 0;
    if (lead == 0xF0 && byte(1) < 0x90) return 0;
    if (lead == 0xF4 && byte(1) >= 0x90) return 0;
    return length;
}

}  // namespace

std::string JsonString(std::string_view text) {
    std::string json = "\"";
    for (size_t at = 0; at < text.size();) {
        const uint8_t c = uint8_t(text[at]);
        if (c == '"' || c == '\\') json += '\\', json += char(c), ++at;
        else if (c == '\n') json += "\\n", ++at;
        else if (c == '\t') json += "\\t", ++at;
        else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            json += escaped, ++at;
        } else if (c < 0x80) json += char(c), ++at;
        else if (const size_t length = Utf8Length(text, at); length > 0)
            json.append(text.substr(at, length)), at += length;
        else json += "\\ufffd", ++at;
    }
    return json + "\"";
}

}  // namespace tool
