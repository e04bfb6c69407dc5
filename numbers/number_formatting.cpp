#include "numbers/number_formatting.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// fmt's Dragonbox gives the shortest digits, header only: this file alone
// includes it, through fmt's detail API (fmt::detail::dragonbox::to_decimal).
#define FMT_HEADER_ONLY
#include <fmt/format.h>

namespace numbers {

namespace {

// Room for any laid-out number: the longest is a negative double in
// scientific notation, "-2.2250738585072014e-308" (24 characters).
constexpr size_t kTextRoom = 32;

// value = digits × 10^exponent, with the fewest digits that read back as
// value (no trailing zeros).
struct Decimal {
    uint64_t digits;
    int exponent;
};

template <typename T>
Decimal ShortestDecimal(T magnitude) {
    const auto decimal = fmt::detail::dragonbox::to_decimal(magnitude);
    return {uint64_t(decimal.significand), decimal.exponent};
}

char *PutDigits(char *at, uint64_t n) { return std::to_chars(at, at + 20, n).ptr; }

char *PutZeros(char *at, int count) {
    for (int k = 0; k < count; ++k) *at++ = '0';
    return at;
}

// Multiplies a decimal number, least significant digit first, by two.
void Double(uint8_t *digits, int &count) {
    unsigned carry = 0;
    for (int i = 0; i < count; ++i) {
        const unsigned twice = digits[i] * 2u + carry;
        digits[i] = uint8_t(twice % 10);
        carry = twice / 10;
    }
    if (carry) digits[count++] = uint8_t(carry);
}

// The decimal text of an integral magnitude exactly, which from 2^53 on may
// differ from its shortest digits followed by zeros. Fixed notation wins
// over scientific only below 10^22, so 24 digits are room enough.
char *PutExactInteger(char *at, double integral) {
    if (integral < 0x1p64) return PutDigits(at, uint64_t(integral));
    int binaryExponent = 0;
    const uint64_t mantissa = uint64_t(std::ldexp(std::frexp(integral, &binaryExponent), 53));
    uint8_t digits[32];
    int count = 0;
    for (uint64_t rest = mantissa; rest; rest /= 10) digits[count++] = uint8_t(rest % 10);
    for (int k = binaryExponent - 53; k > 0; --k) Double(digits, count);
    while (count > 0) *at++ = char('0' + digits[--count]);
    return at;
}

// d.ddde+XX: the exponent signed, of at least two digits.
char *PutScientific(char *at, const char *digits, int count, int exponent) {
    *at++ = digits[0];
    if (count > 1) {
        *at++ = '.';
        std::memcpy(at, digits + 1, size_t(count - 1));
        at += count - 1;
    }
    *at++ = 'e';
    *at++ = exponent < 0 ? '-' : '+';
    const int size = std::abs(exponent);
    if (size < 10) *at++ = '0';
    return PutDigits(at, uint64_t(size));
}

// The digits with the point placed by `exponent` (the last digit's power
// of ten), which is below zero here.
char *PutFixedFraction(char *at, const char *digits, int count, int exponent) {
    const int whole = count + exponent;  // digits before the point
    if (whole <= 0) {
        at = PutZeros(at, 1);
        *at++ = '.';
        at = PutZeros(at, -whole);
        std::memcpy(at, digits, size_t(count));
        return at + count;
    }
    std::memcpy(at, digits, size_t(whole));
    at += whole;
    *at++ = '.';
    std::memcpy(at, digits + whole, size_t(count - whole));
    return at + (count - whole);
}

// The characters of each notation, without the sign.
int FixedLength(int count, int exponent) {
    if (exponent >= 0) return count + exponent;
    const int whole = count + exponent;
    return whole > 0 ? count + 1 : 2 - whole + count;
}

int ScientificLength(int count, int exponent) {
    const int power = std::abs(exponent + count - 1);
    return count + (count > 1) + 2 + (power >= 100 ? 3 : 2);
}

template <typename T>
char *PutFinite(char *at, T magnitude) {
    if (magnitude == 0) return PutZeros(at, 1);
    const Decimal decimal = ShortestDecimal(magnitude);
    char digits[20];
    const int count = int(PutDigits(digits, decimal.digits) - digits);
    const int exponent = decimal.exponent;
    if (FixedLength(count, exponent) > ScientificLength(count, exponent))
        return PutScientific(at, digits, count, exponent + count - 1);
    if (exponent < 0) return PutFixedFraction(at, digits, count, exponent);
    // Below 2^53 (2^24 for a float) every integer is held, so the digits and
    // zeros are the value itself.
    if (magnitude < T(uint64_t(1) << std::numeric_limits<T>::digits)) {
        std::memcpy(at, digits, size_t(count));
        return PutZeros(at + count, exponent);
    }
    return PutExactInteger(at, double(magnitude));
}

template <typename T>
std::to_chars_result Shortest(char *first, char *last, T value) {
    char text[kTextRoom];
    char *at = text;
    if (std::signbit(value)) *at++ = '-';
    const T magnitude = std::fabs(value);
    if (std::isnan(value)) at = std::copy_n("nan", 3, at);
    else if (std::isinf(value)) at = std::copy_n("inf", 3, at);
    else at = PutFinite(at, magnitude);
    const size_t length = size_t(at - text);
    if (size_t(last - first) < length) return {last, std::errc::value_too_large};
    std::memcpy(first, text, length);
    return {first + length, std::errc()};
}

}  // namespace

std::to_chars_result ShortestText(char *first, char *last, double value) { return Shortest(first, last, value); }

std::to_chars_result ShortestText(char *first, char *last, float value) { return Shortest(first, last, value); }

}  // namespace numbers
