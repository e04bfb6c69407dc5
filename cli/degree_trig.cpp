#include "cli/degree_trig.h"

#include <cmath>

namespace tool {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;  // π / 180, rounded once

// Taylor series of sine and cosine, enough terms that on |x| ≤ π/4 the first
// one left out is below 1e-19: Horner's rule in x², in this order.
double SinePolynomial(double x) {
    const double x2 = x * x;
    double sum = 1.0 / 355687428096000.0;  // 1/17!
    sum = -1.0 / 1307674368000.0 + x2 * sum;
    sum = 1.0 / 6227020800.0 + x2 * sum;
    sum = -1.0 / 39916800.0 + x2 * sum;
    sum = 1.0 / 362880.0 + x2 * sum;
    sum = -1.0 / 5040.0 + x2 * sum;
    sum = 1.0 / 120.0 + x2 * sum;
    sum = -1.0 / 6.0 + x2 * sum;
    return x + x * (x2 * sum);
}

double CosinePolynomial(double x) {
    const double x2 = x * x;
    double sum = 1.0 / 6402373705728000.0;  // 1/18!
    sum = -1.0 / 20922789888000.0 + x2 * sum;
    sum = 1.0 / 87178291200.0 + x2 * sum;
    sum = -1.0 / 479001600.0 + x2 * sum;
    sum = 1.0 / 3628800.0 + x2 * sum;
    sum = -1.0 / 40320.0 + x2 * sum;
    sum = 1.0 / 720.0 + x2 * sum;
    sum = -1.0 / 24.0 + x2 * sum;
    sum = 0.5 + x2 * sum;  // 1/2 − x²/24 + …
    return 1.0 - x2 * sum;
}

}  // namespace

SineCosine SineCosineOfDegrees(double degrees) {
    // fmod is exact, so the turn is in (-360, 360) with no rounding; so is the
    // rest about the nearest multiple of 90° (the two are within a factor of
    // two of each other, or the multiple is 0).
    const double turn = std::fmod(degrees, 360.0);
    const double quarters = std::nearbyint(turn / 90.0);
    const double rest = turn - quarters * 90.0;
    SineCosine near{0.0, 1.0};
    if (rest != 0.0) {
        const double x = rest * kRadiansPerDegree;
        near = {SinePolynomial(x), CosinePolynomial(x)};
    }
    // Negation as 0 − v, so that a zero stays +0.
    switch ((int(quarters) % 4 + 4) % 4) {
    case 1: return {near.cosine, 0.0 - near.sine};
    case 2: return {0.0 - near.sine, 0.0 - near.cosine};
    case 3: return {0.0 - near.cosine, near.sine};
    default: return near;
    }
}

}  // namespace tool
