#include "cli/progress_line.h"

#include <algorithm>
#include <vector>

#include "cli/plural.h"
#include "cli/terminal_text.h"
#include "platform/byte_size.h"
#include "platform/signals.h"

namespace tool {

namespace {

constexpr auto kShowAfter = std::chrono::milliseconds(500);
constexpr auto kRedrawAfter = std::chrono::milliseconds(100);
constexpr int kLongestBar = 40;
constexpr int kShortestBar = 5;
// The time left is told once the phase has lasted a second and moved 3 % of
// its bar: before that, its rate says too little.
constexpr auto kEstimateAfter = std::chrono::seconds(1);
constexpr double kEstimateFrom = 0.03;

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

ProgressLine::ProgressLine(std::FILE *out, bool enabled, const ProgressClock &clock, int (*columns)())
    : out_(out), enabled_(enabled), clock_(clock), columns_(columns) {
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

void ProgressLine::Begin(const std::string &label, uint64_t total, bool bytes, BarPart part) {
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
        stepsEach_ = 0;
        shownPermille_ = -1;
        part_ = part;
        begun_ = showAt_ = clock_.Now();
        const bool goesOn = part.first > 0 && unfinished_.label == label_ && unfinished_.last == part.first;
        earlier_ = goesOn ? unfinished_.took : ProgressClock::Duration{};
        if (!(goesOn && unfinished_.drawn)) showAt_ += kShowAfter;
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
    if (now < showAt_) return;
    const int permille = total_ ? int(Shown() * 1000 + 1e-9) : -1;
    // Redraw when the shown percentage moves, else a tenth of a second after the last drawing.
    if (drawn_ && permille / 10 == shownPermille_ / 10 && now - drawnAt_ < kRedrawAfter) return;
    shownPermille_ = permille;
    DrawLocked();
}

void ProgressLine::End() {
    if (!enabled_) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (active_ && part_.last < 1) unfinished_ = {label_, part_.last, earlier_ + (clock_.Now() - begun_), drawn_};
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
        // The monitor's total is 32 bits, the polygons' steps may pass them.
        if (placingSteps_) total_ = placingPolygons_ * placingSteps_, stepsEach_ = placingSteps_;
    }
    Update(monitor.steps);
}

void ProgressLine::CountPlacing(uint64_t polygons, uint64_t stepsEach) {
    const std::lock_guard<std::mutex> lock(mutex_);
    placingPolygons_ = polygons;
    placingSteps_ = stepsEach;
}

void ProgressLine::Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (active_ && !drawn_) {
            const auto due = showAt_;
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
    const auto now = clock_.Now();
    const std::string line = Line(columns_(), now);
    if (out_ == stderr) SetProgressLineShown(true);
    std::fprintf(out_, "\r%s\033[K", line.c_str());
    std::fflush(out_);
    drawn_ = true;
    drawnAt_ = now;
}

double ProgressLine::Shown() const {
    const double share = double(std::min(done_, total_)) / double(total_);
    return part_.first + (part_.last - part_.first) * share;
}

namespace {

// "0:07", "12:34", "1:02:03".
std::string Clock(ProgressClock::Duration time) {
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(time).count();
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

}  // namespace

// " 0:07 elapsed", then " 0:07 elapsed, 0:10 left" once this phase has moved
// enough of the bar in long enough to tell its rate.
std::string ProgressLine::Times(ProgressClock::TimePoint now) const {
    const ProgressClock::Duration ownTime = now - begun_;
    std::string times = " " + Clock(earlier_ + ownTime) + " elapsed";
    if (!total_) return times;
    const double moved = Shown() - part_.first;
    if (ownTime >= kEstimateAfter && moved >= kEstimateFrom) {
        const double left = std::chrono::duration<double>(ownTime).count() * (1 - Shown()) / moved;
        times += ", " +
                 Clock(std::chrono::duration_cast<ProgressClock::Duration>(std::chrono::duration<double>(left))) +
                 " left";
    }
    return times;
}

// " 1.1 GB of 2.6 GB", " 600 of 2000 polygons", ", 520.7 MB" (the bytes
// beside a share of elements) or, with no total, " 12.3 MB".
std::string ProgressLine::Counts() const {
    if (!total_) return bytes_ || count_ ? " " + ShortByteSize(bytes_ ? done_ : count_) : std::string();
    const uint64_t done = std::min(done_, total_);
    if (stepsEach_) return " " + std::to_string(done / stepsEach_) + " of " + Counted(total_ / stepsEach_, "polygon");
    if (bytes_) return " " + ShortByteSize(done) + " of " + ShortByteSize(total_);
    return count_ ? ", " + ShortByteSize(count_) : std::string();
}

// The label, its bar where the total is known and there is room for one, and `tail`.
std::string ProgressLine::WithBar(const std::string &tail, int room) const {
    const int barWidth = std::min(kLongestBar, room - int(label_.size() + tail.size()) - 3);
    if (!total_ || barWidth < kShortestBar) return label_ + tail;
    std::string bar(size_t(barWidth), '-');
    std::fill_n(bar.begin(), size_t(Shown() * barWidth + 1e-9), '#');
    return label_ + " [" + bar + "]" + tail;
}

// "LABEL [#####-----]  42% 1.1 GB of 2.6 GB 0:07 elapsed, 0:10 left",
// "placing copies [###-------]  30% 600 of 2000 polygons 0:03 elapsed" or
// "reading in.obj 12.3 MB 0:01 elapsed"; one column less than the width, so
// that the terminal never wraps it onto a new line: the times give way
// first, then the counts, then the label shortens.
std::string ProgressLine::Line(int width, ProgressClock::TimePoint now) const {
    const int room = std::max(width - 1, 1);
    char percent[16] = "";
    if (total_) std::snprintf(percent, sizeof percent, " %3d%%", int(Shown() * 100 + 1e-9));  // 0.7 is 70 %, not 69
    const std::string counts = Counts(), times = Times(now);
    const std::vector<std::string> tails =
        total_ ? std::vector<std::string>{percent + counts + times, percent + counts, percent}
               : std::vector<std::string>{counts + times, counts};
    for (const std::string &tail : tails)
        if (const std::string line = WithBar(tail, room); int(line.size()) <= room) return line;
    const std::string &tail = tails.back();
    std::string line = label_.substr(0, size_t(std::max(room - int(tail.size()), 0))) + tail;
    if (int(line.size()) > room) line = line.substr(line.size() - size_t(room));
    return line;
}

}  // namespace tool
