/*
 * Turns size text into a byte count and back. Parsing splits the text into leading digits and a
 * suffix that becomes a left shift, while both formatters pick a unit from the value. The exact
 * one walks the parser's own unit table, and the short one divides by 1000 and rounds.
 */
#include "platform/byte_size.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <string>

namespace tool {

namespace {

struct Unit {
    char letter;
    int shift;
    const char *name;
};
// Largest first, so that DescribeByteSize stops at the biggest exact unit: 1048576 gives 1 MiB,
// not 1024 KiB.
constexpr Unit kUnits[] = {{'T', 40, "TiB"}, {'G', 30, "GiB"}, {'M', 20, "MiB"}, {'K', 10, "KiB"}};

// The power of two of a suffix such as "", "B", "K", "KiB" or "kb".
int ShiftOf(std::string_view suffix) {
    std::string lower(suffix);
    for (char &c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (lower.empty() || lower == "b") return 0;
    const char letter = char(std::toupper(static_cast<unsigned char>(lower[0])));
    const std::string_view rest = std::string_view(lower).substr(1);
    if (!rest.empty() && rest != "b" && rest != "ib") return -1;
    for (const Unit &unit : kUnits)
        if (unit.letter == letter) return unit.shift;
    return -1;
}

}  // namespace

bool ParseByteSize(std::string_view text, uint64_t &bytes) {
    uint64_t count = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
    // For an unsigned count from_chars takes no leading space or sign, so " 4K" and "-1" fail
    // here.
    if (ec != std::errc() || end == text.data()) return false;
    const int shift = ShiftOf(text.substr(size_t(end - text.data())));
    // Tested before shifting, which would drop high bits silently: with K, counts up to 2^54 - 1
    // pass.
    if (shift < 0 || (shift > 0 && count > (UINT64_MAX >> shift))) return false;
    bytes = count << shift;
    return true;
}

std::string DescribeByteSize(uint64_t bytes) {
    for (const Unit &unit : kUnits)
        if (bytes != 0 && bytes % (uint64_t(1) << unit.shift) == 0)
            return std::to_string(bytes >> unit.shift) + " " + unit.name;
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string ShortByteSize(uint64_t bytes) {
    if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    const char *const units[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes) / 1000;
    size_t unit = 0;
    // 999.95 would show as 1000.0: the next unit up then.
    while (value >= 999.95 && unit + 1 < std::size(units)) value /= 1000, ++unit;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

}  // namespace tool
