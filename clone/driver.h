// The clone driver: collects the target polygons, then makes one copy of the
// background on every target entry inside the build edit, under a monitor.
#pragma once

#include "clone/clone_job.h"
#include "host/lwhost.h"

// Polygon-scan callback of the collection edit (user data: the CloneJob):
// appends each selected polygon to `targets`.
EDError CollectTarget(void *job, const EDPolygonInfo *polygon);
// Runs the build scan with `job.edit` open, under a progress monitor it
// creates and destroys; returns the scan's result unchanged.
EDError RunClone(CloneJob &job);
// Polygon-scan callback of the build edit: one copy per target entry that
// equals the polygon.
EDError CloneOntoTarget(void *job, const EDPolygonInfo *polygon);
// The build phase of the activation, with the background survey edit still
// open: closes it, collects, builds. AFUNC_OK, or AFUNC_BADLOCAL when an edit
// cannot be opened.
int RunBuildPhase(CloneJob &job, LWModCommand &local, MeshEditOp *surveyEdit);
