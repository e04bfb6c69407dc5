// quorvane: the command "Quorvane LE" on mesh files, in a simulated Modeler.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <new>

#include "tools/cli/cli.h"
#include "tools/signals.h"

int main(int argc, char **argv) {
    tool::InstallCancelSignals();
    tool::RunHooks hooks;
    // Ctrl-C is the monitor's cancel button: the command sees it at its next step.
    hooks.cancelRequested = [] { return tool::CancelSignal() != 0; };
    int status = tool::kExitFailed;
    // What escapes unwinds the run, whose outputs remove their temporaries.
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        status = tool::RunTool(args, stdout, stderr, isatty(fileno(stderr)) != 0, hooks);
    } catch (const std::bad_alloc &) {
        std::fputs("quorvane: out of memory; nothing written\n", stderr);
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "quorvane: %s; nothing written\n", failure.what());
    }
    if (status == tool::kExitCancelled && tool::CancelSignal() != 0) status = 128 + tool::CancelSignal();
    return status;
}
