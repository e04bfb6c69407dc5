// The help's lines on the formats, from the table alone: each written row's
// list of what it cannot hold shows in its line, the refused apart from what
// is left out with a warning.
#include <gtest/gtest.h>

#include <string>

#include "cli/format_words.h"
#include "formats/mesh_format.h"

namespace {

TEST(FormatWords, EachWrittenRowsLineSaysWhatItCannotHold) {
    const std::vector<tool::FormatLine> lines = tool::FormatLines();
    const std::vector<const tool::MeshFormat *> &formats = tool::MeshFormats();
    ASSERT_EQ(lines.size(), formats.size());
    for (size_t i = 0; i < formats.size(); ++i) {
        const tool::MeshFormat &format = *formats[i];
        const std::string &line = lines[i].meaning;
        EXPECT_EQ(lines[i].term.rfind(format.title, 0), 0u) << lines[i].term;
        if (!format.write) {
            EXPECT_EQ(line.find("not held"), std::string::npos) << format.name;
            continue;
        }
        const size_t refused = line.find(" (refused)");
        const size_t leftOut = line.find(" (left out, counted in a warning)");
        for (const tool::CannotHold &unheld : format.cannotHold) {
            const size_t at = line.find(unheld.what);
            ASSERT_NE(at, std::string::npos) << format.name << ": " << unheld.what;
            if (unheld.fate == tool::Fate::Refused) {
                EXPECT_LT(at, refused) << format.name << ": " << unheld.what;
            } else {
                EXPECT_TRUE(leftOut != std::string::npos && at < leftOut &&
                            (refused == std::string::npos || at > refused))
                    << format.name << ": " << unheld.what;
            }
        }
        if (format.writtenAs) {
            EXPECT_NE(line.find(format.writtenAs), std::string::npos) << format.name;
        }
    }
}

}  // namespace
