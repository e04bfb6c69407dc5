// The values the number tests hold the library's own formatting and parsing
// to the standard calls on: random bit patterns (every kind of value, NaN
// and infinity among them), values next to powers of ten and of two,
// subnormals, integers, magnitudes from 2^50 to 2^80 (where an integer's
// shortest digits and its exact text part), and coordinates as the tool
// meets them (few decimals, sums and products of such). Each list is the
// same on every run.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace number_samples {

// The bits of T as an unsigned integer of its width.
template <typename T>
using Bits = std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>;

// `value` and its `steps` neighbours on each side, by ulps.
template <typename T>
void AddNeighbours(std::vector<T> &values, T value, int steps) {
    T below = value, above = value;
    values.push_back(value);
    for (int k = 0; k < steps; ++k) {
        below = std::nextafter(below, -std::numeric_limits<T>::infinity());
        above = std::nextafter(above, std::numeric_limits<T>::infinity());
        values.push_back(below);
        values.push_back(above);
    }
}

template <typename T>
std::vector<T> Samples(size_t randomCount) {
    using U = Bits<T>;
    std::mt19937_64 random(20261219);
    std::vector<T> values;
    for (size_t k = 0; k < randomCount; ++k) values.push_back(std::bit_cast<T>(U(random())));
    // Powers of ten as the C library reads them, where T holds them.
    const int lowestTen = sizeof(T) == 8 ? -325 : -46, highestTen = sizeof(T) == 8 ? 309 : 39;
    for (int p = lowestTen; p <= highestTen; ++p) {
        const T power = T(std::strtold(("1e" + std::to_string(p)).c_str(), nullptr));
        if (std::isfinite(power) && power != 0) AddNeighbours(values, power, 40);
    }
    const int lowestTwo = std::numeric_limits<T>::min_exponent - std::numeric_limits<T>::digits;
    for (int e = lowestTwo; e < std::numeric_limits<T>::max_exponent; ++e) AddNeighbours(values, std::ldexp(T(1), e), 12);
    // Subnormals: exponent bits zero, a random fraction.
    const U fraction = (U(1) << (std::numeric_limits<T>::digits - 1)) - 1;
    for (int k = 0; k < 100000; ++k) values.push_back(std::bit_cast<T>(U(random()) & fraction));
    for (int n = 0; n <= 100000; ++n) values.push_back(T(n));
    for (int k = 0; k < 100000; ++k) values.push_back(T(int64_t(random())));
    std::uniform_real_distribution<double> power(50, 80);
    for (int k = 0; k < 200000; ++k) values.push_back(T(std::exp2(power(random))));
    std::uniform_int_distribution<int> millimetres(-10000000, 10000000);
    for (int k = 0; k < 200000; ++k) {
        const T a = T(millimetres(random)) / T(1000), b = T(millimetres(random)) / T(100);
        values.insert(values.end(), {a, b, a + b, a * b, a * T(0.7071067811865476), -a / T(3)});
    }
    for (const T edge : {std::numeric_limits<T>::max(), std::numeric_limits<T>::lowest(), std::numeric_limits<T>::min(),
                         std::numeric_limits<T>::denorm_min(), std::numeric_limits<T>::epsilon()})
        AddNeighbours(values, edge, 12);
    return values;
}

}  // namespace number_samples
