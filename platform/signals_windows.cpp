// The console's control events as the tool's cancel signals. Windows runs a
// control handler on a thread of its own, so the handler here may take
// locks: HeldSignals holds the one it takes before it ends the process,
// which is how a run ends either before the moves of its outputs or after.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/utf8_path.h"
#include "platform/signals.h"

namespace tool {

namespace {

// The POSIX numbers the events stand for: the exit status is 128 + N, as there.
constexpr int kInterrupt = 2;  // SIGINT: Ctrl-C, Ctrl-Break
constexpr int kHangUp = 1;     // SIGHUP: the console closed, the user logged off, the system shuts down
constexpr char kDefaultNote[] = "quorvane: cancelled; nothing written\n";

std::atomic<int> gFirstSignal{0};
std::atomic<int> gMonitorScopes{0};
std::atomic<bool> gProgressLineShown{false};
std::atomic<unsigned> gConsoleCodePageAtEnd{0};

// Held by HeldSignals and by everything the handler reads; recursive.
struct HoldLock {
    CRITICAL_SECTION section;
    HoldLock() { InitializeCriticalSection(&section); }
};
HoldLock &Hold() {
    static HoldLock lock;
    return lock;
}

// What the handler reads, never destroyed: an event may come while the
// process runs its exit, after the statics' destructors.
struct HandlerState {
    std::wstring temporaries[16];  // whole paths; empty: free
    std::string note = kDefaultNote;
};
HandlerState &State() {
    static HandlerState *state = new HandlerState;
    return *state;
}

void RemoveTemporaries() {
    for (const std::wstring &path : State().temporaries)
        if (!path.empty()) DeleteFileW(path.c_str());
}

// The note, on a line of its own: a progress line drawn is cleared first.
void WriteNote() {
    std::fflush(stdout), std::fflush(stderr);  // what the tool wrote comes first (a console's streams are buffered)
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == INVALID_HANDLE_VALUE || err == nullptr) return;
    DWORD written = 0;
    if (gProgressLineShown.load()) WriteFile(err, "\r\033[K", 4, &written, nullptr);
    const std::string &note = State().note;
    WriteFile(err, note.data(), DWORD(note.size()), &written, nullptr);
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
    const int signal = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? kInterrupt : kHangUp;
    int expected = 0;
    const bool first = gFirstSignal.compare_exchange_strong(expected, signal);
    // The console going away ends the process whatever the handler says.
    if (first && signal == kInterrupt && gMonitorScopes.load() > 0) return TRUE;  // the command's monitor answers it
    EnterCriticalSection(&Hold().section);  // waits for the moves of a commit to end
    RemoveTemporaries();
    WriteNote();
    if (const unsigned codePage = gConsoleCodePageAtEnd.load()) SetConsoleOutputCP(codePage);
    TerminateProcess(GetCurrentProcess(), UINT(128 + gFirstSignal.load()));
    return TRUE;
}

}  // namespace

void InstallCancelSignals() {
    Hold();
    State();
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

// Windows has no SIGPIPE: a closed pipe on standard output stays an error.
void EndAtClosedStandardOutput() {}

int CancelSignal() { return gFirstSignal.load(); }

std::vector<int> CancelSignalNumbers() { return {kInterrupt, kHangUp}; }

MonitorCancels::MonitorCancels() { gMonitorScopes.fetch_add(1); }
MonitorCancels::~MonitorCancels() { gMonitorScopes.fetch_sub(1); }

HeldSignals::HeldSignals() { EnterCriticalSection(&Hold().section); }
HeldSignals::~HeldSignals() { LeaveCriticalSection(&Hold().section); }

int RegisterTemporary(int, const std::string &name) {
    std::wstring path;
    if (!WidenUtf8(name, path) || path.empty()) return -1;
    const HeldSignals held;
    std::wstring *temporaries = State().temporaries;
    for (int i = 0; i < int(std::size(State().temporaries)); ++i)
        if (temporaries[i].empty()) {
            temporaries[i] = std::move(path);
            return i;
        }
    return -1;
}

void ForgetTemporary(int slot) {
    const HeldSignals held;
    if (slot >= 0 && slot < int(std::size(State().temporaries))) State().temporaries[slot].clear();
}

void SetProgressLineShown(bool shown) { gProgressLineShown.store(shown); }

void SetConsoleCodePageAtEnd(unsigned codePage) { gConsoleCodePageAtEnd.store(codePage); }

void SetCancelNote(const std::string &note) {
    const HeldSignals held;
    State().note = note + "\n";
}

}  // namespace tool
