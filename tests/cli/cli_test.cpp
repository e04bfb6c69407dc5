// The tool's own words around the command: help and usage errors, info, the
// hints after a refusal, the polygons that get no copy, --strict, --quiet,
// and the progress line. Each case runs the real binary in a child process,
// but for the command's progress bar, drawn in process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/cli/tool_fixture.h"
#include "cli/help_text.h"
#include "cli/json_text.h"
#include "cli/progress_line.h"
#include "cli/terminal_text.h"
#include "cli/terminal_width.h"
#include "formats/mesh_format.h"

namespace fs = std::filesystem;
using tooltest::Finished;
using tooltest::ToolProcess;

namespace {

// The cases write small meshes into a fresh work folder, run the tool there and compare its exit
// status and both output streams: 0 for a run that went through, 2 for a refusal. Lines that begin
// "Quorvane: Error:" are the command's own, those that begin "quorvane:" are the tool's, and the
// order of the two is part of what is checked. The progress cases need a run that stays in one
// phase, so they feed the tool through a FIFO or drive the progress line directly. This foreground
// has two polygons, surfaces Ground and Wall, and no vertex map, so the background must bring one.
const char *const kForeground = tooltest::kTwoSurfaces;
// A triangle with UVs: one copy adds 3 points and 1 polygon.
const char kTriangle[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nusemtl Rock\nf 1/1 2/2 3/3\n";
// Paired with a foreground that has no UVs either, this makes the command refuse for want of a
// vertex map.
const char kUvLess[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

// A foreground whose polygons 1-7 get no copy: 1-6 have no area, 7 stands
// where its normal's length overflows; 0 and 8 are ordinary.
std::string Degenerate() {
    // OBJ counts points from 1, while the tool counts polygons from 0. The first face is polygon
    // 0, the loop makes 1 to 6, and the last line adds 7 and 8, nine in all.
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 0 1\nv 2 0 0\nv 1e300 0 0\nv 0 0 1e300\n";
    text += "f 1 3 2\n";
    // Points 1, 2 and 4 are at x = 0, 1 and 2 on the x axis, so the triangle has no area and no
    // direction for a normal.
    for (int k = 0; k < 6; ++k) text += "f 1 2 4\n";  // three points on one line
    // Face 1 6 5 has edges of 1e300 along z and x. Their product is 1e600, far past the largest
    // double of about 1.8e308, although the triangle has an area.
    text += "f 1 6 5\nf 1 3 2\n";
    return text;
}

struct CliTest : tooltest::ToolFolders {
    Finished Apply(const std::string &fg, const std::string &bg, std::vector<std::string> more = {}) {
        // The extra words go behind these, and the tool refuses an option given twice, so `more`
        // must not hold --fg, --bg or -o again. A test that needs another output calls Run itself.
        std::vector<std::string> args = {"apply", "--fg", fg, "--bg", bg, "-o", "out.obj"};
        args.insert(args.end(), more.begin(), more.end());
        return Run(args);
    }
    // An output left by an earlier run of the same test counts too, so a test that goes from a
    // success to a refusal removes out.obj in between.
    bool Wrote() const { return fs::exists(work / "out.obj"); }
};

bool Contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// ---- help and usage ---------------------------------------------------------

TEST_F(CliTest, HelpOnEveryCommandExitsZeroWithThatCommandsUsage) {
    // The four rows for apply look for different lines of its usage: two OBJ files, one LWO object
    // and two LWO files. In the row with -h, x.obj does not exist and --bg is missing, yet help is
    // what comes back.
    struct Case {
        std::vector<std::string> args;
        std::string usage;
    } cases[] = {
        {{"help"}, "  quorvane info [--json] FILE...\n"},
        {{"--help"}, "  quorvane apply --fg FG.obj --bg BG.obj -o OUT.obj"},
        {{"help", "apply"}, "  quorvane apply --fg FG.obj --bg BG.obj -o OUT.obj"},
        {{"apply", "--help"}, "  quorvane apply OBJECT.lwo -o OUT.lwo"},
        {{"apply", "--fg", "x.obj", "-h"}, "  quorvane apply --fg FG.lwo"},
        {{"demo", "--help"}, "  quorvane demo [-o OUT.obj]"},
        {{"info", "--help"}, "  quorvane info [--json] FILE...\n"},
        {{"help", "help"}, "  quorvane help [COMMAND]\n"},
    };
    for (const Case &c : cases) {
        const Finished run = Run(c.args);
        EXPECT_TRUE(run.exited && run.status == 0) << c.args[0] << " " << run.Describe();
        EXPECT_TRUE(Contains(run.out, "usage:\n") && Contains(run.out, c.usage)) << c.args.back() << "\n" << run.out;
        // Help that was asked for goes to standard output and leaves the error stream empty; after
        // a usage error it is the other way round.
        EXPECT_EQ(run.err, "");
    }
    // The overview names what a first user looks for.
    const Finished overview = Run({"help"});
    for (const char *part :
         {"-q, --quiet", "-o, --output FILE", "--strict", "--json", "standard input", "Exit status:\n", "\n  130 "})
        EXPECT_TRUE(Contains(overview.out, part)) << part;
}

TEST_F(CliTest, UsageErrorsNameTheBadWordAndShowTheCommandsUsage) {
    // The rows run from words out of place, through missing values, repeats and near misses, to
    // what apply lacks. A short and a long name count as one option, so -o with --output is a
    // repeat, reported under the long name. In the row with two --select options the error names
    // --scale: --select may come again, but that does not allow a second --scale.
    struct Case {
        std::vector<std::string> args;
        // `problem` is the beginning of the error stream. Where it ends in a line break it also
        // shows that nothing was appended, such as a "did you mean": --selcet gets that hint under
        // apply and none under info, which has no such option. `usage` is sought anywhere after
        // it.
        std::string problem, usage;
    } cases[] = {
        {{"apply", "fg.obj", "bg.obj", "-o", "out.obj"},
         "quorvane: \"bg.obj\" is a second input without an option; name the files with --fg and --bg\n",
         "quorvane apply --fg"},
        {{"apply", "--fg", "fg.obj", "--frob"},
         "quorvane: unknown option \"--frob\" for apply\n",
         "quorvane apply --fg"},
        {{"demo", "--fg", "fg.obj"}, "quorvane: unknown option \"--fg\" for demo\n", "quorvane demo [-o"},
        {{"demo", "out.obj"},
         "quorvane: demo takes no file \"out.obj\"; name the output with -o\n",
         "quorvane demo [-o"},
        {{"info"}, "quorvane: info needs at least one FILE\n", "quorvane info [--json]"},
        {{"info", "--select", "all", "x.obj"},
         "quorvane: unknown option \"--select\" for info\n",
         "quorvane info [--json]"},
        {{"apply", "--fg"}, "quorvane: --fg needs a value\n", "quorvane apply --fg"},
        {{"help", "frob"}, "quorvane: there is no command \"frob\"", "quorvane help [COMMAND]"},
        {{"frob"}, "quorvane: unknown command \"frob\"\n", "quorvane apply --fg"},
        {{"apply", "--fg", "a.obj", "--fg", "b.obj"},
         "quorvane: --fg is given more than once; give it once\n",
         "quorvane apply --fg"},
        {{"apply", "x.lwo", "-o", "r1.obj", "--output", "r2.obj"},
         "quorvane: --output is given more than once; give it once\n",
         "quorvane apply --fg"},
        {{"demo", "-q", "--quiet"}, "quorvane: --quiet is given more than once; give it once\n", "quorvane demo [-o"},
        {{"apply", "x.lwo", "-o", "r.obj", "--select", "group:A", "--scale", "2", "--select", "poly:1", "--scale", "3"},
         "quorvane: --scale is given more than once; give it once\n",
         "quorvane apply --fg"},
        {{"apply", "x.lwo", "-o", "r.obj", "--seed", "5"},
         "quorvane: --seed picks the jitter's draws: give --jitter-rotate or --jitter-scale with it\n",
         "quorvane apply --fg"},
        {{"info", "--json", "a.obj", "--json"},
         "quorvane: --json is given more than once; give it once\n",
         "quorvane info [--json]"},
        {{"apply", "--fg", "fg.obj", "--fr\x1b[2Job"},
         "quorvane: unknown option \"--fr\\e[2Job\" for apply\n",
         "quorvane apply --fg"},
        // A near miss gets the names the command takes within a slip of it.
        {{"apply", "--fg", "fg.obj", "--slect", "all"},
         "quorvane: unknown option \"--slect\" for apply; did you mean --select?\n",
         "quorvane apply --fg"},
        {{"apply", "--fg", "fg.obj", "--selcet=all"},
         "quorvane: unknown option \"--selcet\" for apply; did you mean --select?\n",
         "quorvane apply --fg"},
        {{"apply", "x.lwo", "--out", "o.obj"},
         "quorvane: unknown option \"--out\" for apply; did you mean --output?\n",
         "quorvane apply --fg"},
        {{"apply", "-select", "all"},
         "quorvane: unknown option \"-select\" for apply; did you mean --select?\n",
         "quorvane apply --fg"},
        {{"apply", "--xg", "a.obj"},
         "quorvane: unknown option \"--xg\" for apply; did you mean --fg or --bg?\n",
         "quorvane apply --fg"},
        {{"info", "--jsno", "a.obj"},
         "quorvane: unknown option \"--jsno\" for info; did you mean --json?\n",
         "quorvane info [--json]"},
        {{"info", "--selcet", "all", "a.obj"},  // an option of apply alone would not help
         "quorvane: unknown option \"--selcet\" for info\n",
         "quorvane info [--json]"},
        {{"aply", "--fg", "fg.obj"}, "quorvane: unknown command \"aply\"; did you mean apply?\n", "quorvane demo [-o"},
        {{"ifno", "a.obj"}, "quorvane: unknown command \"ifno\"; did you mean info?\n", "quorvane demo [-o"},
        {{"--hlep"}, "quorvane: unknown command \"--hlep\"; did you mean --help?\n", "quorvane demo [-o"},
        {{"help", "aply"},
         "quorvane: there is no command \"aply\" (apply, info, demo, help); did you mean apply?\n",
         "quorvane help [COMMAND]"},
        // What apply lacks, and only that, is named.
        {{"apply", "--fg", "fg.obj", "--bg", "bg.obj"},
         "quorvane: apply needs -o, the file the result goes to (\"-\" for standard output)\n",
         "quorvane apply --fg"},
        {{"apply", "object.lwo"},
         "quorvane: apply needs -o, the file the result goes to (\"-\" for standard output)\n",
         "quorvane apply --fg"},
        {{"apply", "--bg", "bg.obj", "-o", "out.obj"},
         "quorvane: apply needs --fg, the foreground whose polygons get the copies of --bg\n",
         "quorvane apply --fg"},
        {{"apply", "--bg", "bg.obj"}, "quorvane: apply needs --fg and -o\n", "quorvane apply --fg"},
        {{"apply", "-o", "out.obj"},
         "quorvane: apply needs --fg and --bg (or one LWO2 object)\n",
         "quorvane apply --fg"},
        {{"apply"}, "quorvane: apply needs --fg and --bg (or one LWO2 object) and -o\n", "quorvane apply --fg"},
    };
    for (const Case &c : cases) {
        const Finished run = Run(c.args);
        EXPECT_TRUE(run.exited && run.status == 2) << run.Describe();
        EXPECT_EQ(run.err.rfind(c.problem, 0), 0u) << run.err;
        EXPECT_TRUE(Contains(run.err, "usage:\n") && Contains(run.err, c.usage)) << run.err;
        // Standard output stays empty, so a program that reads the tool's result is not handed
        // usage text as data.
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(CliTest, WithoutACommandTheUsageIsShownOnceWithEveryCommand) {
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{{}, {"frob"}, {"--frob", "x.obj"}}) {
        const Finished run = Run(args);
        // With no arguments there is no args[0] to name the case by.
        SCOPED_TRACE(args.empty() ? "no argument" : args[0]);
        EXPECT_TRUE(run.exited && run.status == 2) << run.Describe();
        const size_t usage = run.err.find("usage:\n");
        EXPECT_NE(usage, std::string::npos) << run.err;
        // The search starts one past the first heading and looks for a second. The usages of all
        // the commands are joined under one heading here, and each of them bringing its own would
        // show up as a repeat.
        EXPECT_EQ(run.err.find("usage:", usage + 1), std::string::npos) << "usage: twice\n" << run.err;
        // The list of commands comes from the tool's own table, so a command added there is
        // checked here without a change to this test.
        for (const tool::CommandText &command : tool::CommandTexts())
            EXPECT_TRUE(Contains(run.err, command.usage)) << command.name << "\n" << run.err;
        EXPECT_TRUE(Contains(run.err, "\nTry \"quorvane help\".\n")) << run.err;
    }
}

TEST_F(CliTest, SlashQuestionMarkAnswersAsHelp) {
    for (const std::vector<std::string> &help : std::vector<std::vector<std::string>>{
             {"--help"}, {"apply", "--help"}, {"info", "--help"}, {"demo", "--help"}}) {
        std::vector<std::string> asked = help;
        // Only the last word is replaced: "--help" becomes "/?" and "apply --help" becomes "apply
        // /?". The answers of both spellings are then compared in full.
        asked.back() = "/?";
        SCOPED_TRACE(asked[0]);
        const Finished run = Run(asked);
        EXPECT_TRUE(run.exited && run.status == 0) << run.Describe();
        EXPECT_EQ(run.out, Run(help).out);
        EXPECT_EQ(run.err, "");
    }
    // Among other words too, and before a mistake further on, as --help is.
    const Finished run = Run({"apply", "--fg", "fg.obj", "/?", "--frob"});
    // --frob stands after /? and is never complained of, as the status 0 shows.
    EXPECT_TRUE(run.exited && run.status == 0) << run.Describe();
    EXPECT_EQ(run.out, Run({"apply", "--help"}).out);
    // The loop above has run "demo /?"; a demo that had taken the word for something else would
    // have left its file here.
    EXPECT_FALSE(fs::exists(work / "quorvane-demo.obj"));
}

// The help's word for an output whose name says no format, against what the
// tool writes there.
TEST_F(CliTest, TheHelpSaysWhatAnOutputWithoutAnExtensionGets) {
    // Each line break becomes a space, so the sentence is found even where the help wraps it.
    std::string help;
    for (const char c : Run({"help"}).out) help += c == '\n' ? ' ' : c;
    const std::string said =
        "(- for standard output, a device such as /dev/null, or NUL on Windows, a FIFO), the "
        "mesh is written as ";
    const size_t at = help.find(said);
    ASSERT_NE(at, std::string::npos) << help;
    // Takes the one word that follows the sentence, up to the next space: for "written as X
    // unless" it is X. The expected format thus comes from the help itself, and the runs below
    // test that promise instead of a name fixed here.
    const std::string title = help.substr(at + said.size(), help.find(' ', at + said.size()) - at - said.size());
    EXPECT_TRUE(Contains(help.substr(at), title + " unless --format names another; --png - writes PNG.")) << help;
    Write("fg.obj", kForeground);
    Write("bg.obj", kTriangle);
    // /dev/stdout is in the child the same stream as "-", so its mesh arrives in run.out as well.
    // The last row shows that --format overrides the default.
    struct Case {
        std::vector<std::string> output;
        std::string format;  // the title of what lands there
    } cases[] = {
        {{"-o", "-"}, title},
        {{"-o", "/dev/stdout"}, title},
        {{"-o", "-", "--format", "lwo"}, "LWO2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output[1] + (c.output.size() > 2 ? " " + c.output[2] : ""));
        std::vector<std::string> args = {"apply", "--fg", "fg.obj", "--bg", "bg.obj", "-q"};
        args.insert(args.end(), c.output.begin(), c.output.end());
        const Finished run = Run(args);
        ASSERT_TRUE(run.exited && run.status == 0) << run.Describe();
        // The format is told from the bytes written, as there is no file name here to go by.
        EXPECT_EQ(tool::FormatOfContent(run.out).title, c.format);
    }
    // What goes to /dev/null cannot be read back, so the status is all there is to check.
    const Finished discarded = Run({"apply", "--fg", "fg.obj", "--bg", "bg.obj", "-o", "/dev/null"});
    EXPECT_TRUE(discarded.exited && discarded.status == 0) << discarded.Describe();
}

TEST_F(CliTest, TheSummaryCountsInTheRightNumber) {
    // One polygon gives one copy of the triangle, which adds 3 points and 1 polygon; with the two
    // polygons of kForeground these become 6 and 2. Both the singular and the plural of "copy" and
    // "polygon" are seen this way.
    Write("one.obj", "v 0 0 0\nv 0 0 1\nv 1 0 1\nf 1 2 3\n");
    Write("tri.obj", kTriangle);
    Finished run = Apply("one.obj", "tri.obj");
    ASSERT_TRUE(run.exited && run.status == 0) << run.Describe();
    EXPECT_TRUE(Contains(run.err, "quorvane: 1 copy: 3 points and 1 polygon added; ")) << run.err;
    Write("two.obj", kForeground);
    run = Apply("two.obj", "tri.obj");
    EXPECT_TRUE(Contains(run.err, "quorvane: 2 copies: 6 points and 2 polygons added; ")) << run.err;
}

// A one-layer input (OBJ, glTF) is layer 1, as info numbers it: --fg-layer 1
// and --bg-layer 1 take it, another number is refused naming the one there
// is, and a lone one-layer file is told to get a background from --bg.
TEST_F(CliTest, TheOneLayerOfAOneLayerInputIsLayerOne) {
    Write("fg.obj", kForeground);
    Write("tri.obj", kTriangle);
    // The glTF input is made by the tool itself from the OBJ triangle. The rest of the test reads
    // it, so a failure here ends the test.
    ASSERT_EQ(Run({"apply", "--fg", "tri.obj", "--bg", "tri.obj", "-o", "tri.gltf"}).status, 0);
    const Finished shown = Run({"info", "tri.gltf"});
    // First the numbering that info shows is pinned down, as the layer options must agree with it.
    ASSERT_TRUE(Contains(shown.out, "\n  layer 1 \"Layer 1\": ") && !Contains(shown.out, "\n  layer 2"))
        << shown.out;
    for (const char *bg : {"tri.obj", "tri.gltf"}) {
        SCOPED_TRACE(bg);
        const Finished run = Apply("fg.obj", bg, {"--fg-layer", "1", "--bg-layer", "1"});
        EXPECT_TRUE(run.exited && run.status == 0) << run.Describe();
        EXPECT_EQ(run.err.rfind("quorvane: 2 copies: ", 0), 0u) << run.err;
    }
    // The runs above succeeded and left an output, which would make Wrote() true for the refusals
    // below.
    fs::remove(work / "out.obj");
    const struct {
        std::vector<std::string> args;
        const char *said;
    } refused[] = {
        {{"apply", "--fg", "fg.obj", "--fg-layer", "2", "--bg", "tri.obj", "-o", "out.obj"},
         "quorvane: fg.obj has no layer 2: it is read as one layer, layer 1\n"},
        {{"apply", "--fg", "fg.obj", "--bg", "tri.gltf", "--bg-layer", "3", "-o", "out.obj"},
         "quorvane: tri.gltf has no layer 3: it is read as one layer, layer 1\n"},
        {{"apply", "fg.obj", "-o", "out.obj"},
         "quorvane: fg.obj has one layer, which cannot be both the foreground and the background: give the "
         "background with --bg\n"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.said);
        const Finished run = Run(c.args);
        EXPECT_TRUE(run.exited && run.status == 2) << run.Describe();
        // The whole error stream is this one sentence. Unlike the usage errors, a wrong layer
        // number does not bring up the usage text.
        EXPECT_EQ(run.err, c.said);
        EXPECT_FALSE(Wrote());
    }
}

// ---- what the tool adds to the command's refusals ---------------------------

TEST_F(CliTest, EachRefusalIsFollowedByWhatToChange) {
    // The files are built so that each pair meets one refusal and no other: where the refusal is
    // not about UVs, one of the meshes has them.
    Write("fg.obj", kForeground);
    Write("uvless.obj", kUvLess);
    Write("tri.obj", kTriangle);
    // Four points and no face: as a background it holds nothing the command could copy.
    Write("points.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n");
    // The file has bytes but no mesh data. It therefore gets past the message for an empty file,
    // which has a test of its own, and reaches the command's refusal with 0 points and no
    // polygons.
    Write("comments.obj", "# exported by nothing\n\n# at all\n");
    // The slanted triangle forces a real turn, which mixes coordinates. 1.7e308 still fits a
    // double, whose limit is about 1.8e308, but two of them at 0.707 each add up to 2.4e308. The
    // centre named in the hint is the mean of the three corners, 1/3 on each axis.
    Write("tilted.obj", "v 0 0 0\nv 1 0 0\nv 0 1 1\nf 1 2 3\n");
    // Rotated onto the tilted normal, a coordinate of one of these passes the double range.
    Write("huge.obj", "v 0 0 1\nv 1.7e308 1.7e308 1.7e308\nv 1.7e308 1.7e308 -1.7e308\nvt 0 0\nf 1/1 2/1 3/1\n");
    fs::create_directory(work / "folder");
    // `message` is the command's text without its "Quorvane: Error: " and `hint` is the tool's
    // line without its line break. In the last row polygons 0 and 1 are all there is, so 2 and
    // 99-120 are both out of range and nothing stays selected.
    struct Case {
        std::string fg, bg, select, message, hint;
    } cases[] = {
        {"fg.obj", "uvless.obj", "all", "The dimension of a vmap cannot treat less than zero.",
         "quorvane: neither fg.obj nor uvless.obj has a vertex map, and the command needs one in either layer: give "
         "a mesh UVs (in OBJ, vt lines that its faces use, as in \"f 1/1 2/2 3/3\"; in LWO2, a TXUV map)"},
        {"uvless.obj", "uvless.obj", "all", "The dimension of a vmap cannot treat less than zero.",
         "quorvane: uvless.obj has no vertex map, and the command needs one in either layer: give a mesh UVs (in "
         "OBJ, vt lines that its faces use, as in \"f 1/1 2/2 3/3\"; in LWO2, a TXUV map)"},
        {"tri.obj", "points.obj", "all", "Unknown.(Debug Code->012)",
         "quorvane: the background points.obj has 4 points but no polygons; the command copies polygons, so give it "
         "faces"},
        {"comments.obj", "tri.obj", "all", "No polygons are selected on foreground layer.",
         "quorvane: comments.obj has no polygons at all (0 points); the foreground needs faces for the copies to stand "
         "on"},
        {"fg.obj", "tri.obj", "surface:Nope", "No polygons are selected on foreground layer.",
         "quorvane: fg.obj has no polygon of surface \"Nope\"; its surfaces: \"Ground\", \"Wall\""},
        {"tilted.obj", "huge.obj", "all", "Unknown.(DebugCode->005)",
         "quorvane: point 1 of huge.obj, at (1.7e+308, 1.7e+308, 1.7e+308), would land beyond the floating-point "
         "range on polygon 0 of tilted.obj (centre (0.333, 0.333, 0.333)): coordinates too large for the placement; "
         "bring the meshes nearer the origin or scale them down"},
        {"fg.obj", "tri.obj", "poly:2,99-120", "No polygons are selected on foreground layer.",
         "quorvane: --select poly:2,99-120: fg.obj has 2 polygons (0-1); out of range: 2, 99-120"},
    };
    for (const Case &c : cases) {
        const Finished run = Apply(c.fg, c.bg, {"--select", c.select});
        EXPECT_TRUE(run.exited && run.status == 2) << run.Describe();
        // The command's message first and unchanged, the tool's line right after it.
        EXPECT_EQ(run.err, "Quorvane: Error: " + c.message + "\n" + c.hint + "\n");
        // No output file is left by any of these refusals.
        EXPECT_FALSE(Wrote());
    }
    const Finished folder = Apply("folder", "tri.obj");
    EXPECT_TRUE(folder.exited && folder.status == 2) << folder.Describe();
    // A folder is turned away by the tool itself, so its line stands alone, with no message from
    // the command before it.
    EXPECT_EQ(folder.err, "quorvane: folder: is a folder, not a mesh file\n");
}

TEST_F(CliTest, IndexesPastTheEndAreWarnedOfAndRefusedUnderStrict) {
    Write("fg.obj", kForeground);
    Write("tri.obj", kTriangle);
    // Polygon 0 exists and 99 does not. As something is still selected, the run goes on with a
    // warning; a selection with nothing left in range is refused even without --strict.
    Finished run = Apply("fg.obj", "tri.obj", {"--select", "poly:0,99"});
    EXPECT_TRUE(run.exited && run.status == 0) << run.Describe();
    EXPECT_TRUE(Contains(
        run.err, "quorvane: warning: --select poly:0,99: fg.obj has 2 polygons (0-1); these select nothing: 99\n"))
        << run.err;
    EXPECT_TRUE(Contains(run.err, "1 copy:")) << run.err;
    // The first run wrote its output, so it has to go before Wrote() can speak for the second.
    fs::remove(work / "out.obj");
    run = Apply("fg.obj", "tri.obj", {"--select", "poly:0,99", "--strict"});
    EXPECT_TRUE(run.exited && run.status == 2) << run.Describe();
    EXPECT_TRUE(Contains(run.err, "these select nothing: 99 (refused under --strict)")) << run.err;
    EXPECT_FALSE(Wrote());
}

// ---- selected polygons without a copy ----------------------------------------

TEST_F(CliTest, SelectedPolygonsWithoutACopyAreCountedByReason) {
    // All nine polygons are selected here, as no --select is given. Each reason gets a warning of
    // its own, and 6 without area plus 1 too large leave the 2 copies of the summary.
    Write("fg.obj", Degenerate());
    Write("tri.obj", kTriangle);
    const Finished run = Apply("fg.obj", "tri.obj");
    EXPECT_TRUE(run.exited && run.status == 0) << run.Describe();
    // At most five polygons are named and the others counted, hence "and 1 more" for the sixth.
    EXPECT_TRUE(Contains(run.err,
                         "quorvane: warning: 6 of 9 selected polygons get no copy: no area, so no normal "
                         "(polygons 1, 2, 3, 4, 5 and 1 more)\n"))
        << run.err;
    // A single polygon changes the verb to "gets" and the noun in brackets to "polygon".
    EXPECT_TRUE(Contains(run.err,
                         "quorvane: warning: 1 of 9 selected polygons gets no copy: coordinates too large "
                         "for a normal (polygon 7)\n"))
        << run.err;
    EXPECT_TRUE(Contains(run.err, "quorvane: 2 copies:")) << run.err;
    // Only the selected ones count.
    const Finished some = Apply("fg.obj", "tri.obj", {"--select", "poly:0,3"});
    // The selection holds polygons 0 and 3. Only 3 lacks an area, so the count is 1 of 2 and no
    // longer 6 of 9.
    EXPECT_TRUE(
        Contains(some.err, "warning: 1 of 2 selected polygons gets no copy: no area, so no normal (polygon 3)\n"))
        << some.err;
}

TEST_F(CliTest, StrictRefusesPolygonsWithoutACopyAndARunOfNoCopies) {
    Write("fg.obj", Degenerate());
    Write("tri.obj", kTriangle);
    Write("out.obj", "precious\n");
    Finished run = Apply("fg.obj", "tri.obj", {"--strict"});
    EXPECT_TRUE(run.exited && run.status == 2) << run.Describe();
    EXPECT_TRUE(Contains(run.err, "quorvane: 6 of 9 selected polygons get no copy")) << run.err;
    EXPECT_TRUE(Contains(run.err, "quorvane: refused under --strict; nothing written\n")) << run.err;
    // Under --strict the same counts are given as errors, without the word "warning".
    EXPECT_FALSE(Contains(run.err, "warning")) << run.err;
    // Every selected polygon degenerate: no copy at all.
    run = Apply("fg.obj", "tri.obj", {"--select", "poly:1-7"});
    EXPECT_TRUE(run.exited && run.status == 0) << run.Describe();
    // The selection leaves out 0 and 8, the two good ones. Without --strict an empty result is
    // still a success, with this warning on top.
    EXPECT_TRUE(Contains(run.err, "quorvane: warning: no copy was made\n")) << run.err;
    run = Apply("fg.obj", "tri.obj", {"--select", "poly:1-7", "--strict"});
    EXPECT_TRUE(run.exited && run.status == 2) << run.Describe();
    // The same sentence as above, now without "warning:" before it and with status 2.
    EXPECT_TRUE(Contains(run.err, "quorvane: no copy was made\n")) << run.err;
    // The good ones alone pass under --strict.
    run = Apply("fg.obj", "tri.obj", {"--select", "poly:0,8", "--strict"});
    // The seven bad polygons are still in the file; --strict judges only those that are selected.
    EXPECT_TRUE(run.exited && run.status == 0) << run.Describe();
    EXPECT_TRUE(Contains(run.err, "2 copies:")) << run.err;
}

TEST_F(CliTest, QuietSilencesWarningsButNotErrors) {
    Write("fg.obj", Degenerate());
    Write("tri.obj", kTriangle);
    // Polygon 0 gets its copy and index 99 selects nothing, which would otherwise be warned of.
    // The empty error stream below shows that the summary line is silenced too.
    Finished run = Apply("fg.obj", "tri.obj", {"--quiet", "--select", "poly:0,99"});
    EXPECT_TRUE(run.exited && run.status == 0) << run.Describe();
    EXPECT_EQ(run.err, "");
    // The refusal under --strict explains a failing status, so --quiet must let it through.
    run = Apply("fg.obj", "tri.obj", {"-q", "--strict"});
    EXPECT_TRUE(run.exited && run.status == 2) << run.Describe();
    EXPECT_TRUE(Contains(run.err, "refused under --strict")) << run.err;
    Write("uvless.obj", kUvLess);
    run = Apply("fg.obj", "uvless.obj", {"-q"});
    EXPECT_TRUE(Contains(run.err, "Quorvane: Error: The dimension of a vmap")) << run.err;
    // Both voices stay audible in a failure: the command's message and the tool's hint on what to
    // change.
    EXPECT_TRUE(Contains(run.err, "quorvane: neither fg.obj nor uvless.obj has a vertex map")) << run.err;
}

TEST_F(CliTest, RealModelsWithDegenerateFacesAreWarnedOf) {
    const fs::path models = "/usr/share/assimp/models/OBJ";
    // The models come from a system package. Without it the test is skipped, not failed.
    if (!fs::exists(models / "spider.obj")) GTEST_SKIP() << "assimp-testmodels is not installed";
    Write("tri.obj", kTriangle);
    // The counts belong to the model files as that package installs them, and each total is the
    // number of all polygons, since nothing is selected.
    struct Case {
        const char *model, *warning;
    } cases[] = {
        {"spider.obj", "warning: 56 of 1368 selected polygons get no copy: no area, so no normal"},
        {"regr01.obj", "warning: 4 of 2710 selected polygons get no copy: no area, so no normal"},
    };
    for (const Case &c : cases) {
        const Finished run = Apply((models / c.model).string(), "tri.obj");
        EXPECT_TRUE(run.exited && run.status == 0) << run.Describe();
        EXPECT_TRUE(Contains(run.err, c.warning)) << run.err;
    }
}

// ---- info ---------------------------------------------------------------------

TEST_F(CliTest, InfoShowsLayersSurfacesAndVertexMaps) {
    Write("fg.obj", kForeground);
    // Point 2 has the UV (1, 0) in the first face and (0.5, 0.5) in the second. One value is kept
    // with the point and the other with the polygon, which makes "4 point values, 1 per-polygon
    // value" below. The last face has no UVs and adds none, but it still stands under usemtl Moss,
    // so that surface has 2 polygons.
    Write("seam.obj",
          "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvt 1 1\nvt 0.5 0.5\n"
          "usemtl Rock\nf 1/1 2/2 3/3\nusemtl Moss\nf 2/5 4/4 3/3\nf 1 2 3\n");
    const Finished run = Run({"info", "fg.obj", "seam.obj"});
    EXPECT_TRUE(run.exited && run.status == 0) << run.Describe();
    // The whole text is compared, so any new or changed line of info must be entered here too.
    EXPECT_EQ(run.out,
              "fg.obj: OBJ, 110 bytes, 1 layer\n"
              "  layer 1: 8 points, 2 polygons (2 FACE)\n"
              "    bounding box (0, 0, 0) to (6, 1, 2)\n"
              "    surface \"Ground\": 1 polygon\n"
              "    surface \"Wall\": 1 polygon\n"
              "    no vertex map\n"
              "seam.obj: OBJ, 131 bytes, 1 layer\n"
              "  layer 1: 4 points, 3 polygons (3 FACE)\n"
              "    bounding box (0, 0, 0) to (1, 1, 0)\n"
              "    surface \"Rock\": 1 polygon\n"
              "    surface \"Moss\": 2 polygons\n"
              "    vertex map TXUV \"UV\", dimension 2: 4 point values, 1 per-polygon value\n");
}

// Every file that can be read is shown; each one that cannot is said at once
// and all of them are named at the end, with a failing status.
TEST_F(CliTest, InfoShowsEveryFileItCanAndNamesTheOthersAtTheEnd) {
    Write("fg.obj", kForeground);
    Write("tri.obj", kTriangle);
    Write("empty.obj", "");
    // The two unreadable files stand between two good ones, which shows that a failure does not
    // stop the files after it.
    const Finished run = Run({"info", "fg.obj", "nowhere.obj", "empty.obj", "tri.obj"});
    // The status fails although two files were shown, so a script notices that something is
    // missing.
    EXPECT_TRUE(run.exited && run.status == 2) << run.Describe();
    EXPECT_EQ(run.out.rfind("fg.obj: OBJ, 110 bytes, 1 layer\n", 0), 0u) << run.out;
    EXPECT_TRUE(Contains(run.out, "\ntri.obj: OBJ, ")) << run.out;
    EXPECT_FALSE(Contains(run.out, "empty.obj")) << run.out;
    // The two complaints come in the order of the arguments, and the closing line names both files
    // again, because a long listing may have come in between.
    EXPECT_EQ(run.err,
              "quorvane: nowhere.obj: cannot be opened: No such file or directory\n"
              "quorvane: empty.obj is empty (0 bytes), not a mesh\n"
              "quorvane: 2 files of 4 could not be read: nowhere.obj, empty.obj\n");
    const Finished json = Run({"info", "--json", "nowhere.obj", "tri.obj"});
    EXPECT_TRUE(json.exited && json.status == 2) << json.Describe();
    // The array holds only the files that could be read. The one that failed is reported on the
    // error stream, and the JSON starts as if it had not been asked for.
    EXPECT_EQ(json.out.rfind("{\"files\":[{\"file\":\"tri.obj\"", 0), 0u) << json.out;
    EXPECT_TRUE(Contains(json.err, "quorvane: 1 file of 2 could not be read: nowhere.obj\n")) << json.err;
}

// An empty input, or a picture, archive or document given by mistake, is
// named for what it is, by info and by apply alike, and nothing is written.
TEST_F(CliTest, AnEmptyFileOrAKnownNonMeshIsNamedAsSuch) {
    Write("tri.obj", kTriangle);
    // The bytes decide and not the name, as photo.obj and manual.lwo show. The PNG and ZIP rows
    // give their lengths, 16 and 8, because they hold zero bytes at which a plain literal would
    // end. The JPEG row gives none, so its file is the four bytes before the first zero.
    const struct {
        const char *name;
        std::string bytes;
        const char *said;
    } cases[] = {
        {"empty.obj", "", "empty.obj is empty (0 bytes), not a mesh"},
        {"out.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "out.png is a PNG image, not a mesh"},
        {"photo.obj", "\xff\xd8\xff\xe0\0\x10JFIF", "photo.obj is a JPEG image, not a mesh"},
        {"meshes.zip", std::string("PK\x03\x04\x14\0\0\0", 8), "meshes.zip is a ZIP archive, not a mesh"},
        {"manual.lwo", "%PDF-1.7\n%\xe2\xe3\n", "manual.lwo is a PDF document, not a mesh"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.name, c.bytes);
        const Finished info = Run({"info", c.name});
        EXPECT_TRUE(info.exited && info.status == 2) << info.Describe();
        // Only the beginning is compared for info, which may add its closing line about files it
        // could not read. The error of apply, below, is this line and nothing more.
        EXPECT_EQ(info.err.rfind("quorvane: " + std::string(c.said) + "\n", 0), 0u) << info.err;
        // Each file is tried once as the foreground and once as the background, as the check must
        // hold for both inputs.
        for (const auto &[fg, bg] : {std::pair{c.name, "tri.obj"}, std::pair{"tri.obj", c.name}}) {
            const Finished apply = Apply(fg, bg);
            EXPECT_TRUE(apply.exited && apply.status == 2) << apply.Describe();
            EXPECT_EQ(apply.err, "quorvane: " + std::string(c.said) + "\n") << apply.err;
            EXPECT_FALSE(Wrote());
        }
    }
}

TEST_F(CliTest, InfoOfAnLwoObjectNamesEachLayerAndItsParent) {
    const fs::path object = "/usr/share/assimp/models/LWO/LWO2/hierarchy.lwo";
    if (!fs::exists(object)) GTEST_SKIP() << "assimp-testmodels is not installed";
    const Finished run = Run({"info", object.string()});
    EXPECT_TRUE(run.exited && run.status == 0) << run.Describe();
    // A KB is 1000 bytes here: the JSON below gives 13390 bytes, which makes 13.4, where 1024
    // would give 13.1.
    EXPECT_TRUE(Contains(run.out, ": LWO2, 13.4 KB, 4 layers\n")) << run.out;
    // The parent is named by its layer number, so "parent 4" is the RootOfHierarchy checked next.
    EXPECT_TRUE(Contains(run.out,
                         "  layer 3 \"ChildOfRoot0\" (parent 4): 8 points, 6 polygons (6 FACE)\n"
                         "    bounding box (-1.7, 0, -1.2) to (1.7, 2.5, 1.15)\n"))
        << run.out;
    EXPECT_TRUE(Contains(run.out, "  layer 4 \"RootOfHierarchy\": 266 points, 288 polygons (288 FACE)\n")) << run.out;
    EXPECT_TRUE(
        Contains(run.out, "    vertex map WGHT \"Weight0\", dimension 1: 266 point values, 0 per-polygon values\n"))
        << run.out;
    const Finished json = Run({"info", "--json", object.string()});
    EXPECT_TRUE(Contains(json.out,
                         "{\"number\":2,\"name\":\"GrandChildOfRoot0\",\"parent\":3,\"points\":8,"
                         "\"polygons\":6,\"boundingBox\":{\"min\":[-1.45,0,-1.6],\"max\":[1.8,2.55,0.8]},"
                         "\"polygonsByType\":{\"FACE\":6}"))
        << json.out;
    // A layer without a parent says so with null in JSON, while the text leaves the brackets out.
    EXPECT_TRUE(Contains(json.out, "{\"number\":4,\"name\":\"RootOfHierarchy\",\"parent\":null,")) << json.out;
    EXPECT_TRUE(Contains(json.out, "\"format\":\"lwo2\",\"bytes\":13390,")) << "LWO2 as the text names it";
}

TEST_F(CliTest, InfoNamesTheMaterialLibrariesAndShowsSizesAtAGlance) {
    fs::create_directory(work / "models");
    // One mtllib line may name several files, and there may be several such lines. The three names
    // stand for the three outcomes: found, missing and not looked for.
    std::string mesh = "mtllib here.mtl lost.mtl\nmtllib ../up.mtl\n";
    for (int k = 0; k < 200; ++k) mesh += "v " + std::to_string(k) + " 0 0\n";
    mesh += "f 1 2 3\n";
    // The text ahead of the points is 42 bytes, the 200 point lines make 1890 and the face 8. The
    // size is asserted because the "1.9 KB" below depends on it.
    ASSERT_EQ(mesh.size(), 1940u);
    Write("models/m.obj", mesh);
    Write("models/here.mtl", "newmtl Default\n");
    // This file does exist, one folder above the OBJ, so "not looked for" is shown to come from
    // its place and not from its absence.
    Write("up.mtl", "newmtl Default\n");
    const Finished run = Run({"info", "models/m.obj"});
    EXPECT_TRUE(run.exited && run.status == 0) << run.Describe();
    // Each library from the OBJ's own folder, whatever the current one; none above it.
    EXPECT_EQ(
        run.out.substr(0, run.out.find("  layer")),
        "models/m.obj: OBJ, 1.9 KB, 1 layer\n  mtllib here.mtl\n  mtllib lost.mtl (missing)\n  mtllib ../up.mtl (not "
        "looked for: outside the OBJ file's folder)\n");
    EXPECT_TRUE(Contains(run.out, "    bounding box (0, 0, 0) to (199, 0, 0)\n")) << run.out;
    const Finished json = Run({"info", "--json", "models/m.obj"});
    // `found` has three values: true, false, and null for a library that was not looked for, in
    // which case the reason goes with it. The size is the exact number of bytes, not the rounded
    // one of the text.
    EXPECT_TRUE(
        Contains(json.out, "\"bytes\":" + std::to_string(mesh.size()) +
                               ",\"mtllibs\":[{\"name\":\"here.mtl\",\"found\":true},{\"name\":\"lost.mtl\","
                               "\"found\":false},{\"name\":\"../up.mtl\",\"found\":null,\"notLookedFor\":\"outside the "
                               "OBJ file's folder\"}]"))
        << json.out;
}

TEST_F(CliTest, InfoAsJsonEscapesNames) {
    // The surface name has quotes, an accent and a backslash followed by "now", which is not a
    // line break. JSON must escape the quotes and double the backslash, while the accent stays as
    // its two bytes. Every corner uses the same vt, so no point has two values and
    // perPolygonValues is 0.
    Write("odd.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nusemtl caf\xc3\xa9 \"hi\"\\now\ng a\"b\nf 1/1 2/1 3/1\n");
    const Finished run = Run({"info", "--json", "odd.obj"});
    EXPECT_TRUE(run.exited && run.status == 0) << run.Describe();
    EXPECT_EQ(
        run.out,
        "{\"files\":[{\"file\":\"odd.obj\",\"format\":\"obj\",\"bytes\":73,\"mtllibs\":[],\"layers\":[{\"number\":1,"
        "\"name\":\"\",\"parent\":null,\"points\":3,\"polygons\":1,"
        "\"boundingBox\":{\"min\":[0,0,0],\"max\":[1,1,0]},\"polygonsByType\":{\"FACE\":1},"
        "\"surfaces\":[{\"name\":\"caf\xc3\xa9 \\\"hi\\\"\\\\now\",\"polygons\":1}],"
        "\"groups\":[{\"name\":\"a\\\"b\",\"polygons\":1}],"
        "\"vertexMaps\":[{\"type\":\"TXUV\",\"name\":\"UV\",\"dimension\":2,\"pointValues\":3,"
        "\"perPolygonValues\":0}]}]}]}\n");
}

TEST_F(CliTest, NamesReachTheTerminalWithTheirControlCharactersShown) {
    // ESC sequences that would recolour the screen and retitle the window, an
    // 8-bit CSI byte, a C1 control in UTF-8; a backslash and an accent stay.
    const std::string surface =
        "Red\x1b[31mX\x9b"
        "2J\xc2\x9b\x1b]0;owned\x07"
        "caf\xc3\xa9\\";
    const std::string shown = "Red\\e[31mX\\x9b2J\\u009b\\e]0;owned\\x07caf\xc3\xa9\\";
    Write("fg.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nusemtl " + surface + "\nf 1/1 2/1 3/1\n");
    Write("bg.obj", kTriangle);
    const Finished info = Run({"info", "fg.obj"});
    EXPECT_TRUE(info.exited && info.status == 0) << info.Describe();
    EXPECT_TRUE(Contains(info.out, "    surface \"" + shown + "\": 1 polygon\n")) << info.out;
    // The name on the command line is echoed as well, so it must be made visible just like one
    // read from a file.
    const Finished hint = Apply("fg.obj", "bg.obj", {"--select", "surface:\x1b[5mNone"});
    EXPECT_TRUE(Contains(hint.err, "has no polygon of surface \"\\e[5mNone\"; its surfaces: \"" + shown + "\"\n"))
        << hint.err;
    // The accent that stays is C3 A9 and so contains none of the three bytes looked for; any hit
    // is a control character that got through.
    for (const std::string &text : {info.out, info.err, hint.err})
        EXPECT_EQ(text.find_first_of("\x1b\x07\x9b"), std::string::npos) << text;
    const Finished json = Run({"info", "--json", "fg.obj"});
    EXPECT_TRUE(Contains(json.out, "\"name\":\"Red\\u001b[31mX")) << "JSON keeps its own escapes: " << json.out;
}

TEST(TerminalText, ShowsEveryControlCharacterAndKeepsUtf8) {
    struct Case {
        std::string text, shown;
    } cases[] = {
        {"plain \\ text", "plain \\ text"},
        {"\x1b[31m", "\\e[31m"},
        {"line\nforged\r\t", "line\\nforged\\r\\t"},
        {std::string("nul\0", 4) + "\x7f", "nul\\x00\\x7f"},
        {"\xc2\x85\xc2\xa0", "\\u0085\xc2\xa0"},  // NEL is a control, a no-break space is not
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82"},
        {"\xff\xc3", "\\xff\\xc3"},                             // no UTF-8, cut short
        {"\xc0\xaf\xed\xa0\x80", "\\xc0\\xaf\\xed\\xa0\\x80"},  // overlong, a surrogate
    };
    for (const Case &c : cases) EXPECT_EQ(tool::Visible(c.text), c.shown);
}

TEST(JsonString, EscapesWhatJsonMustAndKeepsValidUtf8) {
    struct Case {
        std::string text, json;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\x01\n\t\x1f\x7f", "\"\\u0001\\n\\t\\u001f\\u007f\""},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82\""},
        {"\xff", "\"\\ufffd\""},                        // never a UTF-8 byte
        {"\xc3", "\"\\ufffd\""},                        // cut short
        {"\xc0\xaf", "\"\\ufffd\\ufffd\""},             // overlong
        {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},  // a surrogate
    };
    for (const Case &c : cases) EXPECT_EQ(tool::JsonString(c.text), c.json);
}

// ---- progress -----------------------------------------------------------------

// The widest stretch of the terminal's text between two line starts (\r or \n),
// escape sequences left out.
size_t WidestLine(const std::string &text) {
    size_t widest = 0, width = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        // An escape sequence is skipped up to and including its first letter, on which the inner
        // loop stops and the outer one steps past. "\r\033[Kab" thus has width 2. Widths are
        // counted in bytes, which can only overstate a character of several bytes.
        const char c = text[at];
        if (c == '\r' || c == '\n') width = 0;
        else if (c == '\033') {
            while (at < text.size() && !std::isalpha(static_cast<unsigned char>(text[at]))) ++at;
        } else widest = std::max(widest, ++width);
    }
    return widest;
}

// A run whose background comes through standard input, a FIFO that this
// test keeps open until the terminal shows the reading phase: that phase
// lasts as long as the test wants, however fast the rest of the run is.
Finished RunHeldAtReading(const fs::path &work, const fs::path &streams, const std::string &background,
                          ToolProcess::Setup setup) {
    // Fails if the FIFO is still there from an earlier call, which is why it is removed at the
    // end: one test calls this several times in the same folder.
    EXPECT_EQ(mkfifo((work / "bg.fifo").c_str(), 0600), 0);
    setup.terminal = true;
    setup.input = (work / "bg.fifo").string();
    // The writer's end is open before the tool starts: the tool opens its
    // input without waiting for a writer, and a read with none would be the
    // end of an empty input. (O_RDWR opens a FIFO at once.)
    const int fifo = open((work / "bg.fifo").c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(fifo, 0);
    ToolProcess tool(work, streams, {"apply", "--fg", "fg.obj", "--bg", "-", "-o", "out.obj"}, setup);
    // Half of the mesh is enough to start the reading phase and too little to end it. The write
    // must not wait for a reader, so the half has to fit into the FIFO's buffer.
    const size_t half = background.size() / 2;
    EXPECT_EQ(write(fifo, background.data(), half), ssize_t(half));
    while (tool.Running() && tool.TerminalText().find("reading") == std::string::npos) usleep(10000);
    // The loop above also ends when the tool does, so a run that fails early does not leave the
    // test waiting for a word that will not come.
    EXPECT_EQ(write(fifo, background.data() + half, background.size() - half), ssize_t(background.size() - half));
    // Closing the last writing end is what gives the tool its end of input; without it the Wait
    // below would not return. O_CLOEXEC matters for the same reason: a copy of this end inherited
    // by the child would keep the FIFO open.
    close(fifo);
    const Finished run = tool.Wait();
    fs::remove(work / "bg.fifo");
    return run;
}

TEST_F(CliTest, ProgressIsOneLineThatFitsTheTerminal) {
    // A grid of 25 by 25 quads gives the 625 copies that the summary is recognised by.
    Write("fg.obj", tooltest::QuadGrid(25, 1.0));
    const std::string background = tooltest::QuadGrid(10, 0.01);
    // One width is too narrow for a long text and one is ample, so both a shortened line and a
    // full one are tried.
    for (unsigned short columns : {30, 120}) {
        SCOPED_TRACE(columns);
        ToolProcess::Setup setup;
        setup.columns = columns;
        const Finished run = RunHeldAtReading(work, streams, background, setup);
        ASSERT_TRUE(run.exited && run.status == 0) << run.Describe();
        const size_t summary = run.err.find("quorvane: 625 copies");
        // Without a summary, substr would take the whole text as progress and the checks below
        // would say nothing of use.
        ASSERT_NE(summary, std::string::npos) << run.err;
        const std::string progress = run.err.substr(0, summary);
        EXPECT_NE(progress.find("reading"), std::string::npos) << progress;
        EXPECT_EQ(progress.find('\n'), std::string::npos) << "redrawn in place: " << progress;
        // The line must be shorter than the terminal, not just as wide: writing into the last
        // column can move the cursor to the next line, and a carriage return would then no longer
        // lead back to the start of the text.
        EXPECT_LT(WidestLine(progress), size_t(columns)) << progress;
    }
    // Without a width from the system, $COLUMNS.
    setenv("COLUMNS", "24", 1);
    // The empty setup gives the terminal no width, which leaves the 24 columns of the variable
    // that the child inherits from this process.
    const Finished run = RunHeldAtReading(work, streams, background, {});
    // Reset before the first ASSERT, which could leave the test early and hand the variable on to
    // later runs.
    unsetenv("COLUMNS");
    ASSERT_TRUE(run.exited && run.status == 0) << run.Describe();
    const std::string progress = run.err.substr(0, run.err.find("quorvane: 625 copies"));
    EXPECT_NE(progress.find("reading"), std::string::npos) << progress;
    EXPECT_LT(WidestLine(progress), 24u) << progress;
}

// The command's own phase: its monitor's bar and percentage, drawn once the
// phase has lasted half a second (here as long as the test waits), within
// the width the terminal, or else $COLUMNS, gives.
TEST_F(CliTest, TheCommandsBarIsOneLineWithinTheWidth) {
    for (const char *columns : {"24", "30", "120"}) {
        SCOPED_TRACE(columns);
        setenv("COLUMNS", columns, 1);
        // Asked for instead of taken from `columns`, because a terminal around the test itself
        // goes before the variable. The line is measured against whatever width the progress line
        // sees.
        const size_t width = size_t(tool::TerminalWidth());
        const fs::path shownPath = work / "shown.txt";
        // A plain file stands in for the terminal, so that what was drawn can be read back below.
        std::FILE *shown = std::fopen(shownPath.c_str(), "w");
        ASSERT_NE(shown, nullptr);
        {
            // Lives in a block of its own, so that it is destroyed while the file is still open
            // and anything it writes at the end is kept.
            tool::ProgressLine progress(shown, true);
            sim::MonitorRecord monitor;
            monitor.title = "Quorvane";
            monitor.caption = "Task...";
            monitor.initialised = true;
            monitor.total = 1000;
            progress.ShowMonitor(monitor);
            // The first call starts the phase and 600 ms takes it past the half second, so the
            // next call draws.
            usleep(600000);
            // 420 of 1000 steps are the 42% looked for below.
            monitor.steps = 420;
            progress.ShowMonitor(monitor);
            monitor.done = true;
            progress.ShowMonitor(monitor);
        }
        // Closing writes out what is still buffered, and only then is the file opened for reading.
        std::fclose(shown);
        unsetenv("COLUMNS");
        std::ifstream file(shownPath);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(" 42%"), std::string::npos) << text;
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
        // Strictly less again, so that the last column stays free.
        EXPECT_LT(WidestLine(text), width) << text;
    }
}

TEST_F(CliTest, OffATerminalOnlyTheSummaryShows) {
    Write("fg.obj", tooltest::QuadGrid(25, 1.0));
    Write("bg.obj", tooltest::QuadGrid(10, 0.01));
    // --png gives the run a second output and so more to do, and still no more to say.
    const Finished run = Apply("fg.obj", "bg.obj", {"--png", "out.png"});
    ASSERT_TRUE(run.exited && run.status == 0) << run.Describe();
    EXPECT_EQ(run.err.rfind("quorvane: 625 copies: ", 0), 0u) << run.err;
    // The progress line is redrawn with carriage returns, so none at all means that it was never
    // drawn. One line break shows that the summary is the only line.
    EXPECT_EQ(run.err.find('\r'), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

// What OBJ cannot hold is warned of, once per kind, naming the output; --quiet silences it.
TEST_F(CliTest, TheObjWritersWarningsNameTheOutput) {
    const fs::path object = "/usr/share/assimp/models/LWO/LWO2/hierarchy.lwo";
    if (!fs::exists(object)) GTEST_SKIP() << "assimp-testmodels is not installed";
    Write("tri.obj", kTriangle);
    // Layer 4 is the one with weight maps, which OBJ has no place for. The run still succeeds: the
    // maps are left out and the mesh is written.
    Finished run = Run({"apply", "--fg", object.string(), "--fg-layer", "4", "--bg", "tri.obj", "-o", "out.obj"});
    ASSERT_TRUE(run.exited && run.status == 0) << run.Describe();
    // Both maps fall under one warning that gives their number, 2, and then their types and names,
    // so a mesh with many maps does not bring a line for each.
    EXPECT_TRUE(Contains(
        run.err,
        "quorvane: warning: out.obj: vertex maps other than UVs, one normal map and one colour per point, left out "
        "(OBJ holds none): 2 "
        "(WGHT \"Weight=\", WGHT \"Weight0\")\n"))
        << run.err;
    run = Run({"apply", "--fg", object.string(), "--fg-layer", "4", "--bg", "tri.obj", "-o", "out.obj", "--quiet"});
    EXPECT_FALSE(Contains(run.err, "warning")) << run.err;
}

}  // namespace
