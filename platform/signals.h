// The tool's answer to SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGXCPU (those
// it was not started ignoring; on Windows, to the
// console's Ctrl-C, Ctrl-Break and close events, taken as SIGINT and SIGHUP),
// and the record of the temporary files a signal must not leave behind.
// platform/signals_posix.cpp and signals_windows.cpp hold the two.
//
// While the command runs or the picture is drawn (a MonitorCancels scope), a
// first signal is only noted: the command's monitor sees it at its next step
// and the run ends as Modeler's cancel button ends it (the renderer, at its
// next look). Anywhere else, and at a second signal, the
// handler removes every registered temporary and ends the process at once
// (exit 128 + N): reading, parsing and formatting hold nothing on disk that
// must be undone, and the moves that put outputs in place run with the
// signals held (HeldSignals), so a run ends either before them or after.
#pragma once

#include <csignal>
#include <string>
#include <vector>

namespace tool {

// Installs the handlers. SIGPIPE and SIGXFSZ are ignored, so that a closed
// pipe or a file-size limit is a write error to report, not a silent death
// (standard output's pipe aside: EndAtClosedStandardOutput).
void InstallCancelSignals();

// Standard output's reader has gone (a write to it failed with EPIPE, as in
// `quorvane ... -o - | head -c 100`): the process ends quietly, killed by
// SIGPIPE as a program that does not ignore it is (the shell's 141), its
// temporaries removed and a drawn progress line cleared first. Returns,
// doing nothing, where the tool was started ignoring SIGPIPE (the closed
// pipe is then an error to report, as GNU tools report it) and on Windows.
void EndAtClosedStandardOutput();

// The first cancel signal received, or 0.
int CancelSignal();

// The signals the handlers answer (on Windows, the POSIX numbers its console
// events stand for); the process each ends has status 128 + its number.
std::vector<int> CancelSignalNumbers();

// While one lives, a first signal is left for the command's monitor (or the renderer's cancel check).
class MonitorCancels {
public:
    MonitorCancels();
    ~MonitorCancels();
    MonitorCancels(const MonitorCancels &) = delete;
    MonitorCancels &operator=(const MonitorCancels &) = delete;
};

// While one lives, the cancel signals wait (they are delivered afterwards).
// Scopes on one thread may nest; the outermost one holds and releases.
class HeldSignals {
public:
    HeldSignals();
    ~HeldSignals();
    HeldSignals(const HeldSignals &) = delete;
    HeldSignals &operator=(const HeldSignals &) = delete;
};

// Registers the file `name` in the folder open as `folder` for removal by
// the handler. Call with the signals held, right after creating the file, so
// that no signal falls between the two. -1 when every place is taken. On
// Windows `folder` is unused and `name` is the file's whole path (UTF-8).
int RegisterTemporary(int folder, const std::string &name);
// The file is gone or put in place: the handler no longer removes it.
void ForgetTemporary(int slot);

// Whether the progress line is drawn on standard error: the handler that
// ends the process clears it first, so that its note starts a clean line.
void SetProgressLineShown(bool shown);

// Windows: the console's output code page the handler that ends the
// process sets back after its note (the tool showed UTF-8 on the console
// for its run: process_start.h); 0, none. Unused on POSIX.
void SetConsoleCodePageAtEnd(unsigned codePage);

// What the handler says when it ends the process ("quorvane: cancelled;
// nothing written" unless set); kept until the next call.
void SetCancelNote(const std::string &note);

}  // namespace tool
