// Big-endian pieces of an IFF file (LWO2, LWOB), for objects built byte by
// byte: numbers, even-padded strings, chunks and the FORM around them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace tooltest::iff {

inline std::string U2(uint32_t value) { return {char(value >> 8), char(value)}; }
inline std::string U4(uint32_t value) { return U2(value >> 16) + U2(value & 0xFFFF); }
inline std::string F4(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return U4(bits);
}
// A string with its terminating zero, padded to an even length.
inline std::string S0(const std::string &text) { return text + std::string(text.size() % 2 ? 1 : 2, '\0'); }
inline std::string Chunk(const char *id, const std::string &body) {
    return std::string(id, 4) + U4(uint32_t(body.size())) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}
inline std::string Form(const char *type, const std::string &chunks) {
    return "FORM" + U4(uint32_t(chunks.size() + 4)) + type + chunks;
}

}  // namespace tooltest::iff
