// The one table of options against what reads it: the parser of each
// command, the help, the man page and the README; the one list of exit
// statuses against the same three and the signals the tool ends by; and the
// help and the man page as a reader sees them, within 80 columns.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/help_text.h"
#include "cli/options.h"
#include "platform/signals.h"
#include "tests/cli/tool_fixture.h"
#include "tests/support/text_of.h"

namespace fs = std::filesystem;
using tooltest::Finished;

namespace {

// The tests set the option and exit-status tables, read in process through tool::Options() and
// tool::ExitStatuses(), against text that comes from elsewhere: the child process that Run starts,
// the man page at QUORVANE_MAN_PAGE and the README under QUORVANE_SOURCE_DIR. Text that wraps goes
// through Flowed or Section first, so that a changed line break fails nothing, and Roff brings a
// table's words into the man page's spelling. The README's tables are compared as they stand, so a
// change to a table must be followed by printing them anew.
struct CliOptionsTest : tooltest::ToolFolders {};

bool Contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// Lines wider than `columns`, for a failure message.
std::string WideLines(const std::string &text, size_t columns) {
    std::string wide;
    std::istringstream lines(text);
    // A line of exactly `columns` passes, as getline has taken the line break off. The count is of
    // bytes, so a character of several bytes in UTF-8 counts as more than one column.
    for (std::string line; std::getline(lines, line);)
        if (line.size() > columns) wide += line + "\n";
    return wide;
}

// Wrapped text as one line: each run of spaces and line breaks as one space.
std::string Flowed(const std::string &text) {
    // Blanks at the start vanish, while a run at the end leaves one space: "  a\n   b\n" becomes
    // "a b ". Section builds on this when it frames a text with spaces.
    std::string flowed;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\n';
        if (!blank) flowed += c;
        else if (!flowed.empty() && flowed.back() != ' ') flowed += ' ';
    }
    return flowed;
}

// A value each option accepts, so that only the command decides.
std::string ValueFor(const tool::OptionSpec &option) {
    const std::string name = option.name;
    if (name == "--format") return "obj";
    if (name == "--view") return "top";
    if (name == "--max-input-size") return "8G";
    if (name == "--fg-layer" || name == "--bg-layer") return "1";
    if (name == "--select") return "all";
    // File options land here, and so does an option added to the table without a case above. One
    // that refuses "x.obj" still serves, as the caller looks for "unknown option" alone and not
    // for success.
    return "x.obj";
}

// Each pair of command and option is tried three ways: in the command's help, by its long name and
// by its short one. All three must agree with the bit in the table, so an option wrongly accepted
// fails as surely as one wrongly refused.
TEST_F(CliOptionsTest, EachCommandTakesExactlyTheOptionsTheTableGivesIt) {
    for (const char *command : {"apply", "info", "demo"}) {
        const std::string help = Run({command, "--help"}).out;
        for (const tool::OptionSpec &option : tool::Options()) {
            SCOPED_TRACE(std::string(command) + " " + option.name);
            const bool taken = option.commands & tool::CommandBit(command);
            // The two spaces before the label and the one after it make the match a whole entry of
            // the help, so a label that is only the beginning of a longer one does not count.
            EXPECT_EQ(Contains(help, "  " + tool::OptionLabel(option) + " "), taken) << help;
            std::vector<std::string> args = {command, option.name};
            if (option.argument) args.push_back(ValueFor(option));
            const Finished run = Run(args);
            const std::string unknown = "unknown option \"" + std::string(option.name) + "\" for " + command;
            // The exit status is left alone: a command may well fail here for want of its other
            // options or files. Only whether the parser knew the name is compared, in both
            // directions.
            EXPECT_EQ(Contains(run.err, unknown), !taken) << run.Describe();
            if (option.shortName) {  // the short name is the same option
                // Only the name is swapped; a value, if there is one, stays behind it in args[2].
                args[1] = option.shortName;
                EXPECT_EQ(Contains(Run(args).err, "unknown option"), !taken);
            }
        }
    }
}

