// Progress that moves in every phase: the readers, the OBJ writer and the
// input's reading report how far they are; on a terminal, each phase shows
// what it does and how far, and a cancel at any phase clears the line
// before its note.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "formats/lwo/lwo_format.h"
#include "cli/progress_line.h"
#include "formats/obj/obj_format.h"
#include "platform/input_file.h"
#include "platform/output_files.h"
#include "platform/progress_hook.h"
#include "sim/document/document.h"
#include "testkit/mesh_files.h"
#include "tests/cli/in_process_tool.h"
#include "tests/cli/tool_fixture.h"
#include "tests/support/text_of.h"
#include "tests/support/threads_setting.h"

namespace fs = std::filesystem;
using tooltest::Finished;
using tooltest::ToolProcess;

namespace {

struct Report {
    uint64_t done, total;
};

// What a reader or writer reports while `work` runs on this thread.
std::vector<Report> ReportsOf(const std::function<bool()> &work) {
    std::vector<Report> reports;
    const tool::ProgressListener listener = [&](uint64_t done, uint64_t total) { reports.push_back({done, total}); };
    const tool::ListenToProgress listening(listener);
    EXPECT_TRUE(work());
    return reports;
}

// Several reports, each further than the one before, all of one known total.
void ExpectMoving(const std::vector<Report> &reports, uint64_t total) {
    ASSERT_GE(reports.size(), 3u);
    for (size_t k = 0; k < reports.size(); ++k) {
        EXPECT_EQ(reports[k].total, total) << k;
        EXPECT_LE(reports[k].done, total) << k;
        if (k > 0) {
            EXPECT_GT(reports[k].done, reports[k - 1].done) << k;
        }
    }
    EXPECT_GT(reports.back().done, total / 2);
}

TEST(ProgressReports, ReadersWritersAndReadingSayHowFarTheyAre) {
    const std::string obj = tooltest::QuadGrid(300, 1.0);  // some 4 MB
    sim::Document document;
    const uint32_t layer = document.AddLayer(sim::LayerRole::None);
    tool::ObjInfo info;
    std::string error;
    {
        SCOPED_TRACE("OBJ reader");
        ExpectMoving(ReportsOf([&] { return tool::ParseObj(obj, "grid.obj", document, layer, info, error); }),
                     obj.size());
    }
    {
        SCOPED_TRACE("OBJ writer, in elements");
        const uint64_t elements = document.layer(layer).pointCount() + document.layer(layer).polygonCount();
        ExpectMoving(ReportsOf([&] {
                         return tool::WriteObj(
                             document, layer, {}, [](std::string_view) { return true; }, &error, 1);
                     }),
                     elements);
    }
    std::string lwo;
    ASSERT_TRUE(tool::FormatLwo(document, tool::SingleLayerObject(layer), lwo, error)) << error;
    {
        SCOPED_TRACE("LWO2 reader");
        sim::Document again;
        tool::LwoObject object;
        ExpectMoving(ReportsOf([&] { return tool::ParseLwo(lwo, "grid.lwo", again, object, error); }), lwo.size());
    }
    {
        SCOPED_TRACE("reading a file of known size");
        const tooltest::TempFolder folder("progress");
        ASSERT_FALSE(folder.path.empty());
        const std::string path = folder.Write("big.obj", obj + obj + obj);
        std::string bytes;
        ExpectMoving(ReportsOf([&] { return tool::ReadInputFile(path, tool::kDefaultMaxInputBytes, bytes, error); }),
                     3 * obj.size());
    }
    // Nobody listening: nothing is reported, and the work is the same.
    sim::Document quiet;
    EXPECT_TRUE(tool::ParseObj(obj, "grid.obj", quiet, quiet.AddLayer(sim::LayerRole::None), info, error));
    EXPECT_EQ(quiet.layer(0).pointCount(), document.layer(layer).pointCount());
}

struct ProgressTest : tooltest::ToolFolders {
    // The tool on a terminal, 120 columns wide.
    std::unique_ptr<ToolProcess> Start(const std::vector<std::string> &args) {
        ToolProcess::Setup setup;
        setup.terminal = true;
        setup.columns = 120;
        // One thread: the command's phase then lasts long enough for its bar to show (sliced runs are
        // cancelled in tests/cli/sliced_run_test.cpp).
        setup.environment = {"QUORVANE_THREADS=1"};
        return std::make_unique<ToolProcess>(work, streams, args, setup);
    }
};

// Control characters made visible, for failure messages.
std::string Visible(const std::string &text) {
    std::string shown;
    for (const char c : text)
        shown += c == '\r' ? std::string("\\r") : c == '\033' ? std::string("\\e") : std::string(1, c);
    return shown;
}

// The terminal's line at the moment `note` starts: empty when the progress
// line was cleared first ("\r" then erase to the end of the line).
bool ClearedBefore(const std::string &shown, const std::string &note) {
    const size_t at = shown.find(note.substr(0, note.find('\n')));  // the terminal ends lines with \r\n
    if (at == std::string::npos) return false;
    const std::string before = shown.substr(0, at);
    const size_t lastDraw = before.rfind('\r');
    return lastDraw == std::string::npos || before.substr(lastDraw) == "\r\033[K";
}

TEST_F(ProgressTest, EachPhaseShowsWhatItDoesAndACancelClearsItsLine) {
    Write("fg.obj", tooltest::QuadGrid(40, 1.0));
    Write("bg.obj", tooltest::QuadGrid(8, 0.1));
    Write("big.bg.obj", tooltest::QuadGrid(60, 0.01));
    ASSERT_EQ(mkfifo(Path("in.obj").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(Path("out.fifo").c_str(), 0600), 0);
    struct Case {
        const char *phase;
        std::vector<std::string> args;
        const char *fifo;  // fed a little and held (an input), or opened and never read (an output)
        bool input;
        const char *shown;  // what the line shows in this phase
        const char *note;
    } cases[] = {
        {"reading",
         {"apply", "--fg", "in.obj", "--bg", "bg.obj", "-o", "x.obj"},
         "in.obj",
         true,
         "reading in.obj 11 bytes",
         "quorvane: cancelled; nothing written\n"},
        {"info's reading",
         {"info", "in.obj"},
         "in.obj",
         true,
         "reading in.obj 11 bytes",
         "quorvane: cancelled; nothing written\n"},
        {"placing copies",
         {"apply", "--fg", "fg.obj", "--bg", "big.bg.obj", "-o", "x.obj"},
         nullptr,
         false,
         "placing copies [",
         "quorvane: cancelled; nothing written\n"},
        {"writing onto a FIFO nobody reads",
         {"apply", "--fg", "fg.obj", "--bg", "bg.obj", "-o", "out.fifo", "--format", "obj"},
         "out.fifo",
         false,
         "writing out.fifo",
         "quorvane: cancelled; "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.phase);
        const auto tool = Start(c.args);
        int fifo = -1;
        if (c.fifo) {
            ASSERT_TRUE(tooltest::WaitFor([&] {
                fifo = open(Path(c.fifo).c_str(), (c.input ? O_WRONLY : O_RDONLY) | O_NONBLOCK);
                return fifo >= 0 || !tool->Running();
            }));
            if (c.input) {
                ASSERT_EQ(write(fifo, "v 0 0 0\nv 1", 11), 11);
            }
        }
        ASSERT_TRUE(tooltest::WaitFor([&] {
            return !tool->Running() || tool->TerminalText().find(c.shown) != std::string::npos;
        })) << Visible(tool->TerminalText());
        ASSERT_TRUE(tool->Running()) << Visible(tool->TerminalText());
        tool->Signal(SIGINT);
        const Finished run = tool->Wait(std::chrono::seconds(20));
        if (fifo >= 0) close(fifo);
        EXPECT_TRUE(run.exited && run.status == 130) << run.Describe();
        EXPECT_TRUE(ClearedBefore(run.err, c.note)) << Visible(run.err);
    }
}

// An output that is no file is made in a temporary, then copied onto its
// stream: its copying takes up the bar where the making left it, rather
// than drawing a second bar from 0 %.
TEST_F(ProgressTest, AStreamsCopyingGoesOnWithTheBarOfItsMaking) {
    Write("fg.obj", tooltest::QuadGrid(40, 1.0));
    Write("bg.obj", tooltest::QuadGrid(8, 0.1));
    ASSERT_EQ(mkfifo(Path("out.fifo").c_str(), 0600), 0);
    const auto tool = Start({"apply", "--fg", "fg.obj", "--bg", "bg.obj", "-o", "out.fifo", "--format", "obj"});
    int fifo = -1;  // opened and never read: the copying stops when the pipe is full
    ASSERT_TRUE(tooltest::WaitFor([&] {
        fifo = open(Path("out.fifo").c_str(), O_RDONLY | O_NONBLOCK);
        return fifo >= 0 || !tool->Running();
    }));
    // Every percentage the bar has shown, in order (the making may show too, where it lasts).
    const std::string label = "writing out.fifo [";
    const auto shownPercents = [&](const std::string &shown) {
        std::vector<int> percents;
        for (size_t at = shown.find(label); at != std::string::npos; at = shown.find(label, at + 1)) {
            const size_t percent = shown.find('%', at);
            if (percent == std::string::npos || percent < 3) break;
            percents.push_back(std::stoi(shown.substr(percent - 3, 3)));
        }
        return percents;
    };
    // The copying stops at the full pipe, in the bar's copying part (60 % and on).
    ASSERT_TRUE(tooltest::WaitFor([&] {
        const std::vector<int> percents = shownPercents(tool->TerminalText());
        return !tool->Running() || (!percents.empty() && percents.back() >= 60);
    })) << Visible(tool->TerminalText());
    const std::string shown = tool->TerminalText();
    tool->Signal(SIGINT);
    tool->Wait(std::chrono::seconds(20));
    close(fifo);
    const std::vector<int> percents = shownPercents(shown);
    ASSERT_FALSE(percents.empty()) << Visible(shown);
    EXPECT_GE(percents.back(), 60) << Visible(shown);
    for (size_t i = 1; i < percents.size(); ++i)
        EXPECT_GE(percents[i], percents[i - 1]) << "the bar went back: " << Visible(shown);
}

// A clock that moves only when the test moves it. Its waits last until the
// progress line wakes its watcher (a new phase, the end): the watcher never
// draws on its own while this time stands still.
class ManualClock final : public tool::ProgressClock {
public:
    TimePoint Now() const override { return TimePoint(std::chrono::milliseconds(now_.load())); }
    void WaitUntil(std::condition_variable &wake, std::unique_lock<std::mutex> &lock, TimePoint) const override {
        wake.wait(lock);
    }
    void Advance(int milliseconds) { now_ += milliseconds; }

private:
    std::atomic<int64_t> now_{0};
};

// What has been written to `file` so far.
std::string Written(std::FILE *file) {
    std::fflush(file);
    const long end = std::ftell(file);
    std::rewind(file);
    std::string text(size_t(end), '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fseek(file, 0, SEEK_END);
    return text;
}

// The line as a phase measured in elements draws it, bytes beside the share:
// not before the phase has lasted half a second, then again when the shown
// percentage moves or a tenth of a second has passed.
TEST(ProgressLine, AShareOfElementsShowsTheBytesWrittenBesideIt) {
    std::FILE *terminal = std::tmpfile();
    ASSERT_NE(terminal, nullptr);
    ManualClock clock;
    std::string shown;
    {
        tool::ProgressLine line(terminal, true, clock);
        line.Begin("writing out.obj");
        line.Update(300, 1000);
        line.Count(65536);
        clock.Advance(499);
        line.Update(310, 1000);
        EXPECT_EQ(Written(terminal), "") << "nothing before half a second";
        clock.Advance(101);
        line.Update(420, 1000);
        shown = Written(terminal);
        EXPECT_NE(shown.find("\rwriting out.obj [##############--------------------]  42%, 65.5 KB 0:00 "
                             "elapsed\033[K"),
                  std::string::npos)
            << Visible(shown);
        clock.Advance(50);
        line.Update(429, 1000);
        EXPECT_EQ(Written(terminal), shown) << "the same percentage within a tenth of a second";
        line.Update(430, 1000);
        EXPECT_NE(Written(terminal).find("  43%, 65.5 KB"), std::string::npos) << "a new percentage at once";
        shown = Written(terminal);
        clock.Advance(100);
        line.Count(70000);
        EXPECT_NE(Written(terminal).find("  43%, 70.0 KB", shown.size()), std::string::npos)
            << Visible(Written(terminal));
    }
    shown = Written(terminal);
    std::fclose(terminal);
    EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K") << "cleared at the end";
}

// The outputs say when they start a stage that takes time of their own: a
// file's data synced before it is put in place, a stream (here an open
// descriptor, as /dev/stdout is) given its prepared contents at the commit.
TEST(OutputStages, AFileIsSyncedAndAStreamCopiedOnto) {
    const tooltest::TempFolder folder("stages");
    ASSERT_FALSE(folder.path.empty());
    const int stream = open(folder.Path("stream.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(stream, 0);
    const std::string file = folder.Path("out.obj"), streamName = "/dev/fd/" + std::to_string(stream);
    std::vector<std::string> heard;
    const tool::OutputStageListener listener = [&](tool::OutputStage stage, const std::string &name) {
        heard.push_back((stage == tool::OutputStage::Syncing ? "syncing " : "copying ") + name);
    };
    {
        tool::OutputFiles outputs;
        std::string error;
        ASSERT_TRUE(outputs.Add(file, "-o", error)) << error;
        ASSERT_TRUE(outputs.Add(streamName, "--png", error)) << error;
        const tool::ListenToOutputStages listening(listener);
        for (size_t index : {0, 1})
            ASSERT_TRUE(outputs.Prepare(
                index, [](const tool::ContentSink &sink) { return sink("v 0 0 0\n"); }, error))
                << error;
        EXPECT_EQ(heard, std::vector<std::string>{"syncing " + file});
        ASSERT_TRUE(outputs.Commit(error)) << error;
    }
    close(stream);
    EXPECT_EQ(heard, (std::vector<std::string>{"syncing " + file, "copying " + streamName}));
    EXPECT_EQ(tooltest::FileText(folder.Path("stream.txt")), "v 0 0 0\n");
}

// A terminal the test sizes, and the lines drawn on it.
int gColumns = 100;
int TestColumns() { return gColumns; }

// The line last drawn on `terminal`, without the redrawing's control codes.
std::string LastLine(std::FILE *terminal) {
    const std::string shown = Written(terminal);
    const size_t end = shown.rfind("\033[K");
    const size_t start = shown.rfind('\r', end);
    if (end == std::string::npos || start == std::string::npos) return "";
    return shown.substr(start + 1, end - start - 1);
}

// The command's phase at three moments: the polygons placed of all (their
// steps past 32 bits, which the monitor's total cannot hold), the time it
// has taken, and the time left once the phase has lasted a second and moved
// 3 % of its bar; on a narrow terminal, the times go first.
TEST(ProgressLine, PlacingCopiesCountsPolygonsAndTellsTheTimeLeft) {
    std::FILE *terminal = std::tmpfile();
    ASSERT_NE(terminal, nullptr);
    ManualClock clock;
    gColumns = 100;
    tool::ProgressLine line(terminal, true, clock, TestColumns);
    const uint64_t polygons = 200000, stepsEach = 25000;  // 5e9 steps
    line.CountPlacing(polygons, stepsEach);
    sim::MonitorRecord monitor;
    monitor.initialised = true;
    monitor.total = uint32_t(polygons * stepsEach);  // what init is given: modulo 2^32
    line.ShowMonitor(monitor);
    const struct {
        int at;  // ms
        uint64_t polygonsPlaced;
        const char *shown;
    } moments[] = {
        {600, 1000,
         "placing copies [----------------------------------------]   0% 1000 of 200000 polygons 0:00 elapsed"},
        {2000, 20000,
         "placing copies [##--------------------------]  10% 20000 of 200000 polygons 0:02 elapsed, 0:18 left"},
        {30000, 150000,
         "placing copies [####################-------]  75% 150000 of 200000 polygons 0:30 elapsed, 0:10 left"},
    };
    int now = 0;
    for (const auto &moment : moments) {
        clock.Advance(moment.at - now);
        now = moment.at;
        monitor.steps = moment.polygonsPlaced * stepsEach;
        line.ShowMonitor(monitor);
        EXPECT_EQ(LastLine(terminal), moment.shown);
    }
    gColumns = 50;
    clock.Advance(200);
    monitor.steps = 160000 * stepsEach;
    line.ShowMonitor(monitor);
    EXPECT_EQ(LastLine(terminal), "placing copies  80% 160000 of 200000 polygons");
    monitor.done = true;
    line.ShowMonitor(monitor);
    std::fclose(terminal);
}

// An output made in a temporary and then copied onto its stream is one bar:
// the making fills its first part, the copying goes on from there at once
// with the making's time, whatever came between, and the sync is a phase of
// its own.
TEST(ProgressLine, AStreamsOutputIsOneBarFromItsMakingToItsCopying) {
    std::FILE *terminal = std::tmpfile();
    ASSERT_NE(terminal, nullptr);
    ManualClock clock;
    gColumns = 100;
    {
        tool::ProgressLine line(terminal, true, clock, TestColumns);
        line.Begin("writing standard output", 0, false, {0, 0.6});
        clock.Advance(600);
        line.Count(400000000);
        line.Update(500, 1000);
        EXPECT_EQ(LastLine(terminal),
                  "writing standard output [############----------------------------]  30%, 400.0 MB 0:00 elapsed");
        clock.Advance(1400);
        line.End();
        line.Begin("drawing out.png", 100);  // another output's phases between the two
        clock.Advance(700);
        line.Update(100);
        line.End();
        line.Begin("writing standard output", 0, true, {0.6, 1});
        line.Update(250000000, 1000000000);
        EXPECT_EQ(
            LastLine(terminal),
            "writing standard output [#########################-----------]  70% 250.0 MB of 1.0 GB 0:02 elapsed");
        clock.Advance(1000);
        line.Update(750000000, 1000000000);
        EXPECT_EQ(
            LastLine(terminal),
            "writing standard output [######################---]  90% 750.0 MB of 1.0 GB 0:03 elapsed, 0:00 left");
        line.Begin("syncing out.obj");
        clock.Advance(499);
        line.Update(0);
        EXPECT_EQ(LastLine(terminal), "") << "cleared, and nothing new before half a second";
        clock.Advance(1);
        line.Update(0);
        EXPECT_EQ(LastLine(terminal), "syncing out.obj 0:00 elapsed");
    }
    std::fclose(terminal);
}

}  // namespace

// A front end that draws its own progress (the web build) hears the
// command's monitor through RunHooks::commandProgress, on one run and on
// a run in slices alike: steps that only rise, of one total, to the whole.
TEST_F(ProgressTest, TheCommandsMonitorReachesAFrontEndsHook) {
    Write("fg.obj", tooltest::QuadGrid(40, 1.0));
    Write("bg.obj", tooltest::QuadGrid(8, 0.1));
    for (const char *threads : {"1", "4"}) {
        const tooltest::ThreadsSetting setting(threads);
        std::vector<std::pair<uint64_t, uint64_t>> heard;
        tool::RunHooks hooks;
        hooks.commandProgress = [&heard](uint64_t done, uint64_t total) { heard.emplace_back(done, total); };
        const auto run = tooltest::RunInProcess(
            {"apply", "--fg", Path("fg.obj"), "--bg", Path("bg.obj"), "-o", Path("out.obj")}, hooks);
        ASSERT_EQ(run.status, 0) << threads << " threads: " << run.err;
        ASSERT_GT(heard.size(), 1u) << threads << " threads";
        const uint64_t total = heard.back().second;
        EXPECT_GT(total, 0u) << threads << " threads";
        for (size_t i = 0; i < heard.size(); ++i) {
            EXPECT_EQ(heard[i].second, total) << threads << " threads, report " << i;
            if (i > 0) EXPECT_GE(heard[i].first, heard[i - 1].first) << threads << " threads, report " << i;
        }
        EXPECT_EQ(heard.back().first, total) << threads << " threads";
    }
}
