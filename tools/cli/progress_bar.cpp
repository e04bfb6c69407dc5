/*
 * Redraws one terminal line in place, each draw starting with a carriage return and ending without
 * a newline. shown_ is the last percentage drawn, or -1 while no bar stands.
 */
#include "tools/cli/progress_bar.h"

namespace tool {

void ProgressBar::Show(const sim::MonitorRecord &monitor) {
    if (monitor.done) {
        if (shown_ >= 0) std::fputs("\r\033[K", out_);
        shown_ = -1;
        return;
    }
    if (!monitor.initialised || monitor.total == 0) return;
    // Steps past the total are capped, so the bar stops at 100. 50 of 200 steps gives 25 percent
    // and 10 of the 40 cells.
    uint64_t steps = monitor.steps < monitor.total ? monitor.steps : monitor.total;
    int percent = int(steps * 100 / monitor.total);
    if (percent == shown_) return;
    shown_ = percent;
    constexpr int kWidth = 40;
    char bar[kWidth + 1];
    for (int i = 0; i < kWidth; ++i) bar[i] = i < percent * kWidth / 100 ? '#' : '-';
    bar[kWidth] = '\0';
    std::fprintf(out_, "\r%s %s [%s] %3d%%", monitor.title.c_str(), monitor.caption.c_str(), bar, percent);
    std::fflush(out_);
}

}  // namespace tool
