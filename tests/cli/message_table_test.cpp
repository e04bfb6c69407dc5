// The table of the command's messages against what it explains and where it
// is shown: one row for every message clone/messages.h holds, the README's
// and QUICKSTART.txt's copies as quorvane-docs prints them, and the man page
// showing every message as the command words it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "cli/message_table.h"
#include "tests/support/text_of.h"

namespace fs = std::filesystem;

namespace {

bool Contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The messages as clone/messages.h declares them, by name, read from the
// source so that a message added there is seen without a row naming it.
std::map<std::string, std::string> DeclaredMessages() {
    const std::string header = tooltest::FileText(fs::path(QUORVANE_SOURCE_DIR) / "clone" / "messages.h");
    const std::regex declaration(R"re(const char \*(k\w+) = "([^"]*)";)re");
    std::map<std::string, std::string> messages;
    for (auto match = std::sregex_iterator(header.begin(), header.end(), declaration); match != std::sregex_iterator();
         ++match)
        messages[(*match)[1]] = (*match)[2];
    return messages;
}

TEST(MessageTable, HasOneRowForEveryMessageOfTheCommand) {
    const std::map<std::string, std::string> declared = DeclaredMessages();
    ASSERT_GE(declared.size(), 2u) << "clone/messages.h read as holding no messages: has its form changed?";
    std::set<std::string> explained;
    for (const tool::MessageRow &row : tool::MessageRows()) {
        EXPECT_TRUE(explained.insert(row.name).second) << row.name << " has two rows";
        const auto message = declared.find(row.name);
        ASSERT_NE(message, declared.end()) << "the row " << row.name << " names no message of clone/messages.h";
        EXPECT_EQ(row.text, message->second) << row.name;
        EXPECT_STRNE(row.when, "") << row.name;
        EXPECT_STRNE(row.whatToDo, "") << row.name;
    }
    for (const auto &[name, text] : declared)
        EXPECT_TRUE(explained.count(name)) << "\"" << text << "\" (" << name
                                           << ") has no row in cli/message_table.cpp: say when it appears and what "
                                              "to do, then copy the table into the README and QUICKSTART.txt";
}

TEST(MessageTable, TheReadmeAndTheQuickStartHoldTheTableAsGenerated) {
    const fs::path source = QUORVANE_SOURCE_DIR;
    EXPECT_TRUE(Contains(tooltest::FileText(source / "README.md"), tool::MessagesMarkdown()))
        << "README.md's table of messages is not what `quorvane-docs messages` prints:\n"
        << tool::MessagesMarkdown();
    EXPECT_TRUE(Contains(tooltest::FileText(source / "QUICKSTART.txt"), tool::MessagesText()))
        << "QUICKSTART.txt's list of messages is not what `quorvane-docs messages-text` prints:\n"
        << tool::MessagesText();
}

// As a reader sees the page: no minus turned into a dash, no apostrophe into
// a curly quote.
TEST(MessageTable, TheManPageShowsEveryMessageAsTheCommandWordsIt) {
    if (!fs::exists("/usr/bin/groff")) GTEST_SKIP() << "groff is not installed: the page is not rendered";
    const std::string shown =
        tooltest::CommandOutput("groff -man -Tutf8 -P-cbou -rLL=80n " + std::string(QUORVANE_MAN_PAGE) + " 2>/dev/null");
    ASSERT_TRUE(Contains(shown, "DIAGNOSTICS")) << shown;
    for (const tool::MessageRow &row : tool::MessageRows()) EXPECT_TRUE(Contains(shown, row.text)) << row.text;
}

}  // namespace
