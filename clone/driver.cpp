/*
 * Closes the survey edit, collects the selected foreground polygons in a second edit, then copies
 * the background layer onto them in a third. RunBuildPhase sets this order, and its two scans
 * reach CollectTarget and CloneOntoTarget as callbacks that share one CloneJob. For each copy the
 * matrix is rebuilt, the points are added and sorted into a map, and the polygons are then built
 * from that map. The result of each foreground scan is handed to the done call of its own edit.
 */
#include "clone/driver.h"

#include "clone/host_tables.h"
#include "clone/messages.h"
#include "clone/placement.h"
#include "clone/point_map.h"
#include "clone/polygon_copy.h"
#include "clone/target_list.h"

namespace {

// One copy of the background on the polygon. EDERR_NONE also when the polygon
// gets no copy because it has no normal or no points.
EDError CloneOnce(CloneJob &job, const EDPolygonInfo &polygon) {
    const MeshEditOp *edit = job.edit;
    double normal[3] = {0.0, 0.0, 0.0};
    double centroid[3] = {0.0, 0.0, 0.0};
    ResetPlacement(job.matrix);
    if (!edit->polyNormal(edit->state, polygon.pol, normal)) return EDERR_NONE;
    if (polygon.numPnts <= 0) return EDERR_NONE;  // a centroid of no points is 0/0

    if (OrientToNormal(job.matrix, normal) != 0) return FailWith(messages::kPlacementRefused);
    PolygonCentroid(edit, polygon, centroid);
    if (!AllFinite(centroid)) return FailWith(messages::kPlacementRefused);  // the copy would have no place
    // Comes after the turn, because OrientToNormal mixes the fourth column too and would rotate a
    // translation set earlier.
    TranslatePlacement(job.matrix, centroid);

    // The same counter held the number of targets and then the previous copy's points; from 0, the
    // new pairs overwrite the old ones from entry 1 on.
    job.fillCount = 0;
    if (edit->pointScan(edit->state, CopyPoint, &job, OPLYR_BG) != EDERR_NONE) return EDERR_BADARGS;
    // FindNewPoint searches by halving, so the keys must be in order before CopyPolygon asks for
    // its corners.
    SortPointMap(job);
    if (edit->polyScan(edit->state, CopyPolygon, &job, OPLYR_BG) != EDERR_NONE) return EDERR_BADARGS;
    return EDERR_NONE;
}

}  // namespace

EDError CollectTarget(void *user, const EDPolygonInfo *polygon) {
    CloneJob &job = *static_cast<CloneJob *>(user);
    if (!(polygon->flags & EDDF_SELECT)) return EDERR_NONE;
    if (job.fillCount >= job.targetCapacity) return FailWith(messages::kTargetOverflow);
    job.targets[job.fillCount++] = polygon->pol;
    return EDERR_NONE;
}

EDError RunClone(CloneJob &job) {
    job.monitor = hostMonitorFuncs->create("Quorvane", "Task...");
    if (job.monitor) {
        // One step per background point and polygon for each target: 6 polygons, 8 points and a
        // capacity of 3 give 42.
        const uint32_t total = (job.bgPolygonCount + job.bgPointCount) * job.targetCapacity;  // modulo 2^32
        job.monitor->init(job.monitor->data, total);
    }
    const EDError result = job.edit->polyScan(job.edit->state, CloneOntoTarget, &job, OPLYR_FG);
    if (job.monitor) {
        job.monitor->done(job.monitor->data);
        hostMonitorFuncs->destroy(job.monitor);
        job.monitor = nullptr;
    }
    return result;
}

EDError CloneOntoTarget(void *user, const EDPolygonInfo *polygon) {
    CloneJob &job = *static_cast<CloneJob *>(user);
    // A polygon standing k times among the targets gets k copies.
    const uint32_t entries = CountTargetEntries(job.targets, job.targetCount, polygon->pol);
    for (uint32_t entry = 0; entry < entries; ++entry) {
        const EDError result = CloneOnce(job, *polygon);
        if (result != EDERR_NONE) return result;
    }
    return EDERR_NONE;
}

int RunBuildPhase(CloneJob &job, LWModCommand &local, MeshEditOp *surveyEdit) {
    surveyEdit->done(surveyEdit->state, EDERR_NONE, 0);

    MeshEditOp *collection = local.editBegin(0, 0, OPSEL_DIRECT);
    if (!collection) return AFUNC_BADLOCAL;
    job.fillCount = 0;
    const EDError collected = collection->polyScan(collection->state, CollectTarget, &job, OPLYR_FG);
    collection->done(collection->state, collected, 0);
    if (collected != EDERR_NONE) return AFUNC_OK;
    // Only the entries the collection filled take part in the build.
    job.targetCount = job.fillCount;
    SortTargets(job.targets, job.targetCount);

    MeshEditOp *build = local.editBegin(0, 0, OPSEL_GLOBAL);
    if (!build) return AFUNC_BADLOCAL;
    job.edit = build;
    const EDError built = RunClone(job);
    build->done(build->state, built, 0);
    return AFUNC_OK;
}