TEST_F(CliOptionsTest, AValueMayFollowAnEqualsSign) {
    Write("fg.obj", tooltest::kTwoSurfaces);
    // The background carries the UVs, as the command needs a vertex map in one of the two meshes.
    // Surface Wall is one polygon of the foreground, hence the "1 copy:" below.
    Write("bg.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n");
    Finished run = Run({"apply", "--fg=fg.obj", "--bg=bg.obj", "--output=out.obj", "--select=surface:Wall"});
    ASSERT_TRUE(run.exited && run.status == 0) << run.Describe();
    EXPECT_TRUE(Contains(run.err, "quorvane: 1 copy:")) << run.err;
    EXPECT_TRUE(fs::exists(work / "out.obj"));
    // "=" keeps what follows whole, another "=" included; an empty value is none.
    run = Run({"apply", "--fg=fg.obj", "--bg=bg.obj", "--select=surface:A=B", "-o", "out.obj"});
    EXPECT_TRUE(Contains(run.err, "has no polygon of surface \"A=B\"")) << run.err;
    run = Run({"apply", "--fg=", "--bg=bg.obj", "-o", "out.obj"});
    EXPECT_TRUE(run.exited && run.status == 2) << run.Describe();
    // rfind with position 0 can match nowhere but at the start, so this asks whether the error
    // begins with the line. The usage text may follow it.
    EXPECT_EQ(run.err.rfind("quorvane: --fg needs a value\n", 0), 0u) << run.err;
    run = Run({"apply", "--fg=fg.obj", "--bg=bg.obj", "-o", "out.obj", "--strict=yes"});
    EXPECT_TRUE(run.exited && run.status == 2) << run.Describe();
    EXPECT_EQ(run.err.rfind("quorvane: --strict takes no value, not \"yes\"\n", 0), 0u) << run.err;
}

TEST_F(CliOptionsTest, VersionAnswersOnEveryCommand) {
    const std::string version = Run({"--version"}).out;
    // The three commands are compared with this text, so the test stops here if it is no version
    // line.
    ASSERT_EQ(version.rfind("quorvane ", 0), 0u) << version;
    for (const char *command : {"apply", "info", "demo"}) {
        const Finished run = Run({command, "--version"});
        EXPECT_TRUE(run.exited && run.status == 0) << command << ": " << run.Describe();
        EXPECT_EQ(run.out, version) << command;
        // The demo's default output is this file in the current folder; its presence would show
        // that the command ran before --version was answered.
        EXPECT_FALSE(fs::exists(work / "quorvane-demo.obj")) << "demo --version runs nothing";
    }
}

TEST_F(CliOptionsTest, HelpFitsEightyColumnsAndSaysWhatTheToolDoes) {
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {"help"}, {"help", "apply"}, {"help", "info"}, {"help", "demo"}, {"help", "help"}}) {
        const std::string help = Run(args).out;
        // Comparing with "" rather than asking for a flag makes a failure print the lines that are
        // too wide.
        EXPECT_EQ(WideLines(help, 80), "") << args.back();
    }
    const std::string help = Run({"help"}).out;
    EXPECT_TRUE(Contains(help, "\nEnvironment:\n  QUORVANE_THREADS ")) << help;
    EXPECT_TRUE(Contains(help, "\nExamples:\n"));
    // These phrases may fall across a line break of the wrapped help, so they are sought in the
    // flowed text. The headings above are sought in the raw text, where the line breaks around
    // them are part of the check.
    for (const char *part : {"LWOB", "a sphere, every fifth face of which gets a four-sided spike", "in one warning",
                             "--strict makes an error", "quorvane-demo.obj, in the current folder"})
        EXPECT_TRUE(Contains(Flowed(help), part)) << part;
    EXPECT_FALSE(Contains(help, "warns of each such"));
    EXPECT_FALSE(Contains(help, "ring of targets"));
}

TEST_F(CliOptionsTest, TheManPageHasItsSectionsAndFitsEightyColumns) {
    const std::string page = tooltest::FileText(QUORVANE_MAN_PAGE);
    // Holds where the last section found begins. A missing section gives npos, which passes the
    // order check and fails only the one for presence; `at` then stays put, so the sections after
    // it are still compared with a real position.
    size_t at = 0;
    for (const char *section : {"NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "OPTIONS", "EXIT STATUS", "ENVIRONMENT",
                                "FILES", "EXAMPLES"}) {
        const size_t found = page.find(".SH " + std::string(section) + "\n");
        EXPECT_NE(found, std::string::npos) << section;
        EXPECT_GE(found, at) << section << " in its place";
        if (found != std::string::npos) at = found;
    }
    for (const tool::OptionSpec &option : tool::Options()) {
        std::string name;
        // The page writes each hyphen as \-, so --fg is sought as \fB\-\-fg\fR. The closing \fR
        // ends the name, and --fg-layer cannot stand in for --fg.
        for (const char c : std::string(option.name)) name += c == '-' ? "\\-" : std::string(1, c);
        EXPECT_TRUE(Contains(page, "\\fB" + name + "\\fR")) << option.name;
    }
    EXPECT_TRUE(Contains(page, "QUORVANE_THREADS"));
    // The checks on the page's source have run by now; only the rendering is skipped.
    if (!fs::exists("/usr/bin/groff")) GTEST_SKIP() << "groff is not installed: the page is not rendered";
    // -rLL=80n sets the line length, and -P-cbou tells the terminal driver to leave out colours
    // and overstriking. Otherwise a bold letter would be written twice with a backspace between,
    // and WideLines would count all three bytes.
    const std::string shown =
        tooltest::CommandOutput("groff -man -Tascii -P-cbou -rLL=80n " + std::string(QUORVANE_MAN_PAGE) + " 2>/dev/null");
    // Since groff's complaints are thrown away, this shows that a page came out at all: an empty
    // output has no wide lines and would pass the next check.
    ASSERT_TRUE(Contains(shown, "EXIT STATUS")) << shown;
    EXPECT_EQ(WideLines(shown, 80), "");
}

