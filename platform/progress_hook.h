// How far a reader or writer has come through its work, for the tool's
// progress line. Readers and writers report to the listener of their thread,
// when one is set, at most once per step of their work: without a listener
// a report is one test of a pointer. The outputs (platform/output_files.h)
// also say when they start a stage of their own that takes time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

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

// The stages of putting an output in place that take time of their own:
// its prepared contents copied onto it (a stream, a device, a file written
// over in place), and its data synced to the disk.
enum class OutputStage { Copying, Syncing };

// Hears that the output named `name` (OutputFiles::Name) starts `stage`.
using OutputStageListener = std::function<void(OutputStage stage, const std::string &name)>;

inline thread_local const OutputStageListener *tOutputStageListener = nullptr;

// Listens to the outputs' stages on this thread while it lives.
class ListenToOutputStages {
public:
    explicit ListenToOutputStages(const OutputStageListener &listener) : previous_(tOutputStageListener) {
        tOutputStageListener = &listener;
    }
    ~ListenToOutputStages() { tOutputStageListener = previous_; }
    ListenToOutputStages(const ListenToOutputStages &) = delete;
    ListenToOutputStages &operator=(const ListenToOutputStages &) = delete;

private:
    const OutputStageListener *previous_;
};

// Tells this thread's listener, if any, that output `name` starts `stage`.
inline void NoticeOutputStage(OutputStage stage, const std::string &name) {
    if (tOutputStageListener) (*tOutputStageListener)(stage, name);
}

}  // namespace tool
