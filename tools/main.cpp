// quorvane: the command "Quorvane LE" on mesh files, in a simulated Modeler.
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "tools/cli.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;

// Ctrl-C is the monitor's cancel button: the command sees it at its next step.
void OnInterrupt(int) { interrupted = 1; }

}  // namespace

int main(int argc, char **argv) {
    std::signal(SIGINT, OnInterrupt);
    tool::RunHooks hooks;
    hooks.cancelRequested = [] { return interrupted != 0; };
    std::vector<std::string> args(argv + 1, argv + argc);
    return tool::RunTool(args, stdout, stderr, isatty(fileno(stderr)) != 0, hooks);
}
