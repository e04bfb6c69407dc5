// Builds text by appending in place (also sidesteps a false -Wrestrict of
// GCC 12 on chains of std::string operator+).
#pragma once

#include <cstdio>
#include <string>

#include "host/lwhost.h"

namespace sim {

template <typename... Parts>
void Append(std::string &out, const Parts &...parts) {
    (out.append(parts), ...);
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
