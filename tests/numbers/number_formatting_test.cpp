// The library's own shortest text of floats and doubles, held to
// libstdc++'s std::to_chars on millions of values and on the edges of its
// layout.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "numbers/number_formatting.h"
#include "tests/numbers/number_samples.h"

namespace {

// The call writes no terminator, so the string is cut at the returned end. The error code is
// ignored because 64 characters exceed the longest shortest form of a double, which takes 24.
template <typename T>
std::string StandardText(T value) {
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// A failure becomes a text that no number has, so it shows up as an ordinary mismatch.
template <typename T>
std::string OwnText(T value) {
    char text[64];
    const auto [end, ec] = numbers::ShortestText(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : "(failed)";
}

// Compares texts, not values, so NaN and negative zero need no special case. The post-increment
// runs only on a difference: it counts every mismatch but is zero, and so records the text, just
// for the first. One expectation at the end keeps a broad failure from flooding the log.
template <typename T>
void ExpectStandardTextOnSamples(size_t randomCount) {
    size_t mismatches = 0;
    std::string first;
    for (const T value : number_samples::Samples<T>(randomCount)) {
        const std::string expected = StandardText(value), own = OwnText(value);
        if (own != expected && !mismatches++) first = "std::to_chars gives " + expected + ", ShortestText " + own;
    }
    EXPECT_EQ(mismatches, 0u) << "first: " << first;
}

TEST(NumberFormatting, DoublesAsStdToChars) { ExpectStandardTextOnSamples<double>(1500000); }

TEST(NumberFormatting, FloatsAsStdToChars) { ExpectStandardTextOnSamples<float>(1500000); }

// Where the layout turns: the shorter notation, fixed on a tie, exponents
// of two digits and more, integers written exactly, the signs.
TEST(NumberFormatting, LayoutEdges) {
    const double infinity = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    // The lengths decide: 1e5 takes 5 characters as "1e+05" against 6 in fixed form, while 1e4
    // takes 5 either way and stays fixed. Likewise 1.5e-4 ties at 7.
    const struct {
        double value;
        const char *text;
    } doubles[] = {
        {1e20, "1e+20"}, {1e-7, "1e-07"}, {1e5, "1e+05"}, {1e4, "10000"}, {123000, "123000"},
        {1e-4, "1e-04"}, {1.5e-4, "0.00015"}, {0.001, "0.001"}, {12.5, "12.5"}, {-0.0, "-0"}, {0, "0"},
        {std::ldexp(1.0, 70), "1180591620717411303424"}, {3 * std::ldexp(1.0, 60), "3458764513820540928"},
        {123456789012345678.0, "123456789012345680"}, {1e100, "1e+100"}, {1e-100, "1e-100"},
        {5e-324, "5e-324"}, {2.2250738585072014e-308, "2.2250738585072014e-308"},
        {-1.7976931348623157e308, "-1.7976931348623157e+308"}, {infinity, "inf"}, {-infinity, "-inf"},
        {nan, "nan"}, {-nan, "-nan"},
    };
    for (const auto &[value, text] : doubles) EXPECT_EQ(OwnText(value), text) << text;
    // The values must stay floats: 0.1f widened to double would need many more digits than "0.1".
    const struct {
        float value;
        const char *text;
    } floats[] = {
        {1e10f, "1e+10"}, {0.1f, "0.1"}, {std::ldexp(1.0f, 40), "1099511627776"}, {1.7f, "1.7"},
        {1e-45f, "1e-45"}, {3.4028235e38f, "3.4028235e+38"}, {-0.0f, "-0"},
    };
    for (const auto &[value, text] : floats) EXPECT_EQ(OwnText(value), text) << text;
}

// A buffer too short takes nothing: {last, value_too_large}, as the
// standard call answers.
TEST(NumberFormatting, RefusesAShortBuffer) {
    for (const double value : {1.5e300, -0.25, 123456.0, -std::numeric_limits<double>::infinity()}) {
        const std::string text = StandardText(value);
        char room[32];
        // Runs from an empty buffer to an exact fit: "-0.25" must be refused at sizes 0 to 4 and
        // accepted at 5, as no terminator needs room.
        for (size_t size = 0; size <= text.size(); ++size) {
            // Both calls write to the same buffer so that their end pointers can be compared; the
            // second overwrites the first's text, which is not checked here.
            const auto own = numbers::ShortestText(room, room + size, value);
            const auto standard = std::to_chars(room, room + size, value);
            EXPECT_EQ(own.ec, standard.ec) << text << " in " << size;
            EXPECT_EQ(own.ptr, standard.ptr) << text << " in " << size;
        }
    }
}

}  // namespace
