// The cost known before the run: --dry-run, the prediction against what
// the run makes, the refusal of a run the system cannot give room to (on
// figures the test gives instead of the system's), and --no-cost-check.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "cli/cli.h"
#include "cli/cost_prediction.h"
#include "tests/cli/in_process_tool.h"
#include "tests/cli/tool_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/threads_setting.h"

namespace fs = std::filesystem;

namespace {

// Runs the tool in the test's own process, so that a test can hand it hooks with made-up system
// figures. Each test has its own folder holding just the two inputs, which lets a test compare the
// folder's whole contents.
struct CostTest : ::testing::Test, tooltest::TempFolder {
    CostTest() : TempFolder("cost") {}
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test works on an empty
        // path.
        ASSERT_FALSE(path.empty()) << "mkdtemp failed";
        // The counts of these two grids are the source of the figures in the tests below; a change
        // of size here changes them all.
        Write("fg.obj", tooltest::QuadGrid(20, 1.0));  // 441 points, 400 quads
        Write("bg.obj", tooltest::QuadGrid(3, 0.05));  // 16 points, 9 quads
    }
    // The inputs are fixed and the caller adds the output and options. Without hooks the run uses
    // the system's own figures.
    tooltest::ToolRun Apply(std::vector<std::string> more, const tool::RunHooks &hooks = {}) {
        std::vector<std::string> args = {"apply", "--fg", Path("fg.obj"), "--bg", Path("bg.obj")};
        args.insert(args.end(), more.begin(), more.end());
        return tooltest::RunInProcess(args, hooks);
    }
    // A set makes the comparison independent of the order in which the folder is listed. A
    // leftover temporary would show up here as well as an output.
    std::set<std::string> Entries() const {
        std::set<std::string> names;
        for (const auto &entry : fs::directory_iterator(path)) names.insert(entry.path().filename().string());
        return names;
    }
};

