#include "clone/activate.h"

#include "clone/clone_job.h"
#include "clone/driver.h"
#include "clone/host_tables.h"
#include "clone/messages.h"
#include "clone/survey.h"
#include "clone/vmap_list.h"

namespace {

struct Survey {
    uint32_t targetCapacity = 0;
    uint32_t bgPolygonCount = 0;
    int32_t maxPolySize = 0;
    uint32_t bgPointCount = 0;
    int32_t maxVMapDim = -1;
};

// Asks for the three tables in order, keeping each as it comes; false at the
// first that is missing.
bool BindHostTables(GlobalFunc *global) {
    hostObjectFuncs = static_cast<LWObjectFuncs *>(global(LWOBJECTFUNCS_GLOBAL, GFUSE_TRANSIENT));
    if (!hostObjectFuncs) return false;
    hostMessageFuncs = static_cast<LWMessageFuncs *>(global(LWMESSAGEFUNCS_GLOBAL, GFUSE_TRANSIENT));
    if (!hostMessageFuncs) return false;
    hostMonitorFuncs = static_cast<DynaMonitorFuncs *>(global(LWDYNAMONITORFUNCS_GLOBAL, GFUSE_TRANSIENT));
    return hostMonitorFuncs != nullptr;
}

// Ends the run from inside an edit: the message first, then the edit closed.
int Refuse(MeshEditOp *edit, const char *message) {
    ShowError(message);
    edit->done(edit->state, EDERR_NONE, 0);
    return AFUNC_OK;
}

// Ends the run after a host error in a survey scan, without a message.
int Abandon(MeshEditOp *edit, EDError error) {
    edit->done(edit->state, error, 0);
    return AFUNC_OK;
}

// Counts the selected foreground polygons in an edit of its own. True to go
// on; otherwise `result` is the activation's result and no edit is open.
bool SurveyForeground(LWModCommand &local, Survey &survey, int &result) {
    MeshEditOp *edit = local.editBegin(0, 0, OPSEL_DIRECT);
    if (!edit) return result = AFUNC_BADLOCAL, false;
    const EDError scanned = edit->polyScan(edit->state, CountSelected, &survey.targetCapacity, OPLYR_FG);
    if (scanned != EDERR_NONE) return result = Abandon(edit, scanned), false;
    if (!SurveyCountUsable(survey.targetCapacity)) return result = Refuse(edit, messages::kTooManySelected), false;
    edit->done(edit->state, EDERR_NONE, 0);
    return true;
}

// Measures the background and the vertex maps, and checks the content. On
// success the survey edit is left open for the build; otherwise null, with
// `result` set and no edit open.
MeshEditOp *SurveyBackground(LWModCommand &local, Survey &survey, int &result) {
    MeshEditOp *edit = local.editBegin(0, 0, OPSEL_GLOBAL);
    if (!edit) return result = AFUNC_BADLOCAL, nullptr;
    EDError scanned = edit->polyScan(edit->state, CountAll, &survey.bgPolygonCount, OPLYR_BG);
    if (scanned != EDERR_NONE) return result = Abandon(edit, scanned), nullptr;
    if (!SurveyCountUsable(survey.bgPolygonCount)) return result = Refuse(edit, messages::kTooManyBgPolygons), nullptr;
    scanned = edit->polyScan(edit->state, TrackMaxPolySize, &survey.maxPolySize, OPLYR_BG);
    if (scanned != EDERR_NONE) return result = Abandon(edit, scanned), nullptr;
    scanned = edit->pointScan(edit->state, CountAll, &survey.bgPointCount, OPLYR_BG);
    if (scanned != EDERR_NONE) return result = Abandon(edit, scanned), nullptr;
    if (!SurveyCountUsable(survey.bgPointCount)) return result = Refuse(edit, messages::kTooManyBgPoints), nullptr;

    // A background of points alone passes here; the workspace refuses it.
    const char *refusal = nullptr;
    if (survey.targetCapacity == 0) refusal = messages::kNothingSelected;
    else if (survey.bgPointCount == 0) refusal = messages::kEmptyBackground;
    if (!refusal) {
        const int32_t maps = hostObjectFuncs->numVMaps(0);
        if (!VMapCountUsable(maps)) refusal = messages::kPointVMapCount;
        for (int32_t i = 0; !refusal && i < maps; ++i) {
            const int32_t dim = hostObjectFuncs->vmapDim(0, i);
            if (dim >= survey.maxVMapDim) survey.maxVMapDim = dim;
        }
        if (!refusal && survey.maxVMapDim == -1) refusal = messages::kNoUsableVMap;
    }
    if (refusal) return result = Refuse(edit, refusal), nullptr;
    return edit;
}

}  // namespace

int CloneActivate(int version, GlobalFunc *global, void *local, void *) {
    if (version != LWMODCOMMAND_VERSION) return AFUNC_BADVERSION;
    if (!BindHostTables(global)) return AFUNC_BADGLOBAL;
    LWModCommand &command = *static_cast<LWModCommand *>(local);

    Survey survey;
    int result = AFUNC_OK;
    if (!SurveyForeground(command, survey, result)) return result;
    MeshEditOp *surveyEdit = SurveyBackground(command, survey, result);
    if (!surveyEdit) return result;

    // Released by its destructor on every path from here.
    CloneJob job(survey.targetCapacity, survey.bgPointCount, survey.bgPolygonCount, survey.maxVMapDim,
                 survey.maxPolySize);
    if (job.status == kCloneJobNoMemory) return Refuse(surveyEdit, messages::kNoMemoryForJob);
    if (job.status == kCloneJobBadSize) return Refuse(surveyEdit, messages::kJobBadSize);
    return RunBuildPhase(job, command, surveyEdit);
}
