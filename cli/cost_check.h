// The run's cost weighed before the command runs (the step WeighCost,
// cli/run_steps.h): the prediction (cli/cost_prediction.h) set against
// what the system can give, with the prediction's margin of error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/cost_prediction.h"

namespace tool {

// What the system can give the run; an empty figure is not checked.
struct SystemRoom {
    std::optional<uint64_t> memory;        // resident memory, swap included
    std::string memoryIs;                  // what `memory` counts ("MemAvailable and SwapFree")
    std::optional<uint64_t> addressSpace;  // the process's limit (ulimit -v)
    std::optional<uint64_t> outputSpace;   // free in the mesh output's folder
};

// Why a run of this prediction cannot fit `room`, even when the prediction
// is too high by its whole margin (kCostPredictionError), with the figures
// and what to change; empty when it may fit. `output` names the mesh output.
std::string CostRefusal(const CostPrediction &prediction, const SystemRoom &room, const std::string &output);

}  // namespace tool
