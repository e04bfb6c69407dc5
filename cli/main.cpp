// quorvane: the command "Quorvane LE" on mesh files, in a simulated Modeler.
#include <cstdio>
#include <exception>
#include <new>

#include "cli/cli.h"
#include "cli/run_phase.h"
#include "cli/terminal_text.h"
#include "platform/process_start.h"
#include "platform/signals.h"

int main(int argc, char **argv) {
    tool::UseBinaryStandardStreams();
    tool::InstallCancelSignals();
    tool::ShowUtf8OnConsole();
    tool::RunHooks hooks;
    // Ctrl-C is the monitor's cancel button: the command sees it at its next step.
    hooks.cancelRequested = [] { return tool::CancelSignal() != 0; };
    int status = tool::kExitFailed;
    // What escapes unwinds the run, whose outputs remove their temporaries.
    try {
        const std::vector<std::string> args = tool::CommandLineArguments(argc, argv);
        hooks.commandLineMistake = tool::CommandLineMistake(args);
        status = tool::RunTool(args, stdout, stderr, tool::StandardErrorIsTerminal(), hooks);
    } catch (const std::bad_alloc &) {
        // The run's memory is given back by now; should the message find no
        // room all the same, it goes without its phase.
        try {
            std::fprintf(stderr, "quorvane: %s; nothing written\n",
                         tool::Visible(tool::OutOfMemoryWhile(tool::RunPhase())).c_str());
        } catch (const std::bad_alloc &) {
            std::fputs("quorvane: out of memory; nothing written\n", stderr);
        }
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "quorvane: %s; nothing written\n", tool::Visible(failure.what()).c_str());
    }
    if (status == tool::kExitCancelled && tool::CancelSignal() != 0) status = 128 + tool::CancelSignal();
    return status;
}
