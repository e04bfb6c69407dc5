#include "numbers/number_parsing.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace numbers {

namespace {

bool IsDigit(const char *at, const char *last) { return at != last && *at >= '0' && *at <= '9'; }

// Whether the text at `at` begins with `word` (lower case), in any case.
bool StartsWith(const char *at, const char *last, const char *word) {
    for (; *word; ++word, ++at)
        if (at == last || (*at | 0x20) != *word) return false;
    return true;
}

// The end of the number at `at`: digits, a point and digits (at least one
// digit in all), then an exponent where it has a digit ("1e+" ends at the
// e); nullptr where there is no digit. `nonzero`: a digit before the
// exponent is not 0.
const char *DecimalEnd(const char *at, const char *last, bool &nonzero) {
    bool digits = false;
    nonzero = false;
    for (; IsDigit(at, last); ++at) digits = true, nonzero |= *at != '0';
    if (at != last && *at == '.')
        for (++at; IsDigit(at, last); ++at) digits = true, nonzero |= *at != '0';
    if (!digits) return nullptr;
    if (at == last || (*at != 'e' && *at != 'E')) return at;
    const char *power = at + 1;
    if (power != last && (*power == '+' || *power == '-')) ++power;
    if (!IsDigit(power, last)) return at;
    while (IsDigit(power, last)) ++power;
    return power;
}

// After "nan": an optional "(chars)" of letters, digits and underscores.
const char *NanEnd(const char *at, const char *last) {
    if (at == last || *at != '(') return at;
    const char *close = at + 1;
    while (close != last && (IsDigit(close, last) || *close == '_' || ((*close | 0x20) >= 'a' && (*close | 0x20) <= 'z')))
        ++close;
    return close != last && *close == ')' ? close + 1 : at;
}

// The nearest value of a number checked by DecimalEnd, correctly rounded by
// the C library. Its decimal point is '.', as the tool never leaves the
// "C" locale.
double Nearest(const std::string &text, double) { return std::strtod(text.c_str(), nullptr); }
float Nearest(const std::string &text, float) { return std::strtof(text.c_str(), nullptr); }

template <typename T>
std::from_chars_result Read(const char *first, const char *last, T &value) {
    const bool negative = first != last && *first == '-';
    const char *start = first + negative;
    const T sign = negative ? T(-1) : T(1);
    if (StartsWith(start, last, "inf")) {
        value = sign * std::numeric_limits<T>::infinity();
        return {start + (StartsWith(start, last, "infinity") ? 8 : 3), std::errc()};
    }
    if (StartsWith(start, last, "nan")) {
        value = std::copysign(std::numeric_limits<T>::quiet_NaN(), sign);
        return {NanEnd(start + 3, last), std::errc()};
    }
    bool nonzero = false;
    const char *end = DecimalEnd(start, last, nonzero);
    if (!end) return {first, std::errc::invalid_argument};
    const T nearest = Nearest(std::string(first, end), T());
    if (std::isinf(nearest) || (nearest == 0 && nonzero)) return {end, std::errc::result_out_of_range};
    value = nearest;
    return {end, std::errc()};
}

}  // namespace

std::from_chars_result ReadNumber(const char *first, const char *last, double &value) {
    return Read(first, last, value);
}

std::from_chars_result ReadNumber(const char *first, const char *last, float &value) {
    return Read(first, last, value);
}

}  // namespace numbers