TEST_F(CostTest, ADryRunPrintsThePredictionAndWritesNothing) {
    // Both an object and an image are asked for, so the check of the folder covers the two kinds
    // of output.
    const tooltest::ToolRun run = Apply({"-o", Path("out.obj"), "--png", Path("out.png"), "--dry-run"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Entries(), (std::set<std::string>{"fg.obj", "bg.obj"})) << "nothing written, no temporary";
    // The prediction goes to the error stream; standard output stays empty when --json is not
    // given.
    EXPECT_EQ(run.out, "");
    // 400 copies of 16 points and 9 polygons on the foreground's 441 and 400.
    EXPECT_NE(run.err.find("quorvane: predicted: 400 copies: a result of 6841 points and 4000 polygons\n"),
              std::string::npos)
        << run.err;
    // Sizes are matched by their form, not their value, so a better estimate does not break the
    // test. Their accuracy is tested at the end of the file.
    EXPECT_TRUE(std::regex_search(run.err, std::regex("quorvane: predicted: .*out\\.obj: about [0-9.]+ [KMG]?B "
                                                      "\\(OBJ [^,]+, LWO2 [^,]+, glTF [^,]+, GLB [^)]+\\)\n")))
        << run.err;
    EXPECT_TRUE(std::regex_search(run.err, std::regex("quorvane: predicted: memory: about [0-9.]+ [KMG]?B resident "
                                                      "at the peak, [0-9.]+ [KMG]?B of address space\n")))
        << run.err;
    // The command's own report holds these words, so their absence shows that the run stopped at
    // the prediction.
    EXPECT_EQ(run.err.find("added in"), std::string::npos) << "the command did not run";
}

TEST_F(CostTest, VerboseShowsThePredictionBesideTheRun) {
    const tooltest::ToolRun run = Apply({"-o", Path("out.obj"), "--verbose"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The same sentence as in a dry run, but marked as a note because the run goes on.
    EXPECT_NE(run.err.find("quorvane: note: predicted: 400 copies: a result of 6841 points and 4000 polygons\n"),
              std::string::npos)
        << run.err;
    // The report counts what was added and the prediction the whole result: 6841 - 441 = 6400
    // points and 4000 - 400 = 3600 polygons.
    EXPECT_NE(run.err.find("400 copies: 6400 points and 3600 polygons added"), std::string::npos) << run.err;
}

// A figure of `key` in the prediction of a run's --json.
uint64_t PredictedFigure(const std::string &json, const std::string &key) {
    std::smatch found;
    // The quotes around the key keep a longer name that ends in it from matching. The .* is
    // greedy, so if the key occurs more than once on the line after "predicted", the last one
    // counts. A missing figure gives 0, which callers must rule out.
    if (!std::regex_search(json, found, std::regex("\"predicted\":\\{.*\"" + key + "\":([0-9]+)"))) return 0;
    return std::stoull(found[1]);
}

// A memory figure between one run's predicted peak and the slices': the
// command runs once, said under --verbose, and the result is the bytes
// every run writes. With room for the slices it runs in them.
TEST_F(CostTest, TooLittleMemoryForTheSlicesRunsTheCommandOnceAndWritesTheSameBytes) {
    Write("fg.obj", tooltest::QuadGrid(100, 1.0));  // 10,000 quads
    // Copies of few polygons: the slices' threads and hosts weigh more than
    // the copies' polygons they leave unstored.
    Write("bg.obj", tooltest::QuadGrid(2, 0.05));
    // Set before the first run, because both the predicted figure for the slices and the words "in
    // 4 slices" in the note depend on the thread count.
    const tooltest::ThreadsSetting threads("4");
    // The limits below are derived from the tool's own prediction instead of fixed numbers, so the
    // test still holds when the estimate changes.
    const tooltest::ToolRun dry = Apply({"-o", Path("out.obj"), "--dry-run", "--json"});
    const uint64_t once = PredictedFigure(dry.out, "residentBytes"), sliced = PredictedFigure(dry.out, "slicedResidentBytes");
    ASSERT_GT(once, 0u) << dry.out;
    // Without this gap no limit could admit the single run and rule out the slices, and the next
    // run would prove nothing.
    ASSERT_GT(sliced, once) << dry.out;
    const auto withMemory = [](uint64_t bytes) {
        tool::RunHooks hooks;
        // The bytes are captured by value because the hook outlives this call. The last field,
        // left empty, sets no limit on address space.
        hooks.memory = [bytes] { return tool::MemoryFigures{bytes, "test memory", std::nullopt}; };
        return hooks;
    };
    const std::string note = "quorvane: note: the command runs once, not in 4 slices: they are predicted to take about ";
    // The midpoint is enough for one run and too little for the slices: with 100 and 160 it would
    // be 130.
    const tooltest::ToolRun tight = Apply({"-o", Path("tight.obj"), "--verbose"}, withMemory((once + sliced) / 2));
    EXPECT_EQ(tight.status, 0) << tight.err;
    EXPECT_NE(tight.err.find(note), std::string::npos) << tight.err;
    EXPECT_NE(tight.err.find("of memory at their peak, and the system can give "), std::string::npos) << tight.err;
    // Twice the need of the slices leaves ample room, so the note must be absent.
    const tooltest::ToolRun roomy = Apply({"-o", Path("roomy.obj"), "--verbose"}, withMemory(2 * sliced));
    EXPECT_EQ(roomy.status, 0) << roomy.err;
    EXPECT_EQ(roomy.err.find(note), std::string::npos) << roomy.err;
    const std::string tightBytes = Read("tight.obj");
    // Guards the comparison below, which two empty files would pass.
    EXPECT_FALSE(tightBytes.empty());
    EXPECT_EQ(tightBytes, Read("roomy.obj"));
}

// Fake figures, each too small for the job by far, one at a time: the run
// is refused before the command, naming the figure, and runs with the override.
TEST_F(CostTest, ARunThatCannotFitIsRefusedWithItsFiguresUnlessTold) {
    // Each case fills in one figure and leaves the others empty, which means no known limit, so
    // the refusal can only come from the figure under test.
    struct Case {
        const char *what;
        tool::MemoryFigures memory;
        std::optional<uint64_t> freeSpace;
        const char *named;  // in the refusal
    };
    // The expected texts also fix the units: 1000 bytes are printed as 1.0 KB, in steps of 1000
    // and not 1024.
    const Case cases[] = {
        {"memory",
         {1000, "test memory", std::nullopt},
         std::nullopt,
         "of memory at its peak, and the system can give 1.0 KB (test memory); --select a part of the foreground or "
         "take a smaller background, or free memory; --no-cost-check runs it all the same; nothing written"},
        {"address space",
         {std::nullopt, "", 2000},
         std::nullopt,
         "of address space, and the process may take 2.0 KB (ulimit -v); --select a part of the foreground or take "
         "a smaller background, or raise the limit; --no-cost-check runs it all the same; nothing written"},
        {"free space",
         {std::nullopt, "", std::nullopt},
         3000,
         ", and its folder has 3.0 KB free; --select a part of the foreground or take a smaller background, write "
         "GLB (about "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        tool::RunHooks hooks;
        // The hooks hold references to the current case, which is sound because they are rebuilt
        // in each pass and used only within it.
        hooks.memory = [&c] { return c.memory; };
        hooks.freeSpace = [&c](const std::string &) { return c.freeSpace; };
        const tooltest::ToolRun refused = Apply({"-o", Path("out.obj")}, hooks);
        EXPECT_EQ(refused.status, 2) << refused.err;
        // rfind with position 0 looks only at the start of the text, so this is a prefix test: the
        // refusal must be the first thing said.
        EXPECT_TRUE(refused.err.rfind("quorvane: 400 copies make 6841 points: ", 0) == 0) << refused.err;
        EXPECT_NE(refused.err.find(c.named), std::string::npos) << refused.err;
        EXPECT_EQ(refused.err.find("added in"), std::string::npos) << "refused before the command";
        EXPECT_EQ(Entries(), (std::set<std::string>{"fg.obj", "bg.obj"}));
        // The hooks are the same as in the refused run, so the option alone makes the difference.
        const tooltest::ToolRun anyway = Apply({"-o", Path("out.obj"), "--no-cost-check"}, hooks);
        EXPECT_EQ(anyway.status, 0) << anyway.err;
        EXPECT_TRUE(fs::exists(path / "out.obj"));
        // The next case expects only the two inputs in the folder, so this output has to go first.
        fs::remove(path / "out.obj");
    }
}

TEST_F(CostTest, ARunThatFitsItsFiguresRunsAndADeviceHasNoFreeSpace) {
    tool::RunHooks hooks;
    // The 1 is widened before the shift, since shifting a 32-bit int by 40 is undefined. Memory
    // and address space are ample here, which leaves free space to decide.
    hooks.memory = [] { return tool::MemoryFigures{uint64_t(1) << 40, "test memory", uint64_t(1) << 40}; };
    hooks.freeSpace = [](const std::string &) { return std::optional<uint64_t>(1000); };
    EXPECT_EQ(Apply({"-o", Path("out.obj")}, hooks).status, 2) << "too little room beside the file";
    // The hook still reports 1000 bytes, the figure that refused the file just above, yet the
    // device is accepted.
    const tooltest::ToolRun device = Apply({"-o", "/dev/null", "--quiet"}, hooks);
    EXPECT_EQ(device.status, 0) << device.err;
    // Only the free space changes from the refused run, and the same output is now accepted.
    hooks.freeSpace = [](const std::string &) { return std::optional<uint64_t>(uint64_t(1) << 40); };
    EXPECT_EQ(Apply({"-o", Path("out.obj")}, hooks).status, 0);
}

// The prediction against the run's own counts and bytes, for each format:
// points and polygons exact, bytes within the prediction's 25 %.
TEST_F(CostTest, ThePredictionIsNearWhatTheRunMakesInEveryFormat) {
    struct Case {
        const char *extension, *instances;
    } cases[] = {{".obj", "realized"}, {".lwo", "realized"}, {".gltf", "realized"}, {".glb", "realized"},
                 {".gltf", "nodes"},   {".glb", "nodes"},     {".gltf", "gpu"},      {".glb", "gpu"}};
    for (const auto &[extension, instances] : cases) {
        SCOPED_TRACE(std::string(extension) + ", --instances " + instances);
        const std::string out = Path(std::string("out") + extension);
        std::vector<std::string> form;
        // Realized copies are what a run makes without the option, so for them none is passed and
        // the default is tested.
        if (std::string(instances) != "realized") form = {"--instances", instances};
        std::vector<std::string> dryArgs = {"-o", out, "--dry-run", "--json", "--quiet"};
        std::vector<std::string> runArgs = {"-o", out, "--quiet"};
        dryArgs.insert(dryArgs.end(), form.begin(), form.end());
        runArgs.insert(runArgs.end(), form.begin(), form.end());
        const tooltest::ToolRun dry = Apply(dryArgs);
        ASSERT_EQ(dry.status, 0) << dry.err;
        // A std::smatch points into the string it searched. It stays valid after the lambda
        // returns because dry.out lives to the end of the pass; a temporary string here would
        // leave it dangling.
        const std::smatch predicted = [&] {
            std::smatch m;
            std::regex_search(dry.out, m,
                              std::regex("\"predicted\":\\{\"copies\":(\\d+),\"points\":(\\d+),"
                                         "\"polygons\":(\\d+),.*\"outputBytes\":(\\d+)"));
            return m;
        }();
        // The whole match and four groups make 5. A failed search leaves the match empty, so this
        // must come before the groups are read.
        ASSERT_EQ(predicted.size(), 5u) << dry.out;
        ASSERT_EQ(Apply(runArgs).status, 0);
        EXPECT_EQ(std::stoull(predicted[1]), 400u);
        // The same counts are expected when the copies are written as instances: the prediction
        // states what the result amounts to, not how many points the file stores.
        EXPECT_EQ(std::stoull(predicted[2]), 441u + 400u * 16u);
        EXPECT_EQ(std::stoull(predicted[3]), 400u + 400u * 9u);
        const double bytes = double(fs::file_size(out)), foreseen = double(std::stoull(predicted[4]));
        // The ratio must lie between 0.75 and 1.25, so for 80 bytes written a prediction of up to
        // 100 passes.
        EXPECT_NEAR(foreseen / bytes, 1.0, 0.25) << foreseen << " predicted, " << bytes << " written";
        // Several cases share an extension and so a file name; removing the output lets each one
        // start without the file of the last.
        fs::remove(out);
    }
}

}  // namespace
