// The real `quorvane` binary run under ptrace(2) and stopped at each system
// call of its main thread that adds, renames or removes a name in a folder
// (link, rename and unlink in all their forms), so that a test can kill it
// just before or just after one, or make one fail: what a SIGKILL or an
// error at each step of putting the outputs in place leaves behind.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/cli/tool_process.h"

namespace tooltest {

// One call that changes a name, as the tool makes it.
struct NameChange {
    long call = 0;     // its number (SYS_linkat, SYS_renameat2, ...)
    int index = 0;     // how many name changes came before it in the run
    int sameCall = 0;  // how many calls of the same number came before it
};

// What is done with a name change.
struct AtNameChange {
    enum Action { Go, KillBefore, KillAfter, Fail } action = Go;
    int error = 0;  // Fail: the errno the call returns without being made
};

struct TracedRun {
    Finished finished;
    int nameChanges = 0;  // how many the run reached
    bool killed = false;  // a KillBefore or KillAfter was carried out
};

// Whether this machine lets a test trace the tool (x86-64 Linux, ptrace allowed).
bool CanTraceTool();

// Runs the tool in `folder` with `args` (standard input /dev/null, its
// output streams kept in `streams`), asking `plan` at each name change.
TracedRun RunTraced(const std::filesystem::path &folder, const std::filesystem::path &streams,
                    const std::vector<std::string> &args, const std::function<AtNameChange(const NameChange &)> &plan);

}  // namespace tooltest
