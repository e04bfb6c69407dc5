// cli/: the command-line tool `quorvane`, the only part that knows the
// command line. It parses the options (this file), runs apply and demo as
// named steps over one run record (run_record.h, run_steps.h: outputs
// planned, inputs read through the table of formats, layers and selection,
// the command run in the simulated Modeler, copies checked, outputs written
// and committed), shows info and the help, and adds the tool's hints and
// warnings around the command's own messages (run_notes.h).
//
// The command line of `quorvane`: apply, demo, info, help, --help, --version.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/apply.h"

namespace tool {

// Runs the tool on its arguments (without the program name). `terminal` says
// whether `err` is a terminal, where the progress bar is drawn.
int RunTool(const std::vector<std::string> &args, std::FILE *out, std::FILE *err, bool terminal,
            const RunHooks &hooks = {});

}  // namespace tool
