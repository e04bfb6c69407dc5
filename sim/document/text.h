// Builds text by appending in place (also sidesteps a false -Wrestrict of
// GCC 12 on chains of std::string operator+).
#pragma once

#include <cstdio>
#include <string>

#include "host/lwhost.h"
#include "numbers/number_text.h"

namespace sim {

template <typename... Parts>
void Append(std::string &out, const Parts &...parts) {
    (out.append(parts), ...);
}

// Appends a number in its shortest round-trip form: the same text on every
// platform, and it reads back to the same value, to the bit.
template <typename T>
void AppendShortest(std::string &out, T value) {
    char buffer[40];
    auto result = numbers::ToChars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// A four-character code as text; a byte that is not printable shows as \xNN,
// so that distinct codes never read alike.
inline std::string IdText(LWID id) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned c = (id >> shift) & 0xFF;
        if (c >= 32 && c < 127 && c != '\\') {
            text += char(c);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            text += escaped;
        }
    }
    return text;
}

}  // namespace sim
