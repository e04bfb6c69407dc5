// The run's progress on one terminal line, redrawn in place: each phase
// (reading, parsing, placing copies, writing, the picture) shows once it has
// lasted half a second, as a label with a bar where its size is known and
// the bytes done, never wider than the terminal. The line is cleared when
// the phase ends, and by the signal handler that ends the process.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "sim/host/host.h"

namespace tool {

// The time the progress line goes by, and its way of waiting for it: the
// steady clock for the tool; a test gives one that moves only when told.
class ProgressClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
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

class ProgressLine {
public:
    // Draws on `out` only when `enabled` (a terminal, not --quiet), timing
    // its phases by `clock`, which must outlive it.
    ProgressLine(std::FILE *out, bool enabled, const ProgressClock &clock = SteadyProgressClock());
    ~ProgressLine();
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    // Starts a phase; `total` is its size (0: unknown), in bytes when `bytes`.
    void Begin(const std::string &label, uint64_t total = 0, bool bytes = false);
    // How far the phase has come (of `total`, which the second form sets).
    void Update(uint64_t done);
    void Update(uint64_t done, uint64_t total);
    // The bytes a phase measured in other units has written so far.
    void Count(uint64_t bytes);
    void End();
    // The command's monitor: a phase of its own from init to done.
    void ShowMonitor(const sim::MonitorRecord &monitor);

private:
    void Watch();
    void UpdateLocked();
    void DrawLocked();
    void ClearLocked();
    std::string Line(int width) const;

    std::FILE *out_;
    bool enabled_;
    const ProgressClock &clock_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread watcher_;  // draws a phase that has had no update after half a second
    bool stopping_ = false;
    bool active_ = false, drawn_ = false, bytes_ = false;
    std::string label_;
    uint64_t total_ = 0, done_ = 0;
    uint64_t count_ = 0;  // bytes, for a phase whose total is not in bytes
    int shownPermille_ = -1;
    const sim::MonitorRecord *monitor_ = nullptr;  // the monitor the phase shows, if any
    ProgressClock::TimePoint begun_, drawnAt_;
};

}  // namespace tool
