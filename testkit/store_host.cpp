/*
 * Lends a mesh command the function tables it calls and carries its calls out on a StoreDocument.
 * Activate binds one State to the thread and runs the command, which fetches its globals by name
 * and opens an edit through EditBegin. The edit's callbacks pass their state through Open and turn
 * handles into checked document indexes before they read or change the document. Done closes the
 * edit, keeping or dropping its changes, and Activate closes one left open. The globals take no
 * host argument, so they find the State through the bound pointer.
 */
#include "testkit/store_host.h"

#include <cstring>
#include <new>

#include "host/edit_operations.h"

namespace bench {

// Everything one host keeps between calls. Its address doubles as the EDStateRef handed to the
// command, so it has to stay put while an edit is open.
struct StoreHost::State {
    explicit State(const MeshArrays &foreground, const MeshArrays &background) : document(foreground, background) {}

    StoreDocument document;
    LWModCommand command{};
    // The table EditBegin returns a pointer to. The next edit overwrites it in place.
    MeshEditOp edit{};
    bool editOpen = false;
    EltOpSelect select = OPSEL_GLOBAL;
    // Scans under way, nested ones counted. Above 0, Done refuses to end the edit, since a scan is
    // still walking the document.
    int scanDepth = 0;
    std::vector<std::vector<LWPntID>> cornerBuffers;  // one per scan depth
    std::vector<uint32_t> cornerIndexes;              // addPoly's points, resolved
    // PointInfo's answer, one record shared by its calls: the next call overwrites what the last
    // one returned.
    EDPointInfo pointRecord{};
    int selectedMap = -1;
    const char *lastMapName = nullptr;  // the name vmapName gave out last, and its map
    LWID lastMapType = 0;
    int lastMap = -1;
    const char *lastSurfaceName = nullptr;  // the same for addPoly's surface
    uint32_t lastSurface = 0;
    LWMonitor monitor{};
    StoreMonitorLog monitorLog;
    std::vector<std::string> errors;
    std::vector<EDError> editResults;
};

namespace {

using State = StoreHost::State;

thread_local State *gBound = nullptr;  // the host of the activation under way

// ---- Handles: (index + 1) << 2, the kind in the low bits; never null -----------

constexpr uintptr_t kPointKind = 1, kPolygonKind = 2;

// Point 0 becomes 1 << 2 | 1 = 5 and polygon 0 becomes 6, so a point and a polygon of the same
// index never share a value.
LWPntID PointHandle(uint32_t index) { return reinterpret_cast<LWPntID>((uintptr_t(index) + 1) << 2 | kPointKind); }
LWPolID PolygonHandle(uint32_t index) { return reinterpret_cast<LWPolID>((uintptr_t(index) + 1) << 2 | kPolygonKind); }

// Leaves `index` alone on failure. Handle 13 taken as a point: the low bits are 1, 13 >> 2 is 3,
// less 1 gives index 2, which passes if the document holds at least 3 points.
bool Resolve(uintptr_t handle, uintptr_t kind, uint32_t count, uint32_t &index) {
    // Below 4 the index part is 0, and taking 1 from it would wrap round to the largest value.
    if ((handle & 3) != kind || handle < 4) return false;
    const uintptr_t resolved = (handle >> 2) - 1;
    if (resolved >= count) return false;
    index = uint32_t(resolved);
    return true;
}
bool ResolvePoint(const State &s, LWPntID handle, uint32_t &index) {
    return Resolve(reinterpret_cast<uintptr_t>(handle), kPointKind, s.document.pointCount(), index);
}
bool ResolvePolygon(const State &s, LWPolID handle, uint32_t &index) {
    return Resolve(reinterpret_cast<uintptr_t>(handle), kPolygonKind, s.document.polygonCount(), index);
}

// The open edit's host, or null for a state that is not one.
State *Open(EDStateRef state) {
    // The pointer is compared with the bound host before it is read, so a stale or foreign state
    // is turned away without touching its memory.
    auto *s = reinterpret_cast<State *>(state);
    return s && s == gBound && s->editOpen ? s : nullptr;
}

// Runs a call that may grow the document or a buffer. Running out of memory
// answers as a host does, with the call's failure value: no exception ever
// reaches the command.
template <typename Result, typename Call>
Result OrWhenOutOfMemory(Result failure, Call call) {
    // The failure value also fixes the result type, which is why calls that fail with nullptr
    // spell the template argument out.
    try {
        return call();
    } catch (const std::bad_alloc &) {
        return failure;
    }
}

// OPSEL_GLOBAL marks an element selected whatever `selected` says. Points are passed false, so
// they carry EDDF_SELECT under OPSEL_GLOBAL alone.
int ElementFlags(const State &s, bool selected) { return s.select == OPSEL_GLOBAL || selected ? EDDF_SELECT : 0; }

// The layers a scan visits, in layer order; false for an unknown selection.
bool ScanLayers(EltOpLayer layers, int scanned[2], int &count) {
    // An unknown bit is refused even next to a known one. Both known bits give the foreground,
    // then the background, and a count of 2.
    if (layers == 0 || (layers & ~(OPLYR_FG | OPLYR_BG))) return false;
    count = 0;
    if (layers & OPLYR_FG) scanned[count++] = kForegroundLayer;
    if (layers & OPLYR_BG) scanned[count++] = kBackgroundLayer;
    return true;
}

// ---- Mesh edit --------------------------------------------------------------------

void Done(EDStateRef state, EDError result, int) {
    State *s = Open(state);
    // An end asked for from inside a scan callback is ignored: the edit stays open and no result
    // is recorded.
    if (!s || s->scanDepth > 0) return;
    s->document.EndEdit(result == EDERR_NONE);
    s->lastMapName = nullptr;  // a map taken back may have been the last one named
    s->editOpen = false;
    s->editResults.push_back(result);
}

EDError PointScan(EDStateRef state, EDPointScanFunc *fn, void *user, EltOpLayer layers) {
    State *s = Open(state);
    int scanned[2], count = 0;
    if (!s || !fn || !ScanLayers(layers, scanned, count)) return EDERR_BADARGS;
    ++s->scanDepth;
    EDError result = EDERR_NONE;
    for (int l = 0; l < count && result == EDERR_NONE; ++l) {
        // The end is fixed before the layer's first callback, so a callback that adds points does
        // not make this loop longer.
        const StoreDocument::Range range = s->document.PointRange(scanned[l]);  // what the layer holds now
        EDPointInfo point{};
        point.layer = scanned[l];
        point.flags = ElementFlags(*s, false);
        for (uint32_t p = range.first; p < range.end && result == EDERR_NONE; ++p) {
            point.pnt = PointHandle(p);
            // Copied into the record, so a callback that adds points, and may move the document's
            // storage, still reads a valid position.
            std::memcpy(point.position, s->document.Position(p), sizeof point.position);
            result = fn(user, &point);
        }
    }
    // A callback's error leaves both loops early but still passes here, which keeps the depth
    // balanced.
    --s->scanDepth;
    return result;
}

EDError PolyScan(EDStateRef state, EDPolyScanFunc *fn, void *user, EltOpLayer layers) {
    State *s = Open(state);
    int scanned[2], count = 0;
    if (!s || !fn || !ScanLayers(layers, scanned, count)) return EDERR_BADARGS;
    // Each depth has its own corner buffer, so a polygon scan inside another does not overwrite
    // the corners the outer callback is reading. The first polygon scan inside a point scan has
    // depth 1 and resizes the list to 2.
    const size_t depth = size_t(s->scanDepth);
    // Growing the list moves the inner vectors, whose heap storage stays where it is, so an outer
    // callback's `polygon.points` remains valid.
    if (s->cornerBuffers.size() <= depth &&
        !OrWhenOutOfMemory(false, [&] { return s->cornerBuffers.resize(depth + 1), true; }))
        return EDERR_NOMEMORY;
    ++s->scanDepth;
    EDError result = EDERR_NONE;
    for (int l = 0; l < count && result == EDERR_NONE; ++l) {
        const StoreDocument::Range range = s->document.PolygonRange(scanned[l]);
        EDPolygonInfo polygon{};
        polygon.layer = scanned[l];
        for (uint32_t f = range.first; f < range.end && result == EDERR_NONE; ++f) {
            // Indexed afresh each time: a nested scan may have grown the list of buffers.
            std::vector<LWPntID> &corners = s->cornerBuffers[depth];
            const uint32_t *source = s->document.Corners(f);
            const uint32_t cornerCount = s->document.CornerCount(f);
            if (!OrWhenOutOfMemory(false, [&] { return corners.resize(cornerCount), true; })) {
                // Leaves by `break` and not by a return, so that scanDepth is still brought down
                // below.
                result = EDERR_NOMEMORY;
                break;
            }
            // `source` points into the document and is used up here, before the callback gets a
            // chance to grow it.
            for (size_t c = 0; c < corners.size(); ++c) corners[c] = PointHandle(source[c]);
            polygon.pol = PolygonHandle(f);
            polygon.flags = ElementFlags(*s, s->document.Selected(f));
            polygon.numPnts = int(corners.size());
            polygon.points = corners.data();
            polygon.surface = s->document.SurfaceName(s->document.Surface(f));
            polygon.type = s->document.Type(f);
            result = fn(user, &polygon);
        }
    }
    --s->scanDepth;
    return result;
}

EDPointInfo *PointInfo(EDStateRef state, LWPntID pnt) {
    State *s = Open(state);
    uint32_t p = 0;
    if (!s || !ResolvePoint(*s, pnt, p)) return nullptr;
    s->pointRecord.pnt = pnt;
    s->pointRecord.layer = s->document.PointLayer(p);
    s->pointRecord.flags = ElementFlags(*s, false);
    std::memcpy(s->pointRecord.position, s->document.Position(p), sizeof s->pointRecord.position);
    return &s->pointRecord;
}

int PolyNormal(EDStateRef state, LWPolID pol, double normal[3]) {
    State *s = Open(state);
    uint32_t f = 0;
    if (!s || !normal || !ResolvePolygon(*s, pol, f)) return 0;
    // So 0 covers a closed edit, a bad handle and a polygon for which the document gives no
    // normal.
    return s->document.Normal(f, normal) ? 1 : 0;
}

LWPntID AddPoint(EDStateRef state, double xyz[3]) {
    State *s = Open(state);
    if (!s || !xyz) return nullptr;
    return OrWhenOutOfMemory<LWPntID>(nullptr, [&] {
        uint32_t p = 0;
        return s->document.AddPoint(xyz, p) ? PointHandle(p) : nullptr;
    });
}

// The surface a new polygon takes: the name given, else the template's.
uint32_t SurfaceFor(State &s, const char *name, int templatePolygon) {
    // With neither a name nor a template the polygon takes surface 0.
    if (!name) return templatePolygon >= 0 ? s.document.Surface(uint32_t(templatePolygon)) : 0;
    // The command passes back the name a scan gave it, the document's own
    // storage: that pointer again needs no hashing.
    if (name == s.lastSurfaceName) return s.lastSurface;
    s.lastSurface = s.document.InternSurface(name);
    // Only the document's own pointer is remembered. A caller's buffer may hold another name at
    // the same address next time, and would then be answered with the wrong surface.
    s.lastSurfaceName = s.document.SurfaceName(s.lastSurface) == name ? name : nullptr;
    return s.lastSurface;
}

LWPolID AddPoly(EDStateRef state, LWID type, LWPolID templ, const char *surface, int numPnts, const LWPntID *points) {
    State *s = Open(state);
    if (!s || numPnts < 0 || (numPnts > 0 && !points)) return nullptr;
    uint32_t templateIndex = 0;
    // A null template is allowed; one that does not resolve fails the call.
    if (templ && !ResolvePolygon(*s, templ, templateIndex)) return nullptr;
    return OrWhenOutOfMemory<LWPolID>(nullptr, [&]() -> LWPolID {
        // All corners are resolved before the surface is interned or the polygon added, so one bad
        // handle leaves the document unchanged. The buffer is kept between calls to save
        // allocations.
        s->cornerIndexes.resize(size_t(numPnts));
        for (int i = 0; i < numPnts; ++i)
            if (!ResolvePoint(*s, points[i], s->cornerIndexes[size_t(i)])) return nullptr;
        const uint32_t surfaceIndex = SurfaceFor(*s, surface, templ ? int(templateIndex) : -1);
        uint32_t f = 0;
        if (!s->document.AddPolygon(type, surfaceIndex, s->cornerIndexes.data(), uint32_t(numPnts), f)) return nullptr;
        return PolygonHandle(f);
    });
}

// The map (type, name). The command names a map by the pointer vmapName
// has just given it, and that one needs no hashing.
int MapNamed(const State &s, LWID type, const char *name) {
    // Both callers rule out a null name first, since null would equal the emptied cache and could
    // bring back a stale lastMap.
    if (name == s.lastMapName && type == s.lastMapType) return s.lastMap;
    return s.document.FindMap(type, name);
}

void *PointVSet(EDStateRef state, void *vmapID, LWID type, const char *name) {
    State *s = Open(state);
    if (!s) return nullptr;
    // Cleared first, so that after a failed selection the value reads return 0 and do not use the
    // map chosen before.
    s->selectedMap = -1;
    int map = -1;
    // An ID is the map's index plus 1, which keeps map 0 from being null: ID 3 means map 2. It
    // takes precedence over type and name.
    if (vmapID) map = int(reinterpret_cast<uintptr_t>(vmapID)) - 1;
    else if (name) map = MapNamed(*s, type, name);
    if (map < 0 || uint32_t(map) >= s->document.mapCount()) return nullptr;
    s->selectedMap = map;
    return reinterpret_cast<void *>(uintptr_t(map) + 1);
}

int PointVGet(EDStateRef state, LWPntID pnt, float *val) {
    State *s = Open(state);
    uint32_t p = 0;
    if (!s || s->selectedMap < 0 || !ResolvePoint(*s, pnt, p)) return 0;
    return s->document.PointValue(uint32_t(s->selectedMap), p, val) ? 1 : 0;
}

int PointVPGet(EDStateRef state, LWPntID pnt, LWPolID pol, float *val) {
    State *s = Open(state);
    uint32_t p = 0, f = 0;
    if (!s || s->selectedMap < 0 || !ResolvePoint(*s, pnt, p) || !ResolvePolygon(*s, pol, f)) return 0;
    return s->document.CornerValue(uint32_t(s->selectedMap), f, p, val) ? 1 : 0;
}

// The map a write goes to, created when it does not exist yet.
EDError WritableMap(State &s, LWID type, const char *name, int dim, const float *val, uint32_t &map) {
    if (!name || dim < 0 || (dim > 0 && !val)) return EDERR_BADARGS;
    int found = MapNamed(s, type, name);
    if (found < 0) found = s.document.MapForWriting(type, name, dim);  // may throw: callers catch
    // An existing map keeps its dimension: writing 3 values to a map of 2 answers EDERR_BADVMAP
    // and stores nothing.
    if (found < 0 || s.document.map(uint32_t(found)).dim != dim) return EDERR_BADVMAP;
    map = uint32_t(found);
    return EDERR_NONE;
}

EDError PntVMap(EDStateRef state, LWPntID pnt, LWID type, const char *name, int dim, const float *val) {
    State *s = Open(state);
    uint32_t p = 0, map = 0;
    if (!s || !ResolvePoint(*s, pnt, p)) return EDERR_BADARGS;
    return OrWhenOutOfMemory(EDERR_NOMEMORY, [&] {
        const EDError error = WritableMap(*s, type, name, dim, val, map);
        if (error == EDERR_NONE) s->document.SetPointValue(map, p, val);
        return error;
    });
}

EDError PntVPMap(EDStateRef state, LWPntID pnt, LWPolID pol, LWID type, const char *name, int dim, const float *val) {
    State *s = Open(state);
    uint32_t p = 0, f = 0, map = 0;
    if (!s || !ResolvePoint(*s, pnt, p) || !ResolvePolygon(*s, pol, f)) return EDERR_BADARGS;
    // Checked before WritableMap, so a point that is no corner of the polygon cannot leave a new
    // map behind.
    if (!s->document.IsCorner(f, p)) return EDERR_BADARGS;
    return OrWhenOutOfMemory(EDERR_NOMEMORY, [&] {
        const EDError error = WritableMap(*s, type, name, dim, val, map);
        if (error != EDERR_NONE) return error;
        return s->document.SetCornerValue(map, f, p, val) ? EDERR_NONE : EDERR_NOMEMORY;
    });
}

MeshEditOp *EditBegin(int, int, EltOpSelect select) {
    State *s = gBound;
    if (!s || s->editOpen) return nullptr;  // one edit at a time
    // editOpen is set only once BeginEdit has succeeded, so running out of memory leaves no edit
    // to end.
    if (!OrWhenOutOfMemory(false, [&] { return s->document.BeginEdit(), true; })) return nullptr;
    s->editOpen = true;
    s->select = select;
    s->selectedMap = -1;
    s->edit = QUORVANE_MESH_EDIT_TABLE(reinterpret_cast<EDStateRef>(s));
    return &s->edit;
}

// ---- Globals ------------------------------------------------------------------------

int NumVMaps(LWID type) { return gBound ? gBound->document.MapCountOfType(type) : 0; }
LWID VMapType(int index) {
    const int map = gBound ? gBound->document.MapOfType(0, index) : -1;
    return map < 0 ? 0 : gBound->document.map(uint32_t(map)).type;
}
const char *VMapName(LWID type, int index) {
    const int map = gBound ? gBound->document.MapOfType(type, index) : -1;
    if (map < 0) return "";
    const StoreMap &named = gBound->document.map(uint32_t(map));
    // The pointer given out is the document's own string. Kept with its map, it lets MapNamed
    // answer by address when the command hands it back.
    gBound->lastMapName = named.name.c_str();
    gBound->lastMapType = named.type;
    gBound->lastMap = map;
    return gBound->lastMapName;
}
int VMapDim(LWID type, int index) {
    const int map = gBound ? gBound->document.MapOfType(type, index) : -1;
    return map < 0 ? -1 : gBound->document.map(uint32_t(map)).dim;
}
LWObjectFuncs gObjectFuncs = {NumVMaps, VMapType, VMapName, VMapDim};

void Error(const char *title, const char *text) {
    if (!gBound) return;
    OrWhenOutOfMemory(false, [&] {
        // Null parts count as empty. A message that cannot be stored for lack of memory is
        // dropped.
        gBound->errors.push_back(std::string(title ? title : "") + ": " + (text ? text : ""));
        return true;
    });
}
void Ignore(const char *, const char *) {}
LWMessageFuncs gMessageFuncs = {Ignore, Error, Ignore};

void MonitorInit(void *data, unsigned int total) {
    auto *log = static_cast<StoreMonitorLog *>(data);
    ++log->initialised;
    // The total is that of the latest init, while steps and the counters add up over the host's
    // whole life.
    log->total = total;
}
int MonitorStep(void *data, unsigned int n) {
    static_cast<StoreMonitorLog *>(data)->steps += n;
    return 0;
}
void MonitorDone(void *data) { ++static_cast<StoreMonitorLog *>(data)->done; }
LWMonitor *MonitorCreate(const char *, const char *) {
    if (!gBound) return nullptr;
    // There is one monitor record per host: a second monitor created before the first is destroyed
    // gets the same pointer and adds to the same log.
    ++gBound->monitorLog.created;
    gBound->monitor = {&gBound->monitorLog, MonitorInit, MonitorStep, MonitorDone};
    return &gBound->monitor;
}
void MonitorDestroy(LWMonitor *monitor) {
    if (gBound && monitor == &gBound->monitor) ++gBound->monitorLog.destroyed;
}
DynaMonitorFuncs gMonitorFuncs = {MonitorCreate, MonitorDestroy};

void *Global(const char *name, int) {
    if (!name) return nullptr;
    if (!std::strcmp(name, LWOBJECTFUNCS_GLOBAL)) return &gObjectFuncs;
    if (!std::strcmp(name, LWMESSAGEFUNCS_GLOBAL)) return &gMessageFuncs;
    if (!std::strcmp(name, LWDYNAMONITORFUNCS_GLOBAL)) return &gMonitorFuncs;
    return nullptr;
}

}  // namespace

StoreHost::StoreHost(const MeshArrays &foreground, const MeshArrays &background)
    : state_(std::make_unique<State>(foreground, background)) {
    // The stored pointer outlives this constructor because State sits on the heap and does not
    // move with the host.
    state_->command = {"", state_.get(), EditBegin};
}

// Defined here, where State is complete: the unique_ptr could not delete a type the header only
// declares.
StoreHost::~StoreHost() = default;

int StoreHost::Activate(ActivateFunc *activate) {
    // Put back on the way out, so one host can be activated from within another's activation on
    // the same thread.
    State *previous = gBound;
    gBound = state_.get();
    const int result = activate(LWMODCOMMAND_VERSION, Global, &state_->command, nullptr);
    if (state_->editOpen) {  // as Modeler would: nothing of it is kept
        // Done ignores calls made during a scan, so the depth has to be cleared before it.
        state_->scanDepth = 0;
        // Has to run before gBound is restored, because Open accepts a state only while it is
        // bound. It adds EDERR_BADARGS to editResults.
        Done(reinterpret_cast<EDStateRef>(state_.get()), EDERR_BADARGS, 0);
    }
    gBound = previous;
    return result;
}

const StoreDocument &StoreHost::document() const { return state_->document; }
const StoreMonitorLog &StoreHost::monitor() const { return state_->monitorLog; }
const std::vector<std::string> &StoreHost::errors() const { return state_->errors; }
const std::vector<EDError> &StoreHost::editResults() const { return state_->editResults; }

}  // namespace bench
