/*
 * Builds and parses the names from the same constants, so changing the mark or the letter count
 * also stops MadeFor from recognising names made before.
 */
#include "platform/temporary_names.h"

#include <random>

namespace tool {

namespace {

constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr char kMark[] = ".quorvane-";
constexpr size_t kMarkLength = sizeof kMark - 1;
constexpr size_t kRandomLetters = 6;

}  // namespace

std::string TemporaryName(const std::string &entry, long nameMax) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    // The dot, mark and letters take 17 bytes: a nameMax of 255 leaves 238 for the entry.
    const size_t room = size_t(nameMax) - 1 - kMarkLength - kRandomLetters;
    std::string name = ".";
    name.append(entry, 0, room).append(kMark);
    for (size_t i = 0; i < kRandomLetters; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

std::string MadeFor(const std::string &name) {
    if (name.size() < 2 + kMarkLength + kRandomLetters || name[0] != '.') return "";
    // The mark is located from the end, so an entry that itself contains the mark is still split
    // correctly.
    const size_t mark = name.size() - kRandomLetters - kMarkLength;
    if (name.compare(mark, kMarkLength, kMark) != 0) return "";
    if (name.find_first_not_of(kLetters, mark + kMarkLength) != std::string::npos) return "";
    return name.substr(1, mark - 1);
}

}  // namespace tool
