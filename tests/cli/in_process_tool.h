// The tool run in this process, as `quorvane ARGS` would run: its exit
// status and what it wrote to standard output and standard error.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace tooltest {

struct ToolRun {
    int status = -1;
    std::string out, err;
};

inline ToolRun RunInProcess(const std::vector<std::string> &args, const tool::RunHooks &hooks = {}) {
    std::FILE *out = std::tmpfile(), *err = std::tmpfile();
    if (!out || !err) throw std::runtime_error("tmpfile failed");
    ToolRun run{tool::RunTool(args, out, err, false, hooks), "", ""};
    for (auto [file, text] : {std::pair{out, &run.out}, std::pair{err, &run.err}}) {
        std::rewind(file);
        for (int c; (c = std::fgetc(file)) != EOF;) *text += char(c);
        std::fclose(file);
    }
    return run;
}

}  // namespace tooltest
