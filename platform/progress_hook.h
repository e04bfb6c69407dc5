// How far a reader or writer has come through its work, for the tool's
// progress line. Readers and writers report to the listener of their thread,
// when one is set, at most once per step of their work: without a listener
// a report is one test of a pointer.
#pragma once

#include <cstdint>
#include <functional>

namespace tool {

// Hears `done` of `total` (0: not known), in the reporter's units.
using ProgressListener = std::function<void(uint64_t done, uint64_t total)>;

inline thread_local const ProgressListener *tProgressListener = nullptr;

// Listens to the readers and writers of this thread while it lives.
class ListenToProgress {
public:
    explicit ListenToProgress(const ProgressListener &listener) : previous_(tProgressListener) {
        tProgressListener = &listener;
    }
    ~ListenToProgress() { tProgressListener = previous_; }
    ListenToProgress(const ListenToProgress &) = delete;
    ListenToProgress &operator=(const ListenToProgress &) = delete;

private:
    const ProgressListener *previous_;
};

// A reader's or writer's reports, `step` units apart at least.
class ProgressReports {
public:
    explicit ProgressReports(uint64_t total, uint64_t step = uint64_t(1) << 20)
        : listener_(tProgressListener), total_(total), step_(step) {}
    void At(uint64_t done) {
        if (listener_ && done >= next_) {
            next_ = done + step_;
            (*listener_)(done, total_);
        }
    }
    void SetTotal(uint64_t total) { total_ = total; }

private:
    const ProgressListener *listener_;
    uint64_t total_, step_, next_ = 0;
};

}  // namespace tool
