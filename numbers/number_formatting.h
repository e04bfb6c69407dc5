// The shortest round-trip text of a float or a double, made without the
// standard library's floating-point std::to_chars (which some toolchains
// lack): the same characters as libstdc++'s std::to_chars(first, last,
// value) with no format gives. Called through numbers::ToChars
// (number_text.h), which prefers the standard call where there is one.
#pragma once

#include <charconv>

namespace numbers {

// The fewest significant digits that read back as `value`, to the bit, laid
// out in fixed notation or scientific (exponent of at least two digits:
// "1e+20", "1e-07"), whichever is shorter, fixed on a tie; a fixed integer
// is written exactly. Zero is "0" or "-0"; "inf", "-inf", "nan", "-nan".
// Gives {last, std::errc::value_too_large} where the text does not fit.
std::to_chars_result ShortestText(char *first, char *last, double value);
std::to_chars_result ShortestText(char *first, char *last, float value);

}  // namespace numbers
