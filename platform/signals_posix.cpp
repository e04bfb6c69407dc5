#include "platform/signals.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>

namespace tool {

namespace {

// SIGQUIT and SIGXCPU (a CPU-time limit) end the run as SIGTERM does, with
// no core file and no temporary left.
constexpr int kCancelSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU};
constexpr char kDefaultNote[] = "quorvane: cancelled; nothing written\n";

static_assert(std::atomic<int>::is_always_lock_free, "the handler reads these atomics");

volatile std::sig_atomic_t gFirstSignal = 0;
bool gPipeIgnoredAtStart = false;

// The mask the outermost HeldSignals of this thread found, and how deep it is.
thread_local sigset_t tHeldPrevious;
thread_local int tHeldDepth = 0;
std::atomic<int> gMonitorScopes{0};

// A temporary file, by folder and name, so that no path length limits it.
// `state` is written last on registering: the handler sees a whole entry.
struct TemporarySlot {
    enum : int { kFree, kFilling, kActive };
    std::atomic<int> state{kFree};
    int folder = -1;
    char name[NAME_MAX + 1] = {};
};
TemporarySlot gTemporaries[16];

// Two buffers: a note is written into the one the handler does not read.
char gNotes[2][1024];
std::atomic<int> gNote{-1};  // -1: kDefaultNote
std::atomic<bool> gProgressLineShown{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler reads it");

void WriteAll(int fd, const char *text, size_t length) {
    while (length > 0) {
        const ssize_t written = write(fd, text, length);
        if (written <= 0) return;
        text += written;
        length -= size_t(written);
    }
}

void RemoveTemporaries() {
    for (TemporarySlot &slot : gTemporaries)
        if (slot.state.load(std::memory_order_acquire) == TemporarySlot::kActive) unlinkat(slot.folder, slot.name, 0);
}

// Async-signal-safe throughout: atomics, unlinkat, write, _exit.
void OnCancelSignal(int signal) {
    const bool first = gFirstSignal == 0;
    if (first) gFirstSignal = signal;
    if (first && gMonitorScopes.load() > 0) return;  // the command's monitor answers it
    RemoveTemporaries();
    if (gProgressLineShown.load()) WriteAll(STDERR_FILENO, "\r\033[K", 4);
    const int note = gNote.load();
    const char *text = note < 0 ? kDefaultNote : gNotes[note];
    WriteAll(STDERR_FILENO, text, std::strlen(text));
    _exit(128 + signal);
}

sigset_t CancelSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kCancelSignals) sigaddset(&set, signal);
    return set;
}

}  // namespace

void InstallCancelSignals() {
    struct sigaction action = {};
    action.sa_handler = OnCancelSignal;
    action.sa_mask = CancelSignalSet();  // one handler at a time
    action.sa_flags = SA_RESTART;        // the monitor's case: the run goes on to its next step
    for (int signal : kCancelSignals) {
        // What the tool was started ignoring (nohup, a shell's background
        // job) it goes on ignoring.
        struct sigaction inherited = {};
        if (sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
    gPipeIgnoredAtStart = std::signal(SIGPIPE, SIG_IGN) == SIG_IGN;
    std::signal(SIGXFSZ, SIG_IGN);
}

void EndAtClosedStandardOutput() {
    if (gPipeIgnoredAtStart) return;
    const sigset_t cancels = CancelSignalSet();
    pthread_sigmask(SIG_BLOCK, &cancels, nullptr);  // no cancel note after this point
    RemoveTemporaries();
    if (gProgressLineShown.load()) WriteAll(STDERR_FILENO, "\r\033[K", 4);
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
    raise(SIGPIPE);
    _exit(128 + SIGPIPE);  // not reached: SIGPIPE's default action ends the process
}

int CancelSignal() { return gFirstSignal; }

std::vector<int> CancelSignalNumbers() { return {std::begin(kCancelSignals), std::end(kCancelSignals)}; }

MonitorCancels::MonitorCancels() { gMonitorScopes.fetch_add(1); }
MonitorCancels::~MonitorCancels() { gMonitorScopes.fetch_sub(1); }

HeldSignals::HeldSignals() {
    if (tHeldDepth++ > 0) return;
    const sigset_t set = CancelSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, &tHeldPrevious);
}
HeldSignals::~HeldSignals() {
    if (--tHeldDepth == 0) pthread_sigmask(SIG_SETMASK, &tHeldPrevious, nullptr);
}

int RegisterTemporary(int folder, const std::string &name) {
    if (name.size() > NAME_MAX) return -1;
    for (int i = 0; i < int(std::size(gTemporaries)); ++i) {
        TemporarySlot &slot = gTemporaries[i];
        int expected = TemporarySlot::kFree;
        if (!slot.state.compare_exchange_strong(expected, TemporarySlot::kFilling)) continue;
        slot.folder = folder;
        std::memcpy(slot.name, name.c_str(), name.size() + 1);
        slot.state.store(TemporarySlot::kActive, std::memory_order_release);
        return i;
    }
    return -1;
}

void ForgetTemporary(int slot) {
    if (slot >= 0 && slot < int(std::size(gTemporaries))) gTemporaries[slot].state.store(TemporarySlot::kFree);
}

void SetProgressLineShown(bool shown) { gProgressLineShown.store(shown); }

void SetConsoleCodePageAtEnd(unsigned) {}

void SetCancelNote(const std::string &note) {
    const int next = gNote.load() == 0 ? 1 : 0;
    const size_t length = std::min(note.size(), sizeof gNotes[next] - 2);
    std::memcpy(gNotes[next], note.data(), length);
    gNotes[next][length] = '\n';
    gNotes[next][length + 1] = '\0';
    gNote.store(next);
}

}  // namespace tool
