#include "clone/polygon_copy.h"

#include "clone/clone_job.h"
#include "clone/host_tables.h"
#include "clone/messages.h"
#include "clone/point_map.h"
#include "clone/value_motion.h"
#include "clone/vmap_list.h"

namespace {

// Gives each corner of the new polygon the value its source corner holds for
// the source polygon, in every vertex map, moved with the copy where the map
// holds directions or positions.
EDError CopyCornerValues(const CloneJob &job, const EDPolygonInfo &source, LWPolID copy) {
    const MeshEditOp *edit = job.edit;
    return ForEachVMap(messages::kPolygonVMapCount, [&](LWID type, const char *name, int32_t dim) {
        if (!VMapValueFits(dim, job.maxVMapDim, job.vmapValues)) return FailWith(messages::kPolygonNoValueBuffer);
        if (!edit->pointVSet(edit->state, nullptr, type, name)) return FailWith(messages::kPolygonVSetFailed);
        const ValueMotion motion = MotionOf(type, dim);
        for (int32_t j = 0; j < source.numPnts; ++j) {
            if (!edit->pointVPGet(edit->state, source.points[j], source.pol, job.vmapValues)) continue;
            MoveValue(job.matrix, motion, job.vmapValues);
            const EDError written =
                edit->pntVPMap(edit->state, job.polyPoints[j], copy, type, name, dim, job.vmapValues);
            if (written != EDERR_NONE) return FailWith(messages::kPolygonValueWriteFailed, written);
        }
        return EDERR_NONE;
    });
}

}  // namespace

EDError CopyPolygon(void *user, const EDPolygonInfo *polygon) {
    CloneJob &job = *static_cast<CloneJob *>(user);
    if (job.monitor && job.monitor->step(job.monitor->data, 1) != 0) return EDERR_USERABORT;
    // A polygon larger than the survey measured would overrun the buffer.
    if (!job.polyPoints || polygon->numPnts > job.maxPolySize) return FailWith(messages::kNoPointListBuffer);

    for (int32_t j = 0; j < polygon->numPnts; ++j) {
        LWPntID copy = FindNewPoint(job, polygon->points[j]);
        if (!copy) return FailWith(messages::kCornerNotCopied);
        job.polyPoints[j] = copy;
    }
    const MeshEditOp *edit = job.edit;
    LWPolID added =
        edit->addPoly(edit->state, polygon->type, polygon->pol, polygon->surface, polygon->numPnts, job.polyPoints);
    if (!added) return FailWith(messages::kAddPolyFailed);
    return CopyCornerValues(job, *polygon, added);
}
