// What a plug-in promises the host, one entry per rule: a name, its kebab-
// case spelling (the one host/lwhost.h uses beside the function it governs)
// and what it asks. The simulated host checks every one of them on every
// call and keeps the first that a run breaks.
#pragma once

#include <cstddef>

namespace sim {

// clang-format off: one promise a row
#define QUORVANE_PROMISES(X)                                                                                         \
    X(EditStateValid, "edit-state-valid", "every edit call passes the state of an edit the host opened")             \
    X(EditUnusedAfterDone, "edit-unused-after-done", "an edit is not called after its done")                         \
    X(OneEditAtATime, "one-edit-at-a-time", "an edit is closed with done before the next is opened")                 \
    X(EditBeginBuffersZero, "edit-begin-buffers-zero", "editBegin is called with pntBuf and polBuf 0")               \
    X(DoneOnce, "done-once", "done is called once per edit")                                                         \
    X(DoneOutsideScans, "done-outside-scans", "done is not called from inside a scan of its edit")                   \
    X(DoneKnownResult, "done-known-result", "done is given one of the host's EDError codes")                         \
    X(DoneSelmZero, "done-selm-zero", "done is called with selm 0")                                                  \
    X(EditsClosedOnReturn, "edits-closed-on-return", "every edit is closed before the activation returns")           \
    X(ScanKnownLayers, "scan-known-layers", "a scan names OPLYR_FG, OPLYR_BG or both")                               \
    X(ScanCallbackKnownResult, "scan-callback-known-result",                                                         \
      "a scan callback returns one of the host's EDError codes")                                                     \
    X(PointHandleKnown, "point-handle-known", "a point handle is one the host handed out")                           \
    X(PolygonHandleKnown, "polygon-handle-known", "a polygon handle is one the host handed out")                     \
    X(AddPolyPointList, "add-poly-point-list", "addPoly is given a point list when numPnts is above 0")              \
    X(AddPolyPointsOfItsLayer, "add-poly-points-of-its-layer",                                                       \
      "addPoly's points belong to the layer the polygon joins")                                                      \
    X(VMapSelectedBeforeRead, "vmap-selected-before-read",                                                           \
      "pointVGet and pointVPGet follow a pointVSet that found a map")                                                \
    X(VMapWriteHasValues, "vmap-write-has-values", "a vertex-map write of dimension above 0 passes its values")      \
    X(PerPolygonValueAtCorner, "per-polygon-value-at-corner", "a per-polygon value is for a corner of that polygon") \
    X(MonitorInitOnce, "monitor-init-once", "a monitor's init is called once")                                       \
    X(MonitorInitBeforeStep, "monitor-init-before-step", "a monitor is initialised before it steps")                 \
    X(MonitorNoStepAfterDone, "monitor-no-step-after-done", "a monitor does not step after its done")                \
    X(MonitorDoneOnce, "monitor-done-once", "a monitor's done is called once")                                       \
    X(MonitorUnusedAfterDestroy, "monitor-unused-after-destroy", "a monitor is not used after it is destroyed")      \
    X(MonitorDestroyOnce, "monitor-destroy-once", "a monitor is destroyed once")                                     \
    X(MonitorsDestroyedOnReturn, "monitors-destroyed-on-return",                                                     \
      "every monitor is destroyed before the activation returns")                                                    \
    X(CallsInsideActivation, "calls-inside-activation", "the host's tables are called only while an activation runs")
// clang-format on

enum class Promise {
// Each row becomes one enumerator, numbered from 0 in row order: EditStateValid is 0, DoneOnce is
// 4 and CallsInsideActivation is 25. The number is also the index into the text table in
// promises.cpp, which expands the same rows, so the two stay in step when a row is added, removed
// or moved. The first argument of a row must therefore be a unique identifier. Moving a row
// changes the numbers of those after it, so code should use the names and not the numbers.
#define QUORVANE_PROMISE_ENUM(name, spelling, description) name,
    // The list takes the macro to apply as its argument, so this one line produces the whole enum.
    // Each use ends in a comma, and C++ allows the last one before the closing brace.
    QUORVANE_PROMISES(QUORVANE_PROMISE_ENUM)
#undef QUORVANE_PROMISE_ENUM
};

// Each row adds the tokens +1 after the leading 0, so the initialiser reads 0 +1 +1 and so on, and
// gives 26 for the 26 rows above. Being a constant, it can size arrays and feed static assertions;
// promises.cpp compares its table length against it.
inline constexpr size_t kPromiseCount = 0
#define QUORVANE_PROMISE_COUNT(name, spelling, description) +1
    QUORVANE_PROMISES(QUORVANE_PROMISE_COUNT)
#undef QUORVANE_PROMISE_COUNT
    ;

// The kebab-case name and the one-line statement of a promise.
const char *PromiseName(Promise promise);
// Both functions return pointers to string literals, so the caller frees nothing and may keep them
// for the life of the program. For DoneOnce the name is "done-once" and the description is "done
// is called once per edit". Neither function checks the range, so a number cast to Promise must be
// below kPromiseCount.
const char *PromiseDescription(Promise promise);

}  // namespace sim
