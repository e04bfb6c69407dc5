// The names offered after a mistyped option or command: one slip from a
// short name, two from a longer one, a word cut short, and nothing for a
// word that is no slip of any.
#include <gtest/gtest.h>

#include "cli/near_names.h"

namespace {

TEST(TypingDistance, CountsEachSlipOnceASwapIncluded) {
    struct Case {
        const char *a, *b;
        size_t distance;
    } cases[] = {
        {"--select", "--select", 0}, {"--slect", "--select", 1},   {"--selectt", "--select", 1},
        {"--selcet", "--select", 1}, {"--selcett", "--select", 2}, {"", "--fg", 4},
        {"--fg", "--bg", 1},         {"ifno", "info", 1},          {"--frob", "--fg", 3},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(tool::TypingDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
        EXPECT_EQ(tool::TypingDistance(c.b, c.a), c.distance) << c.b << " / " << c.a;
    }
}

TEST(NearNames, OffersTheNearestNamesWithinASlip) {
    const std::vector<std::string> names = {"--fg",     "--bg",      "--output", "--select",
                                            "--strict", "--verbose", "--version"};
    using Names = std::vector<std::string>;
    struct Case {
        const char *word;
        Names near;
    } cases[] = {
        {"--slect", {"--select"}},
        {"--selcett", {"--select"}},  // two slips in a long name
        {"--xg", {"--fg", "--bg"}},   // as near as each other: both, in the table's order
        {"--fgx", {"--fg"}},          // one slip in a short name
        {"--fxx", {}},                // two in a short one are another word
        {"--out", {"--output"}},      // cut short
        {"--ver", {"--verbose", "--version"}},
        {"--v", {}},  // too short to tell
        {"--", {}},
        {"--frob", {}},
        {"--strict", {}},  // a name is no near miss of itself
    };
    for (const Case &c : cases) EXPECT_EQ(tool::NearNames(c.word, names), c.near) << c.word;
    EXPECT_EQ(tool::DidYouMean("--xg", names), "; did you mean --fg or --bg?");
    EXPECT_EQ(tool::DidYouMean("--ve", {"--verbose", "--version", "--very"}),
              "; did you mean --verbose, --version or --very?");
    EXPECT_EQ(tool::DidYouMean("--frob", names), "");
}

}  // namespace
