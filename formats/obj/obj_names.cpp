/*
 * Checks names byte by byte in two steps, the read-back test building on the narrower one, and
 * returns the reason as a phrase for a message, empty meaning the name passes. QuotedName makes
 * such names printable.
 */
#include "formats/obj/obj_names.h"

#include <cstdio>

namespace tool {

namespace {

// Takes the byte unsigned, so UTF-8 bytes from 0x80 up are not controls.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

std::string Hex(unsigned char c) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02x", c);
    return hex;
}

}  // namespace

std::string ObjNameFault(std::string_view name) {
    for (char c : name) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte == '\n' || byte == '\r') return "a line break";
        if (byte == '\0') return "a NUL byte";
        if (IsControl(byte)) return "the control character 0x" + Hex(byte);
    }
    return {};
}

std::string ObjNameReadBackFault(std::string_view name) {
    if (std::string fault = ObjNameFault(name); !fault.empty()) return "it holds " + fault;
    if (name.empty()) return "it is empty, and an OBJ line cannot name nothing";
    if (name.find('#') != std::string_view::npos) return "it holds a '#', which begins a comment in OBJ";
    // front() and back() need the empty test above; tabs were already refused as control
    // characters.
    if (name.front() == ' ' || name.back() == ' ') return "it begins or ends with a space, which OBJ readers drop";
    if (name.find("  ") != std::string_view::npos) return "it holds two spaces in a row, which OBJ reads as one";
    return {};
}

std::string QuotedName(std::string_view text) {
    constexpr size_t kShown = 60;
    std::string quoted = "\"";
    // The limit counts bytes of `text`, not of the result: 60 bytes of 0x01 become 240 characters
    // of \x01.
    for (size_t i = 0; i < text.size() && i < kShown; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') quoted += "\\n";
        else if (c == '\r') quoted += "\\r";
        else if (c == '\t') quoted += "\\t";
        else if (c == '\0') quoted += "\\0";
        else if (c == '"' || c == '\\') quoted += '\\', quoted += char(c);
        else if (IsControl(c)) quoted += "\\x" + Hex(c);
        else quoted += char(c);
    }
    // The ellipsis stands outside the closing quote, so it cannot pass for part of the name.
    return quoted + (text.size() > kShown ? "\"…" : "\"");
}

}  // namespace tool
