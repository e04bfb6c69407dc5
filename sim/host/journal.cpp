/*
 * Stores recorded calls in one vector in arrival order and answers every query by scanning it.
 * Record filters on the enabled flag before Keep appends, so the scans see just the calls made
 * while it was on. Describe is DescribeLast over the whole length, and both name each operation
 * through OpName.
 */
#include "sim/host/journal.h"

#include "sim/document/text.h"

#include <algorithm>
#include <iterator>

namespace sim {

const char *OpName(Op op) {
    // clang-format off
    static const char *const names[] = {
        "Global",
        "EditBegin",
#define QUORVANE_OP_NAME(field, Name) #Name,
        QUORVANE_MESH_EDIT_OPERATIONS(QUORVANE_OP_NAME)
#undef QUORVANE_OP_NAME
        "NumVMaps",
        "VMapType",
        "VMapName",
        "VMapDim",
        "Info",
        "Error",
        "Warning",
        "MonitorCreate",
        "MonitorInit",
        "MonitorStep",
        "MonitorDone",
        "MonitorDestroy",
    };
    // clang-format on
    static_assert(std::size(names) == kOpCount, "a name for every Op");
    // The assertion checks the number of names, not their order, so a new Op needs its name at the
    // same position in this table.
    return names[int(op)];
}

// Null text is stored as an empty string, which DescribeLast then leaves out.
void Journal::Keep(Op op, int64_t a, int64_t b, const char *text) { calls_.push_back({op, a, b, text ? text : ""}); }

size_t Journal::Count(Op op) const {
    size_t n = 0;
    for (const Call &call : calls_) n += call.op == op;
    return n;
}

// The countdown runs only on a matching op: for Info, Error, Info and nth 1, index 0 lowers nth to
// 0 and index 2 is returned.
long Journal::IndexOf(Op op, size_t nth) const {
    for (size_t i = 0; i < calls_.size(); ++i)
        if (calls_[i].op == op && nth-- == 0) return long(i);
    return -1;
}

std::vector<Call> Journal::Of(Op op) const {
    std::vector<Call> out;
    for (const Call &call : calls_)
        if (call.op == op) out.push_back(call);
    return out;
}

std::string Journal::Describe() const { return DescribeLast(calls_.size()); }

std::string Journal::DescribeLast(size_t count) const {
    std::string out;
    // Clamping the count keeps the unsigned subtraction from wrapping: with 5 calls, a count of 3
    // starts at 2 and a count of 9 starts at 0.
    const size_t first = calls_.size() - std::min(count, calls_.size());
    for (size_t i = first; i < calls_.size(); ++i) {
        const Call &call = calls_[i];
        Append(out, OpName(call.op), " ", std::to_string(call.a), " ", std::to_string(call.b));
        if (!call.text.empty()) Append(out, " \"", call.text, "\"");
        out += "\n";
    }
    return out;
}

}  // namespace sim
