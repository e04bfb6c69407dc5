// The run's progress on one terminal line, redrawn in place, as pv draws
// it: each phase (reading, parsing, placing copies, writing, syncing, the
// picture) shows once it has lasted half a second, as a label with a bar
// where its size is known, the counts done of the whole (bytes, polygons),
// the time it has taken and, once it can be told, the time left; never
// wider than the terminal, the least needed figures left out first. The
// line is cleared when the phase ends, and by the signal handler that ends
// the process.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "cli/terminal_width.h"
#include "sim/host/host.h"

namespace tool {

// The time the progress line goes by, and its way of waiting for it: the
// steady clock for the tool; a test gives one that moves only when told.
class ProgressClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;
    virtual TimePoint Now() const = 0;
    // Blocks on `wake` (`lock` holds its mutex) until it is notified or, by this clock, `due` has come.
    virtual void WaitUntil(std::condition_variable &wake, std::unique_lock<std::mutex> &lock, TimePoint due) const = 0;

protected:
    // Not virtual: nothing is deleted through a clock, and the steady clock
    // then has nothing to destroy at exit under a watcher that still asks it.
    ~ProgressClock() = default;
};

// std::chrono::steady_clock as a ProgressClock.
const ProgressClock &SteadyProgressClock();

// The part of a phase's bar that it fills, as fractions of the bar: an
// output made in a temporary and then copied onto its stream is one bar of
// two phases of one label, {0, share} then {share, 1}.
struct BarPart {
    double first = 0, last = 1;
};

class ProgressLine {
public:
    // Draws on `out` only when `enabled` (a terminal, not --quiet), timing
    // its phases by `clock`, which must outlive it, within the width that
    // `columns` tells at each drawing (the terminal's; a test gives its own).
    ProgressLine(std::FILE *out, bool enabled, const ProgressClock &clock = SteadyProgressClock(),
                 int (*columns)() = TerminalWidth);
    ~ProgressLine();
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    // Starts a phase; `total` is its size (0: unknown), in bytes when
    // `bytes`, and it fills `part` of its bar. A phase that takes up the bar
    // where the last one left unfilled stopped, with its label, goes on with
    // its time, and shows at once if that one was shown.
    void Begin(const std::string &label, uint64_t total = 0, bool bytes = false, BarPart part = {});
    // How far the phase has come (of `total`, which the second form sets).
    void Update(uint64_t done);
    void Update(uint64_t done, uint64_t total);
    // The bytes a phase measured in other units has written so far.
    void Count(uint64_t bytes);
    void End();
    // The command's monitor: a phase of its own from init to done.
    void ShowMonitor(const sim::MonitorRecord &monitor);
    // What the monitor's steps count: `polygons` selected polygons, each
    // `stepsEach` steps (a copy's points and polygons), so that its phase
    // shows the polygons placed of all, and its whole in 64 bits.
    void CountPlacing(uint64_t polygons, uint64_t stepsEach);

private:
    void Watch();
    void UpdateLocked();
    void DrawLocked();
    void ClearLocked();
    std::string Line(int width, ProgressClock::TimePoint now) const;
    double Shown() const;  // the fraction of the bar done (a total known)
    std::string Counts() const;
    std::string Times(ProgressClock::TimePoint now) const;
    std::string WithBar(const std::string &tail, int room) const;

    std::FILE *out_;
    bool enabled_;
    const ProgressClock &clock_;
    int (*columns_)();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread watcher_;  // draws a phase that has had no update after half a second
    bool stopping_ = false;
    bool active_ = false, drawn_ = false, bytes_ = false;
    std::string label_;
    uint64_t total_ = 0, done_ = 0;
    uint64_t count_ = 0;  // bytes, for a phase whose total is not in bytes
    int shownPermille_ = -1;
    BarPart part_;
    uint64_t placingPolygons_ = 0, placingSteps_ = 0;  // CountPlacing's
    uint64_t stepsEach_ = 0;  // the steps a counted polygon takes, for the phase that counts polygons
    const sim::MonitorRecord *monitor_ = nullptr;  // the monitor the phase shows, if any
    ProgressClock::TimePoint begun_, showAt_, drawnAt_;
    ProgressClock::Duration earlier_{};  // the time of the phases before this one on its bar
    // The phase ended last with its bar unfilled (an output made, not yet
    // copied), which a phase of its label can go on with, whatever phases
    // came between (the picture's).
    struct Unfinished {
        std::string label;
        double last = 0;
        ProgressClock::Duration took{};
        bool drawn = false;
    } unfinished_;
};

}  // namespace tool
