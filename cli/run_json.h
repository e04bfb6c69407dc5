// apply --json: the run as one JSON document on standard output, for batch
// scripts: the files read (format, bytes, layers with their counts), what
// was selected and copied, the result's counts, every warning's text, the
// files written with their bytes, and the cost predicted before the command.
#pragma once

#include <string>

#include "cli/run_record.h"

namespace tool {

// The document of `run` as far as it went: after a dry run, "written" is
// empty and "copied" all zeros.
std::string RunJson(const RunRecord &run);

// Writes RunJson to the run's standard output. False, the run failed and
// the reason on `err`, when it cannot be written.
bool WriteRunJson(RunRecord &run);

}  // namespace tool
