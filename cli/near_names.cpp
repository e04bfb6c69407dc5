#include "cli/near_names.h"

#include <algorithm>
#include <cstdint>

namespace tool {

namespace {

size_t Letters(const std::string &name) {
    const size_t first = name.find_first_not_of('-');
    return first == std::string::npos ? 0 : name.size() - first;
}

// A short name leaves little to tell one slip from another word.
size_t KeystrokesAllowed(const std::string &name) { return Letters(name) <= 4 ? 1 : 2; }

// `word` cut short of `name`: "--out" of "--output", not "--" of anything.
bool Begins(const std::string &word, const std::string &name) {
    return Letters(word) >= 2 && word.size() < name.size() && name.compare(0, word.size(), word) == 0;
}

std::string Alternatives(const std::vector<std::string> &names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}

}  // namespace

size_t TypingDistance(const std::string &a, const std::string &b) {
    // Three rows of the table: the one being filled and the two before it.
    std::vector<size_t> before(b.size() + 1), previous(b.size() + 1), row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t changed = a[i - 1] == b[j - 1] ? 0 : 1;
            row[j] = std::min({previous[j] + 1, row[j - 1] + 1, previous[j - 1] + changed});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        std::swap(before, previous);
        std::swap(previous, row);
    }
    return previous[b.size()];
}

std::vector<std::string> NearNames(const std::string &word, const std::vector<std::string> &names) {
    std::vector<std::string> nearest;
    size_t least = SIZE_MAX;
    for (const std::string &name : names) {
        // No fewer keystrokes than the lengths differ by: a long word costs nothing.
        const size_t longer = std::max(word.size(), name.size()), shorter = std::min(word.size(), name.size());
        if (longer - shorter > KeystrokesAllowed(name)) continue;
        const size_t distance = TypingDistance(word, name);
        if (distance == 0 || distance > KeystrokesAllowed(name) || distance > least) continue;
        if (distance < least) nearest.clear(), least = distance;
        nearest.push_back(name);
    }
    if (!nearest.empty()) return nearest;
    for (const std::string &name : names)
        if (Begins(word, name)) nearest.push_back(name);
    return nearest;
}

std::string DidYouMean(const std::string &word, const std::vector<std::string> &names) {
    const std::vector<std::string> nearest = NearNames(word, names);
    return nearest.empty() ? std::string() : "; did you mean " + Alternatives(nearest) + "?";
}

}  // namespace tool
