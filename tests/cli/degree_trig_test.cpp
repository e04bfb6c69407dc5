// The tool's own sines and cosines of degrees and the turns made of them:
// exact at every multiple of 90° (never -0), within a few units in the last
// place of the C library's elsewhere, and turns about an axis that agree
// with the turns about X, Y and Z and keep their axis.
#include <gtest/gtest.h>

#include <cmath>

#include "cli/degree_trig.h"
#include "cli/turn_matrix.h"

namespace {

TEST(DegreeTrig, MultiplesOfNinetyDegreesAreExact) {
    struct Case {
        double degrees, sine, cosine;
    } cases[] = {
        {0, 0, 1},     {-0.0, 0, 1}, {90, 1, 0},  {180, 0, -1}, {270, -1, 0}, {360, 0, 1},           {-90, -1, 0},
        {-180, 0, -1}, {-270, 1, 0}, {450, 1, 0}, {-720, 0, 1}, {9e15, 0, 1}, {90 * 1e8 + 90, 1, 0}, {-3690, -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.degrees);
        const tool::SineCosine t = tool::SineCosineOfDegrees(c.degrees);
        EXPECT_EQ(t.sine, c.sine);
        EXPECT_EQ(t.cosine, c.cosine);
        EXPECT_FALSE(std::signbit(t.sine) && t.sine == 0) << "-0 as the sine";
        EXPECT_FALSE(std::signbit(t.cosine) && t.cosine == 0) << "-0 as the cosine";
    }
}

TEST(DegreeTrig, OtherAnglesAgreeWithTheLibraryToAFewUnitsInTheLastPlace) {
    const double pi = std::acos(-1.0);
    double worst = 0;
    for (int step = -40000; step <= 40000; ++step) {
        const double degrees = step * 0.0123456789;  // about ±494°, off every quarter
        const tool::SineCosine t = tool::SineCosineOfDegrees(degrees);
        const long double radians = (long double)degrees * (long double)pi / 180.0L;
        worst = std::max(
            {worst, double(std::fabs(t.sine - std::sin(radians))), double(std::fabs(t.cosine - std::cos(radians)))});
    }
    // Within a few units in the last place of the reference, whose radians
    // are rounded to double precision where long double is emulated as
    // double (under valgrind): about 1e-15 of its own at ±8.6 radians.
    EXPECT_LT(worst, 3e-15);
    const tool::SineCosine thirty = tool::SineCosineOfDegrees(30);
    EXPECT_NEAR(thirty.sine, 0.5, 1e-16);
    EXPECT_NEAR(thirty.cosine, std::sqrt(3.0) / 2, 2e-16);
}

// Every element of a, within `tolerance` of b's.
void ExpectNear(const tool::Matrix3 &a, const tool::Matrix3 &b, double tolerance) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << "row " << r << ", column " << c;
}

TEST(TurnMatrix, TurnsAboutAnAxisAgreeWithTheAxesAndKeepTheirAxis) {
    for (double degrees : {0.0, 17.0, -123.4, 90.0, 180.0}) {
        SCOPED_TRACE(degrees);
        ExpectNear(tool::TurnAboutAxis({1, 0, 0}, degrees), tool::TurnAboutX(degrees), 1e-16);
        ExpectNear(tool::TurnAboutAxis({0, 1, 0}, degrees), tool::TurnAboutY(degrees), 1e-16);
        ExpectNear(tool::TurnAboutAxis({0, 0, 1}, degrees), tool::TurnAboutZ(degrees), 1e-16);
        const double k = 1 / std::sqrt(14.0);
        const tool::Vector3 axis{1 * k, -2 * k, 3 * k};
        const tool::Matrix3 turn = tool::TurnAboutAxis(axis, degrees);
        const tool::Vector3 kept = tool::Times(turn, axis);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(kept[i], axis[i], 1e-15) << "the axis stays";
        // A turn: its transpose is its inverse.
        tool::Matrix3 transpose;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) transpose.m[r][c] = turn.m[c][r];
        ExpectNear(tool::Product(turn, transpose), tool::Identity3(), 1e-15);
        // Turning by the angle, then back, about the same axis is no turn.
        ExpectNear(tool::Product(tool::TurnAboutAxis(axis, -degrees), turn), tool::Identity3(), 1e-15);
    }
    // The stated senses: +90 about X takes +Y to +Z, about Y +Z to +X, about Z +X to +Y.
    EXPECT_EQ(tool::Times(tool::TurnAboutX(90), {0, 1, 0}), (tool::Vector3{0, 0, 1}));
    EXPECT_EQ(tool::Times(tool::TurnAboutY(90), {0, 0, 1}), (tool::Vector3{1, 0, 0}));
    EXPECT_EQ(tool::Times(tool::TurnAboutZ(90), {1, 0, 0}), (tool::Vector3{0, 1, 0}));
}

}  // namespace
