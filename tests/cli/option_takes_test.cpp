// Each row of the option table takes its own value into the parsed command
// line: every row has a case here that shows where its value lands (a row
// added without one fails), a value a row cannot read is refused in its own
// words, and --help still answers beside such a value.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "cli/options.h"
#include "tests/cli/in_process_tool.h"

namespace {

using tool::ParsedCommandLine;

// One row's test case: the value handed to the row's take, and a predicate that must hold on the
// command line take filled and fail on a default one.
struct Landing {
    const char *value;  // null for a flag
    // Reads the result through a const reference, so the generic lambdas in the table deduce a
    // const p and cannot alter what they check.
    std::function<bool(const ParsedCommandLine &)> landed;
};

// Where each option's value goes, checked beside its neighbour where the two could be swapped.
const std::map<std::string, Landing> kLandings = {
    {"--fg", {"f.obj", [](auto &p) { return p.run.foreground == "f.obj" && p.run.background.empty(); }}},
    {"--bg", {"b.obj", [](auto &p) { return p.run.background == "b.obj" && p.run.foreground.empty(); }}},
    {"--output", {"o.obj", [](auto &p) { return p.run.output == "o.obj" && p.run.picture.empty(); }}},
    {"--select", {"surface:Wall", [](auto &p) { return p.run.select == std::vector<std::string>{"surface:Wall"}; }}},
    {"--scale",
     {"2,-0.5,-1e-3",
      [](auto &p) { return p.run.shape.scale == tool::Vector3{2, -0.5, -1e-3} && p.run.shape.turn[0] == 0; }}},
    {"--rotate",
     {"10,-20,30", [](auto &p) { return p.run.shape.turn == tool::Vector3{10, -20, 30} && p.run.shape.offset[0] == 0; }}},
    {"--offset",
     {"1,2,3", [](auto &p) { return p.run.shape.offset == tool::Vector3{1, 2, 3} && p.run.shape.scale[0] == 1; }}},
    {"--jitter-rotate", {"15", [](auto &p) { return p.run.jitter.turnDegrees == 15 && p.run.jitter.scale == 0; }}},
    {"--jitter-scale", {"0.25", [](auto &p) { return p.run.jitter.scale == 0.25 && p.run.jitter.turnDegrees == 0; }}},
    {"--seed",
     {"18446744073709551615",
      [](auto &p) { return p.run.jitter.seed == 18446744073709551615ull && p.run.jitter.seedGiven; }}},
    {"--instances", {"nodes", [](auto &p) { return p.run.instances == tool::InstanceForm::Nodes; }}},
    {"--fg-layer", {"3", [](auto &p) { return p.run.fgLayer == 3 && !p.run.bgLayer; }}},
    {"--bg-layer", {"4", [](auto &p) { return p.run.bgLayer == 4 && !p.run.fgLayer; }}},
    {"--png", {"p.png", [](auto &p) { return p.run.picture == "p.png" && p.run.output.empty(); }}},
    {"--view", {"bottom", [](auto &p) { return p.run.view == tool::ViewName::Bottom && p.run.picture.empty(); }}},
    {"--format", {"lwo", [](auto &p) { return p.run.format == "lwo"; }}},
    {"--max-input-size",
     {"8G", [](auto &p) { return p.run.maxInputBytes == 8ull << 30 && p.info.maxInputBytes == 8ull << 30; }}},
    {"--obj-frame",
     {"right-handed", [](auto &p) {
          // Both commands accept this option and each reads its own copy, so a take that filled
          // only run or only info fails here.
          return p.run.objFrame == tool::NumbersFrame::RightHanded && p.info.objFrame == tool::NumbersFrame::RightHanded;
      }}},
    {"--strict", {nullptr, [](auto &p) { return p.run.strict && !p.run.quiet && !p.run.verbose; }}},
    {"--json", {nullptr, [](auto &p) { return p.info.json && p.run.json && !p.info.quiet; }}},
    {"--dry-run", {nullptr, [](auto &p) { return p.run.dryRun && !p.run.noCostCheck && !p.run.json; }}},
    {"--no-cost-check", {nullptr, [](auto &p) { return p.run.noCostCheck && !p.run.dryRun; }}},
    {"--quiet", {nullptr, [](auto &p) { return p.run.quiet && p.info.quiet && !p.run.verbose; }}},
    {"--verbose", {nullptr, [](auto &p) { return p.run.verbose && !p.run.quiet; }}},
    {"--help", {nullptr, [](auto &p) { return p.answer == tool::Answer::Help; }}},
    {"--version", {nullptr, [](auto &p) { return p.answer == tool::Answer::Version; }}},
};

// Calls each row's take directly, without splitting a command line, and matches the table and
// kLandings in both directions: an option without a case fails inside the loop, a case without an
// option fails at the final count.
TEST(OptionTakes, EveryRowTakesItsValueWhereItsCommandReadsIt) {
    // Counts only the options that have a case, for the comparison after the loop.
    size_t rows = 0;
    for (const tool::OptionSpec &option : tool::Options()) {
        SCOPED_TRACE(option.name);
        const auto landing = kLandings.find(option.name);
        if (landing == kLandings.end()) {
            // A non-fatal failure, then on to the next row: one run names every option that lacks
            // a case, and the end iterator is never dereferenced.
            ADD_FAILURE() << "a row with no case here: add where its value lands";
            continue;
        }
        ++rows;
        // Both sides are reduced to whether a value exists. A mismatch ends the whole test, so the
        // rows after it go unchecked.
        ASSERT_EQ(landing->second.value != nullptr, option.argument != nullptr) << "a value for a row that takes one";
        // A flag's null value becomes an empty string here, since a string cannot be built from a
        // null pointer.
        const tool::ParsedWord word{&option, option.name, landing->second.value ? landing->second.value : ""};
        // Fresh for each row, so that checks such as picture.empty() see only what this row wrote.
        ParsedCommandLine parsed;
        std::string problem;
        EXPECT_TRUE(option.take(word, parsed, problem)) << problem;
        EXPECT_TRUE(landing->second.landed(parsed));
        // Guards against a case whose value equals the default: --jitter-scale with 0 would pass
        // even if take did nothing, while 0.25 differs from the default 0.
        EXPECT_FALSE(landing->second.landed(ParsedCommandLine{})) << "the case tells a take from none";
    }
    EXPECT_EQ(rows, kLandings.size()) << "a case here for an option the table no longer has";
}

// Several cases sit just past a limit that kLandings shows accepted. The seed 18446744073709551615
// is taken and one more is refused. The factors 2,-0.5,-1e-3 hold two negatives, whose product is
// positive, and are taken; -1,-1,-1 and 1,-2,1 have negative products, and are refused as
// mirroring.
TEST(OptionTakes, AValueARowCannotReadIsRefusedInItsOwnWords) {
    struct Case {
        // Added after a complete apply line, either as option and value apart or joined by =. A
        // value such as -1,-1,-1 must still be read as a value although it starts with a dash.
        std::vector<std::string> words;
        // Only the two ends of the message are compared, so the middle, such as the list of
        // formats after obj, can change without touching the case.
        std::string problemStart, problemEnd;
    } cases[] = {
        {{"--format", "stl"}, "--format takes obj", ", not \"stl\""},
        {{"--view", "sideways"},
         "--view takes auto, top, bottom, front, back, left, right or iso",
         ", not \"sideways\""},
        {{"--fg-layer", "2x"}, "--fg-layer takes a layer number", ", not \"2x\""},
        {{"--bg-layer=one"}, "--bg-layer takes a layer number", ", not \"one\""},
        {{"--max-input-size", "big"}, "--max-input-size takes a size such as 512M or 8G", ", not \"big\""},
        {{"--obj-frame", "left"}, "--obj-frame takes lightwave or right-handed", ", not \"left\""},
        {{"--scale", "2,2"}, "--scale takes a factor or three (SX,SY,SZ)", ", not \"2,2\""},
        {{"--scale", "1,0,1"}, "--scale 1,0,1 has a factor 0", "flatten the background"},
        {{"--scale", "-1,-1,-1"}, "--scale -1,-1,-1 mirrors the background", "turn it with --rotate instead"},
        {{"--scale=1,-2,1"}, "--scale 1,-2,1 mirrors the background", "turn it with --rotate instead"},
        {{"--rotate", "90"}, "--rotate takes three angles in degrees (X,Y,Z)", ", not \"90\""},
        {{"--rotate", "0,inf,0"}, "--rotate takes three angles", ", not \"0,inf,0\""},
        {{"--offset", "1,2,3,"}, "--offset takes three numbers (X,Y,Z)", ", not \"1,2,3,\""},
        {{"--offset", "1, 2,3"}, "--offset takes three numbers", ", not \"1, 2,3\""},
        {{"--jitter-rotate", "181"}, "--jitter-rotate takes degrees from 0 to 180", ", not \"181\""},
        {{"--jitter-rotate", "-5"}, "--jitter-rotate takes degrees from 0 to 180", ", not \"-5\""},
        {{"--jitter-scale", "1"}, "--jitter-scale takes a fraction from 0 up to 1", ", not \"1\""},
        {{"--jitter-scale", "nan"}, "--jitter-scale takes a fraction from 0 up to 1", ", not \"nan\""},
        {{"--seed", "-1"}, "--seed takes a whole number from 0 to 18446744073709551615", ", not \"-1\""},
        {{"--seed", "18446744073709551616"}, "--seed takes a whole number", ", not \"18446744073709551616\""},
        {{"--instances", "shared"}, "--instances takes realized, nodes or gpu", ", not \"shared\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words[0]);
        // None of these files is created here, so the value has to be refused before a missing
        // input is reported.
        std::vector<std::string> args = {"apply", "--fg", "a.obj", "--bg", "b.obj", "-o", "o.obj"};
        args.insert(args.end(), c.words.begin(), c.words.end());
        const tooltest::ToolRun run = tooltest::RunInProcess(args);
        EXPECT_EQ(run.status, 2);
        // Only the first line is judged; further lines may follow it. Without a newline, find
        // gives npos and substr keeps the whole text.
        const std::string line = run.err.substr(0, run.err.find('\n'));
        EXPECT_EQ(line.rfind("quorvane: " + c.problemStart, 0), 0u) << run.err;
        // The length is tested first because the subtraction would wrap on a shorter line and
        // compare would throw.
        EXPECT_TRUE(line.size() >= c.problemEnd.size() &&
                    line.compare(line.size() - c.problemEnd.size(), c.problemEnd.size(), c.problemEnd) == 0)
            << run.err;
    }
}

// One unreadable value stands before the answering option and one after it, and --fg, --bg and -o
// are absent: none of this may turn the answer into a refusal or write to standard error.
TEST(OptionTakes, HelpAndVersionAnswerBesideARefusedValue) {
    for (const char *answer : {"--help", "--version"}) {
        SCOPED_TRACE(answer);
        const tooltest::ToolRun run = tooltest::RunInProcess({"apply", "--format", "stl", answer, "--fg-layer", "x"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // Wrapping --help in a std::string compares the characters; two bare char pointers would
        // compare addresses.
        EXPECT_EQ(run.out.rfind(answer == std::string("--help") ? "usage:\n" : "quorvane ", 0), 0u) << run.out;
    }
}

}  // namespace
