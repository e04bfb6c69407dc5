#include "cli/progress_line.h"

#include <algorithm>

#include "cli/terminal_text.h"
#include "cli/terminal_width.h"
#include "platform/byte_size.h"
#include "platform/signals.h"

namespace tool {

namespace {

constexpr auto kShowAfter = std::chrono::milliseconds(500);
constexpr auto kRedrawAfter = std::chrono::milliseconds(100);
constexpr int kLongestBar = 40;

class SteadyClock final : public ProgressClock {
public:
    TimePoint Now() const override { return std::chrono::steady_clock::now(); }
    void WaitUntil(std::condition_variable &wake, std::unique_lock<std::mutex> &lock, TimePoint due) const override {
        wake.wait_until(lock, due);
    }
};

}  // namespace

const ProgressClock &SteadyProgressClock() {
    static const SteadyClock clock;
    return clock;
}

ProgressLine::ProgressLine(std::FILE *out, bool enabled, const ProgressClock &clock)
    : out_(out), enabled_(enabled), clock_(clock) {
    if (!enabled_) return;
    const HeldSignals held;  // the watcher starts with them blocked: the signals go to the run's own thread
    watcher_ = std::thread([this] { Watch(); });
}

ProgressLine::~ProgressLine() {
    if (!enabled_) return;
    End();
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    watcher_.join();
}

void ProgressLine::Begin(const std::string &label, uint64_t total, bool bytes) {
    if (!enabled_) return;
    End();
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        active_ = true;
        drawn_ = false;
        monitor_ = nullptr;
        label_ = Visible(label);  // it names files and surfaces
        total_ = total;
        bytes_ = bytes;
        done_ = count_ = 0;
        shownPermille_ = -1;
        begun_ = clock_.Now();
    }
    wake_.notify_all();
}

void ProgressLine::Update(uint64_t done) {
    if (!enabled_) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    done_ = done;
    UpdateLocked();
}

void ProgressLine::Update(uint64_t done, uint64_t total) {
    if (!enabled_) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    done_ = done;
    total_ = total;
    UpdateLocked();
}

void ProgressLine::Count(uint64_t bytes) {
    if (!enabled_) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    count_ = bytes;
    UpdateLocked();
}

void ProgressLine::UpdateLocked() {
    if (!active_) return;
    const auto now = clock_.Now();
    if (now - begun_ < kShowAfter) return;
    const int permille = total_ ? int(std::min(done_, total_) * 1000 / total_) : -1;
    // Redraw when the shown percentage moves, else a tenth of a second after the last drawing.
    if (drawn_ && permille / 10 == shownPermille_ / 10 && now - drawnAt_ < kRedrawAfter) return;
    shownPermille_ = permille;
    DrawLocked();
}

void ProgressLine::End() {
    if (!enabled_) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    ClearLocked();
    active_ = false;
}

void ProgressLine::ClearLocked() {
    if (drawn_) std::fputs("\r\033[K", out_), std::fflush(out_);
    if (drawn_ && out_ == stderr) SetProgressLineShown(false);
    drawn_ = false;
}

void ProgressLine::ShowMonitor(const sim::MonitorRecord &monitor) {
    if (!enabled_) return;
    if (monitor.done) return End();
    if (!monitor.initialised) return;
    bool begun;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        begun = active_ && monitor_ == &monitor;
    }
    if (!begun) {
        Begin("placing copies", monitor.total);  // the monitor's title is Modeler's, not the user's words
        const std::lock_guard<std::mutex> lock(mutex_);
        monitor_ = &monitor;
    }
    Update(monitor.steps);
}

void ProgressLine::Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (active_ && !drawn_) {
            const auto due = begun_ + kShowAfter;
            if (clock_.Now() >= due) DrawLocked();
            else clock_.WaitUntil(wake_, lock, due);
        } else {
            wake_.wait(lock);
        }
    }
}

void ProgressLine::DrawLocked() {
    // Once a cancel signal has come, the run is ending: no new line to clear.
    if (CancelSignal() != 0) return;
    const std::string line = Line(TerminalWidth());
    if (out_ == stderr) SetProgressLineShown(true);
    std::fprintf(out_, "\r%s\033[K", line.c_str());
    std::fflush(out_);
    drawn_ = true;
    drawnAt_ = clock_.Now();
}

// "LABEL [#####-----]  42% of 2.6 GB", "LABEL [#####-----]  42%, 520.7 MB"
// or "LABEL 12.3 MB", cut to one column less than
// the width so that the terminal never wraps it onto a new line.
std::string ProgressLine::Line(int width) const {
    const int room = std::max(width - 1, 1);
    std::string tail;
    if (total_) {
        const uint64_t done = std::min(done_, total_);
        const int percent = int(done * 100 / total_);
        char percentText[16];
        std::snprintf(percentText, sizeof percentText, " %3d%%", percent);
        const std::string figure = percentText + (bytes_   ? " of " + ShortByteSize(total_)
                                                  : count_ ? ", " + ShortByteSize(count_)
                                                           : std::string());
        const int barWidth = std::min(kLongestBar, room - int(label_.size()) - 3 - int(figure.size()));
        if (barWidth >= 5) {
            std::string bar(size_t(barWidth), '-');
            std::fill_n(bar.begin(), size_t(percent * barWidth / 100), '#');
            tail = " [" + bar + "]";
        }
        tail += figure;
    } else if (bytes_ || count_) {
        tail = " " + ShortByteSize(bytes_ ? done_ : count_);
    }
    std::string line = label_ + tail;
    if (int(line.size()) > room) {
        // Keep the figures; shorten the label.
        const int labelRoom = std::max(room - int(tail.size()), 0);
        line = label_.substr(0, size_t(labelRoom)) + tail;
        if (int(line.size()) > room) line = line.substr(line.size() - size_t(room));
    }
    return line;
}

}  // namespace tool
