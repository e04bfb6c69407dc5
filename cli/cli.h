// The command line of `quorvane`: apply, demo, --help, --version.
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
