// Numbers as text and text as numbers, the same on every toolchain: what
// the tool calls where it would call std::to_chars or std::from_chars on a
// float or a double. Where the standard library has those calls (the build
// defines QUORVANE_HAS_FLOATING_CHARCONV, having compiled and linked them)
// they are called; elsewhere this library's own, which give the same text
// and the same readings (number_formatting.h, number_parsing.h). Integers
// go to the standard calls, which every toolchain has.
#pragma once

#include <charconv>
#include <type_traits>

#include "numbers/number_formatting.h"
#include "numbers/number_parsing.h"

namespace numbers {

// As std::to_chars(first, last, value) with no format: an integer in
// decimal, a float or a double in its shortest round-trip form.
template <typename T>
std::to_chars_result ToChars(char *first, char *last, T value) {
    if constexpr (std::is_integral_v<T>) {
        return std::to_chars(first, last, value);
    } else {
        static_assert(std::is_same_v<T, float> || std::is_same_v<T, double>, "a float or a double");
#ifdef QUORVANE_HAS_FLOATING_CHARCONV
        return std::to_chars(first, last, value);
#else
        return ShortestText(first, last, value);
#endif
    }
}

// As std::from_chars(first, last, value) with no format: a float or a double
// in decimal or scientific notation, inf or nan.
template <typename T>
std::from_chars_result FromChars(const char *first, const char *last, T &value) {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, double>, "a float or a double");
#ifdef QUORVANE_HAS_FLOATING_CHARCONV
    return std::from_chars(first, last, value);
#else
    return ReadNumber(first, last, value);
#endif
}

}  // namespace numbers
