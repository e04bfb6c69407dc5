// The operations of a mesh edit, MeshEditOp's functions, listed once for the
// hosts that serve them (the simulated host, the store host, the thin host)
// and for the simulated host's journal, which names its calls by them.
#pragma once

#include "host/lwhost.h"

// X(field, Name) for each operation, in the order of MeshEditOp's fields:
// `field` is the field, `Name` what a host calls its function for it (and
// the journal its Op).
#define QUORVANE_MESH_EDIT_OPERATIONS(X) \
    X(done, Done)                        \
    X(pointScan, PointScan)              \
    X(polyScan, PolyScan)                \
    X(pointInfo, PointInfo)              \
    X(polyNormal, PolyNormal)            \
    X(addPoint, AddPoint)                \
    X(addPoly, AddPoly)                  \
    X(pointVSet, PointVSet)              \
    X(pointVGet, PointVGet)              \
    X(pointVPGet, PointVPGet)            \
    X(pntVMap, PntVMap)                  \
    X(pntVPMap, PntVPMap)

#define QUORVANE_COUNT_EDIT_OPERATION(field, Name) +1
inline constexpr int kMeshEditOperationCount = 0 QUORVANE_MESH_EDIT_OPERATIONS(QUORVANE_COUNT_EDIT_OPERATION);
#undef QUORVANE_COUNT_EDIT_OPERATION
// An operation added to MeshEditOp and not here fails this.
static_assert(sizeof(MeshEditOp) == sizeof(EDStateRef) + kMeshEditOperationCount * sizeof(void (*)()),
              "QUORVANE_MESH_EDIT_OPERATIONS lists every function of MeshEditOp");

// A MeshEditOp of `edit_state` whose every operation is the function of its Name
// where the macro is used. Designated in field order: an operation out of
// order fails to compile.
#define QUORVANE_MESH_EDIT_ENTRY(field, Name) .field = Name,
#define QUORVANE_MESH_EDIT_TABLE(edit_state) \
    MeshEditOp { .state = (edit_state), QUORVANE_MESH_EDIT_OPERATIONS(QUORVANE_MESH_EDIT_ENTRY) }
