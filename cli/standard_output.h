// What the tool shows on standard output (the help, the version, info's
// report), written and flushed at once, so that a full disk or a device that
// takes nothing is an error and never a cut-off report with exit status 0;
// a reader that has gone (`| head`) ends the tool quietly at SIGPIPE.
#pragma once

#include <cstdio>
#include <string>

namespace tool {

// Writes `text` to `out` and flushes it: kExitOk, or kExitFailed with the
// reason on `err` ("quorvane: standard output: cannot be written: REASON").
// A closed pipe on the process's standard output does not return
// (EndAtClosedStandardOutput, platform/signals.h).
int ShowOnStandardOutput(const std::string &text, std::FILE *out, std::FILE *err);

}  // namespace tool
