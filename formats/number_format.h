// Numbers as text straight into a caller's buffer: the shortest round-trip
// form numbers::ToChars gives (the same text as sim::AppendShortest), with no
// string made per number. The caller keeps kNumberRoom bytes free at `at`.
#pragma once

#include <cstddef>

#include "numbers/number_text.h"

namespace tool {

// Room for any one number: the longest shortest form of a double is 24
// characters ("-2.2250738585072014e-308"), of a float 15, of a 64-bit integer 20.
inline constexpr size_t kNumberRoom = 32;

template <typename T>
char *PutNumber(char *at, T value) {
    return numbers::ToChars(at, at + kNumberRoom, value).ptr;
}

// A literal, without its terminating NUL.
template <size_t N>
char *PutText(char *at, const char (&text)[N]) {
    for (size_t i = 0; i + 1 < N; ++i) *at++ = text[i];
    return at;
}

}  // namespace tool
