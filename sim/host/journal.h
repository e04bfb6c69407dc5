// The journal of host calls: every call the plug-in made, in order, with its
// key arguments, so tests can assert the order of events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/edit_operations.h"

namespace sim {

// The host's calls: the edit's own operations named as in host/edit_operations.h.
// clang-format off
enum class Op {
    Global,
    EditBegin,
#define QUORVANE_OP(field, Name) Name,
    QUORVANE_MESH_EDIT_OPERATIONS(QUORVANE_OP)
#undef QUORVANE_OP
    NumVMaps,
    VMapType,
    VMapName,
    VMapDim,
    Info,
    Error,
    Warning,
    MonitorCreate,
    MonitorInit,
    MonitorStep,
    MonitorDone,
    MonitorDestroy,
};
// clang-format on

inline constexpr size_t kOpCount = size_t(Op::MonitorDestroy) + 1;

const char *OpName(Op op);

struct Call {
    Op op;
    int64_t a = 0;  // edit number, selection mode, error code, count, index, ...
    int64_t b = 0;
    std::string text;  // global name, message text, map name, ...
};

class Journal {
public:
    bool enabled = true;

    // Inline, so that a journal that is off costs one test per call.
    void Record(Op op, int64_t a = 0, int64_t b = 0, const char *text = nullptr) {
        if (enabled) Keep(op, a, b, text);
    }
    const std::vector<Call> &calls() const { return calls_; }
    void Clear() { calls_.clear(); }

    size_t Count(Op op) const;
    // Position of the n-th (from 0) call of that kind, or -1.
    long IndexOf(Op op, size_t nth = 0) const;
    std::vector<Call> Of(Op op) const;
    // One line per call, for failure messages; or for the last `count` calls only.
    std::string Describe() const;
    std::string DescribeLast(size_t count) const;

private:
    void Keep(Op op, int64_t a, int64_t b, const char *text);
    std::vector<Call> calls_;
};

}  // namespace sim