// Text as the man page writes it: a minus as \-, an apostrophe as \(aq.
std::string Roff(const std::string &text) {
    std::string out;
    // "can't re-read" becomes "can\(aqt re\-read"; other characters pass unchanged.
    for (const char c : text) out += c == '-' ? "\\-" : c == '\'' ? "\\(aq" : std::string(1, c);
    return out;
}

// From the line `first` to the next that begins with `next`, flowed.
std::string Section(const std::string &text, const std::string &first, const std::string &next) {
    const size_t start = text.find(first);
    if (start == std::string::npos) return std::string();
    // When `next` does not occur, npos less start is still larger than what is left, and substr
    // stops at the end of the text. The heading is kept in and a space is added at the end, so the
    // first and the last entry have a space on either side like the others.
    return Flowed(text.substr(start, text.find(next, start + first.size()) - start)) + " ";
}

TEST_F(CliOptionsTest, TheHelpTheManPageAndTheReadmeListTheSameExitStatuses) {
    const std::string help = Section(Run({"help"}).out, "\nExit status:\n", "\n\n");
    const std::string page = Section(tooltest::FileText(QUORVANE_MAN_PAGE), ".SH EXIT STATUS\n", "\n.SH ");
    ASSERT_NE(help, "");
    ASSERT_NE(page, "");
    for (const tool::Entry &status : tool::ExitStatuses()) {
        const std::string term = status.term, meaning = Flowed(status.meaning);
        // The spaces keep a short status from matching inside a longer number, and a meaning from
        // matching when the help goes on with more letters.
        EXPECT_TRUE(Contains(help, " " + term + " " + meaning + " ")) << term << " in the help:\n" << help;
        EXPECT_TRUE(Contains(page, "\\fB" + Roff(term) + "\\fR " + Roff(meaning))) << term << " in the page:\n" << page;
    }
    const std::string readme = tooltest::FileText(fs::path(QUORVANE_SOURCE_DIR) / "README.md");
    EXPECT_TRUE(Contains(readme, tool::ExitStatusesMarkdown()))
        << "README.md's table of exit statuses is not what `quorvane-docs exits` prints:\n"
        << tool::ExitStatusesMarkdown();
}

// Each signal the tool answers ends it with 128 + its number, and so does a
// closed standard output (SIGPIPE): the list names every such status.
TEST(ExitStatuses, TheListHoldsTheStatusOfEverySignalTheToolEndsBy) {
    std::vector<int> signals = tool::CancelSignalNumbers();
    signals.push_back(SIGPIPE);
    for (const int signal : signals) {
        // SIGINT is 2, so its status is 130; SIGPIPE is 13 and gives 141. sigabbrev_np, from
        // glibc, gives the name without "SIG" and a null pointer for a number that is no signal,
        // from which no string may be built.
        const std::string status = std::to_string(128 + signal), name = "SIG" + std::string(sigabbrev_np(signal));
        bool listed = false;
        // A status counts as listed by a row of its own or by its mention in another row's
        // meaning, in the form "SIGTERM 143".
        for (const tool::Entry &entry : tool::ExitStatuses())
            listed = listed || entry.term == status || Contains(entry.meaning, name + " " + status);
        EXPECT_TRUE(listed) << name << " ends the tool with status " << status << ", which the list lacks";
    }
}

TEST(OptionTable, TheReadmeListsTheOptionsOfTheTable) {
    const std::string readme = tooltest::FileText(fs::path(QUORVANE_SOURCE_DIR) / "README.md");
    // The generated table must stand in the README byte for byte, spacing included.
    EXPECT_TRUE(Contains(readme, tool::OptionsMarkdown()))
        << "README.md's option table is not what `quorvane-docs options` prints:\n"
        << tool::OptionsMarkdown();
}

}  // namespace
