// quorvane: the command "Quorvane LE" on mesh files, in a simulated Modeler.
#include <cstdio>

#include "cli/cli.h"
#include "cli/guarded_run.h"
#include "platform/process_start.h"
#include "platform/signals.h"

int main(int argc, char **argv) {
    tool::UseBinaryStandardStreams();
    tool::InstallCancelSignals();
    tool::ShowUtf8OnConsole();
    tool::RunHooks hooks;
    // Ctrl-C is the monitor's cancel button: the command sees it at its next step.
    hooks.cancelRequested = [] { return tool::CancelSignal() != 0; };
    int status = tool::RunGuarded(stderr, [&] {
        const std::vector<std::string> args = tool::CommandLineArguments(argc, argv);
        hooks.commandLineMistake = tool::CommandLineMistake(args);
        return tool::RunTool(args, stdout, stderr, tool::StandardErrorIsTerminal(), hooks);
    });
    if (status == tool::kExitCancelled && tool::CancelSignal() != 0) status = 128 + tool::CancelSignal();
    return status;
}
