// Scans with lambdas, for tests that drive an edit by hand.
#pragma once

#include <functional>

#include "host/lwhost.h"

namespace testing_helpers {

using PolygonVisit = std::function<EDError(const EDPolygonInfo &)>;
using PointVisit = std::function<EDError(const EDPointInfo &)>;

// The scan takes a plain function and a user pointer, so a lambda without captures gets the
// address of visit and calls through it. That address holds only until this function returns. The
// scan's own result goes back to the caller.
inline EDError ScanPolygons(MeshEditOp *edit, EltOpLayer layers, PolygonVisit visit) {
    auto call = [](void *user, const EDPolygonInfo *info) { return (*static_cast<PolygonVisit *>(user))(*info); };
    return edit->polyScan(edit->state, call, &visit, layers);
}

inline EDError ScanPoints(MeshEditOp *edit, EltOpLayer layers, PointVisit visit) {
    auto call = [](void *user, const EDPointInfo *info) { return (*static_cast<PointVisit *>(user))(*info); };
    return edit->pointScan(edit->state, call, &visit, layers);
}

}  // namespace testing_helpers
