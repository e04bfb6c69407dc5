/*
 * Stands in for the host during one benchmark run. RunOnThinHost turns a scene's polygons into
 * handle lists, publishes them through gThin and calls the activation, which reaches the tables
 * below through Global and EditBegin. The scans read the scene through gThin, while the add calls
 * only advance counters, one of which becomes the result. Because the callbacks share that one
 * pointer, runs must not overlap or nest.
 */
#include "bench/thin_host.h"

#include <cstring>

#include "host/edit_operations.h"

namespace bench {

namespace {

// Handles: kind in the low bits, index above them; never null.
constexpr uintptr_t kBgPoint = 1, kFgPoint = 2, kBgPolygon = 3, kFgPolygon = 4, kNew = 5;
// Three bits hold the kind, so kinds must stay within 1 to 7. Background polygon 2 becomes (2 <<
// 3) | 3 = 19, and index 0 is still non-null because no kind is 0.
template <typename T>
T Handle(uintptr_t kind, uint64_t index) {
    return reinterpret_cast<T>((uintptr_t(index) << 3) | kind);
}

struct Thin {
    const ThinScene *scene;
    std::vector<std::vector<LWPntID>> bgCorners;
    std::vector<LWPntID> fgCorners;
    EDPointInfo info{};
    uint64_t added = 0, addedPolygons = 0;
    double fgPosition[3] = {0, 0, 0};
};

// Set only while the activation runs; the callbacks dereference it without a check.
Thin *gThin = nullptr;

EDError PointScan(EDStateRef, EDPointScanFunc *fn, void *user, EltOpLayer layers) {
    if (layers != OPLYR_BG) return EDERR_NONE;
    const std::vector<double> &positions = gThin->scene->bgPositions;
    EDPointInfo point{};
    for (size_t i = 0; i < positions.size() / 3; ++i) {
        point.pnt = Handle<LWPntID>(kBgPoint, i);
        std::memcpy(point.position, &positions[i * 3], sizeof point.position);
        // A nonzero result from the callback ends the scan at once and is handed back to the
        // scan's caller.
        if (EDError e = fn(user, &point)) return e;
    }
    return EDERR_NONE;
}

EDError PolyScan(EDStateRef, EDPolyScanFunc *fn, void *user, EltOpLayer layers) {
    EDPolygonInfo polygon{};
    polygon.surface = "Default";
    polygon.type = LWPOLTYPE_FACE;
    if (layers == OPLYR_BG) {
        for (size_t i = 0; i < gThin->bgCorners.size(); ++i) {
            polygon.pol = Handle<LWPolID>(kBgPolygon, i);
            polygon.numPnts = int(gThin->bgCorners[i].size());
            // Points into gThin's own lists, which stay unchanged for the whole run.
            polygon.points = gThin->bgCorners[i].data();
            if (EDError e = fn(user, &polygon)) return e;
        }
        return EDERR_NONE;
    }
    // Every target is reported as selected and shares the same four corner handles; only the
    // polygon handle differs.
    polygon.flags = EDDF_SELECT;
    polygon.numPnts = 4;
    polygon.points = gThin->fgCorners.data();
    for (uint32_t i = 0; i < gThin->scene->targets; ++i) {
        polygon.pol = Handle<LWPolID>(kFgPolygon, i);
        if (EDError e = fn(user, &polygon)) return e;
    }
    return EDERR_NONE;
}

// Each call returns the same struct with the position at the origin, whichever point is asked for.
EDPointInfo *PointInfo(EDStateRef, LWPntID) {
    std::memcpy(gThin->info.position, gThin->fgPosition, sizeof gThin->fgPosition);
    return &gThin->info;
}
int PolyNormal(EDStateRef, LWPolID, double n[3]) {
    n[0] = 0, n[1] = 1, n[2] = 0;
    return 1;
}
// Counting up first makes the first new point (1 << 3) | 5 = 13; the counter doubles as the run's
// result.
LWPntID AddPoint(EDStateRef, double *) { return Handle<LWPntID>(kNew, ++gThin->added); }
LWPolID AddPoly(EDStateRef, LWID, LWPolID, const char *, int, const LWPntID *) {
    return Handle<LWPolID>(kNew, ++gThin->addedPolygons);
}
void *PointVSet(EDStateRef, void *, LWID, const char *) { return gThin; }
int PointVGet(EDStateRef, LWPntID, float *) { return 0; }
int PointVPGet(EDStateRef, LWPntID, LWPolID, float *) { return 0; }
EDError PntVMap(EDStateRef, LWPntID, LWID, const char *, int, const float *) { return EDERR_NONE; }
EDError PntVPMap(EDStateRef, LWPntID, LWPolID, LWID, const char *, int, const float *) { return EDERR_NONE; }
void Done(EDStateRef, EDError, int) {}

MeshEditOp gEdit = QUORVANE_MESH_EDIT_TABLE(nullptr);
MeshEditOp *EditBegin(int, int, EltOpSelect) { return &gEdit; }

int NumVMaps(LWID) { return 1; }
LWID VMapType(int) { return LWVMAP_PICK; }
const char *VMapName(LWID, int) { return "Set"; }
int VMapDim(LWID, int) { return 0; }
LWObjectFuncs gObjects = {NumVMaps, VMapType, VMapName, VMapDim};
void Message(const char *, const char *) {}
LWMessageFuncs gMessages = {Message, Message, Message};
LWMonitor *Create(const char *, const char *) { return nullptr; }
void Destroy(LWMonitor *) {}
DynaMonitorFuncs gMonitors = {Create, Destroy};

void *Global(const char *name, int) {
    if (!std::strcmp(name, LWOBJECTFUNCS_GLOBAL)) return &gObjects;
    if (!std::strcmp(name, LWMESSAGEFUNCS_GLOBAL)) return &gMessages;
    return &gMonitors;
}

}  // namespace

ThinScene MakeThinCube() {
    ThinScene scene;
    // Bit k of i picks the sign on axis k: corner 5 (binary 101) lies at (0.25, -0.25, 0.25). The
    // polygons below rely on this numbering, so 0, 2, 3, 1 is the side at z = -0.25.
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 3; ++k) scene.bgPositions.push_back((i >> k) & 1 ? 0.25 : -0.25);
    scene.bgPolygons = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    return scene;
}

uint64_t RunOnThinHost(const ThinScene &scene, ActivateFunc *activate) {
    Thin thin;
    thin.scene = &scene;
    for (const auto &polygon : scene.bgPolygons) {
        thin.bgCorners.emplace_back();
        for (uint32_t p : polygon) thin.bgCorners.back().push_back(Handle<LWPntID>(kBgPoint, p));
    }
    for (int c = 0; c < 4; ++c) thin.fgCorners.push_back(Handle<LWPntID>(kFgPoint, uint64_t(c)));
    // The corner lists must be complete before this, since the scans hand out pointers into them.
    gThin = &thin;
    LWModCommand command{"", nullptr, EditBegin};
    activate(LWMODCOMMAND_VERSION, Global, &command, nullptr);
    gThin = nullptr;
    return thin.added;
}

}  // namespace bench
