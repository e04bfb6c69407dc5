// The library's own reading of floats and doubles, held to libstdc++'s
// std::from_chars: every sample's shortest text, long random digit strings
// (rounding, and the out-of-range edges at both ends), and the grammar's
// edges.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <random>
#include <string>
#include <string_view>

#include "numbers/number_parsing.h"
#include "tests/numbers/number_samples.h"

namespace {

template <typename T>
std::string Shown(T value) {
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Empty where the two readings agree (the result, how far each read and, if
// a value was read, its bits; an untouched value where none), else what differs.
template <typename T>
std::string Difference(std::string_view text) {
    const T untouched = T(-7.25);
    T standard = untouched, own = untouched;
    const auto expected = std::from_chars(text.data(), text.data() + text.size(), standard);
    const auto got = numbers::ReadNumber(text.data(), text.data() + text.size(), own);
    if (expected.ec == got.ec && expected.ptr == got.ptr &&
        std::bit_cast<number_samples::Bits<T>>(standard) == std::bit_cast<number_samples::Bits<T>>(own))
        return "";
    return "\"" + std::string(text) + "\": std::from_chars read " + std::to_string(expected.ptr - text.data()) +
           " characters, error " + std::to_string(int(expected.ec)) + ", " + Shown(standard) +
           "; ReadNumber " + std::to_string(got.ptr - text.data()) + ", error " + std::to_string(int(got.ec)) + ", " +
           Shown(own);
}

template <typename T>
struct Mismatches {
    size_t count = 0;
    std::string first;
    void Check(std::string_view text) {
        std::string difference = Difference<T>(text);
        if (!difference.empty() && !count++) first = std::move(difference);
    }
};

// Each sample's shortest text, read as a double and as a float.
template <typename T>
void ExpectStandardReadingsOfSamples(size_t randomCount) {
    Mismatches<double> doubles;
    Mismatches<float> floats;
    for (const T value : number_samples::Samples<T>(randomCount)) {
        char text[64];
        const std::string_view written(text, size_t(std::to_chars(text, text + sizeof text, value).ptr - text));
        doubles.Check(written);
        floats.Check(written);
    }
    EXPECT_EQ(doubles.count, 0u) << "first: " << doubles.first;
    EXPECT_EQ(floats.count, 0u) << "first: " << floats.first;
}

TEST(NumberParsing, DoubleTextsAsStdFromChars) { ExpectStandardReadingsOfSamples<double>(500000); }

TEST(NumberParsing, FloatTextsAsStdFromChars) { ExpectStandardReadingsOfSamples<float>(500000); }

// 1 to 40 random digits, a point somewhere or none, an exponent from -400
// to 400 or none: more digits than either type holds, and magnitudes past
// both ends of each.
TEST(NumberParsing, LongDigitStringsAsStdFromChars) {
    std::mt19937_64 random(38);
    std::uniform_int_distribution<int> length(1, 40), digit(0, 9), exponent(-400, 400), coin(0, 3);
    Mismatches<double> doubles;
    Mismatches<float> floats;
    for (int k = 0; k < 300000; ++k) {
        std::string text = coin(random) == 0 ? "-" : "";
        const int digits = length(random), point = coin(random) ? int(random() % unsigned(digits + 1)) : -1;
        for (int d = 0; d < digits; ++d) {
            if (d == point) text += '.';
            text += char('0' + digit(random));
        }
        if (coin(random)) text += "e" + std::to_string(exponent(random));
        doubles.Check(text);
        floats.Check(text);
    }
    EXPECT_EQ(doubles.count, 0u) << "first: " << doubles.first;
    EXPECT_EQ(floats.count, 0u) << "first: " << floats.first;
}

// What is a number and where it ends: signs, spaces, points, incomplete
// exponents, hexadecimal, inf and nan spelled every way, the edges of range.
TEST(NumberParsing, GrammarEdgesAsStdFromChars) {
    const char *const texts[] = {
        "", "-", "+1", " 1", ".", "-.", ".5", "-.5", "5.", "1e", "1e+", "1e-", "1E5", "1e+5x", "1.5e-3x", "1..2",
        "0x10", "0X1p3", "-0", "0e99999", "00012", "1e400", "-1e400", "1e-400", "2e-324", "3e-324", "4e-324",
        "2.4703282292062327e-324", "2.4703282292062328e-324", "1.7976931348623158e308", "1.7976931348623159e308",
        "1e-99999999999999999999", "1e99999999999999999999", "3.4028235e38", "3.4028236e38", "7e-46", "1e-45",
        "inf", "INF", "-Inf", "infinity", "-INFINITY", "infinit", "infx", "in", "nan", "NaN", "-nan", "nan(",
        "nan()", "nan(abc_12)", "nan(a-b)", "nanx", "na", "-x", "e5", "1,5",
    };
    for (const char *text : texts) {
        EXPECT_EQ(Difference<double>(text), "");
        EXPECT_EQ(Difference<float>(text), "");
    }
}

}  // namespace
