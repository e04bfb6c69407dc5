// Text read as a float or a double without the standard library's
// floating-point std::from_chars (which some toolchains lack): the same
// readings as libstdc++'s std::from_chars(first, last, value) with no
// format. Called through numbers::FromChars (number_text.h), which prefers
// the standard call where there is one.
#pragma once

#include <charconv>

namespace numbers {

// Reads the longest number at `first`: an optional '-' (no '+', no leading
// space), then digits with an optional point and exponent, or "inf",
// "infinity", "nan" or "nan(chars)" in any case; no hexadecimal ("0x1p3"
// reads as 0, ending at the x). The nearest value, except where a number
// written rounds to infinity or a nonzero one to zero: result_out_of_range,
// `value` untouched, as where nothing is a number (invalid_argument, ptr
// `first`).
std::from_chars_result ReadNumber(const char *first, const char *last, double &value);
std::from_chars_result ReadNumber(const char *first, const char *last, float &value);

}  // namespace numbers
