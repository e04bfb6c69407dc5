// The command's progress monitor as a one-line bar on a terminal.
#pragma once

#include <cstdio>

#include "sim/host.h"

namespace tool {

class ProgressBar {
public:
    explicit ProgressBar(std::FILE *out) : out_(out) {}
    // Draws the monitor's state; redraws only when the shown percentage moves.
    void Show(const sim::MonitorRecord &monitor);

private:
    std::FILE *out_;
    int shown_ = -1;
};

}  // namespace tool
