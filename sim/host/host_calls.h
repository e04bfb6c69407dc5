// Inside the simulated host: the state of one mesh edit, and the wrappers
// that every host call goes through. Each call resolves its context (the
// edit, or the bound host), records itself in the journal, and checks the
// promises about its context before it does its work; a call whose context
// is broken does nothing and answers its failure value.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/host/host.h"

namespace sim {

struct Host::Edit {
    Host *host;
    int number;
    EltOpSelect select;
    bool open = true;
    int depth = 0;  // scans under way
    Document::Mark mark;
    LayerSlice::Mark sliceMark{};  // a slice's host's mark instead
    MeshEditOp op{};
    EDPointInfo pointRecord{};
    int selectedMap = -1;
    std::vector<std::vector<LWPntID>> cornerBuffers;  // one per scan depth
    // The handles of a layer's corners, in corner order, made when a scan of
    // the edit first visits the layer: a layer scanned again and again (the
    // background, once per copy) hands out the same list each time. Remade
    // only while no scan of the layer is under way, so a list a callback
    // holds stays put.
    struct CornerHandles {
        std::vector<LWPntID> handles;
        int scans = 0;  // scans of the layer under way
    };
    std::vector<CornerHandles> cornerHandles;  // by layer
    std::vector<uint32_t> cornerIndexes;
    const char *lastSurfaceName = nullptr;  // pointer the last addPoly named, and its index
    uint32_t lastSurface = 0;
    uint64_t calls[kOpCount] = {};  // calls of each operation within this edit
};

inline bool KnownError(EDError code) { return code >= EDERR_NONE && code <= EDERR_BADVMAP; }

struct HostCalls {
    // ---- Context ------------------------------------------------------------
    // The open edit a state names, journalled and counted, or null after
    // recording what is wrong with it.
    static Host::Edit *EnterEdit(EDStateRef state, Op op, int64_t b = 0, const char *text = nullptr) {
        auto *edit = reinterpret_cast<Host::Edit *>(state);
        if (edit && edit->open && edit->host->bound()) [[likely]] {
            Host &host = *edit->host;
            host.journal.Record(op, edit->number, b, text);
            ++edit->calls[size_t(op)];
            ++host.calls_[size_t(op)];
            return edit;
        }
        return MisusedEdit(edit, op);
    }
    // Records which promise a call on a broken edit state breaks.
    static Host::Edit *MisusedEdit(Host::Edit *edit, Op op);

    // The host a global table's call serves, journalled and counted, or null
    // when no host is bound (no activation runs).
    static Host *EnterTable(Op op, int64_t a = 0, int64_t b = 0, const char *text = nullptr) {
        Host *host = Host::Bound();
        if (!host) [[unlikely]]
            return OutsideActivation();
        host->journal.Record(op, a, b, text);
        ++host->calls_[size_t(op)];
        return host;
    }
    static Host *OutsideActivation();

    // Whether a fault planned at `place` strikes the current call of `op`.
    static bool Strikes(const Place &place, const Host &host, const Host::Edit *edit, Op op) {
        if (place.op != op) return false;
        if (place.edit == 0) return place.call == host.calls_[size_t(op)];
        return edit && place.edit == edit->number && place.call == edit->calls[size_t(op)];
    }
    // Whether one of the planned null answers strikes this call; records it.
    // Inline, so that a run with no faults planned (every run of the tool)
    // pays one test and no call on each AddPoint, AddPoly, PointVSet and write.
    static bool NullAnswer(Host &host, const Host::Edit *edit, Op op) {
        return !host.faults.nullAnswers.empty() && PlannedNullAnswer(host, edit, op);
    }
    static const Faults::ErrorAnswer *ErrorAnswer(Host &host, const Host::Edit *edit, Op op) {
        return host.faults.errorAnswers.empty() ? nullptr : PlannedErrorAnswer(host, edit, op);
    }
    static bool PlannedNullAnswer(Host &host, const Host::Edit *edit, Op op);
    static const Faults::ErrorAnswer *PlannedErrorAnswer(Host &host, const Host::Edit *edit, Op op);

    // ---- Handles --------------------------------------------------------------
    template <HandleScheme S>
    static LWPntID PointHandle(ElementRef point) {
        return reinterpret_cast<LWPntID>(uintptr_t(handle_detail::Encode<S>(ElementKind::Point, point)));
    }
    template <HandleScheme S>
    static LWPolID PolygonHandle(ElementRef polygon) {
        return reinterpret_cast<LWPolID>(uintptr_t(handle_detail::Encode<S>(ElementKind::Polygon, polygon)));
    }
    // The element a handle names; false after recording the breach.
    template <HandleScheme S>
    static bool Point(Host &host, LWPntID handle, ElementRef &point) {
        if (handle_detail::Decode<S>(ElementKind::Point, uint64_t(reinterpret_cast<uintptr_t>(handle)), point) &&
            host.SeesPoint(point))
            return true;
        host.Breach(Promise::PointHandleKnown);
        return false;
    }
    template <HandleScheme S>
    static bool Polygon(Host &host, LWPolID handle, ElementRef &polygon) {
        if (handle_detail::Decode<S>(ElementKind::Polygon, uint64_t(reinterpret_cast<uintptr_t>(handle)), polygon) &&
            host.SeesPolygon(polygon))
            return true;
        host.Breach(Promise::PolygonHandleKnown);
        return false;
    }

    // ---- The tables, by concern -------------------------------------------------
    // Mesh edits and scans (sim/host/edit_calls.cpp).
    // A run of a layer's elements a scan covers, [first, first + count) when
    // the scan starts: elements added during the scan are not visited.
    struct LayerSpan {
        uint32_t layer;
        size_t count;
        uint32_t first = 0;
    };
    template <typename Visit>
    static EDError Walk(Host &host, const Host::Edit &edit, Op op, const std::vector<LayerSpan> &spans, Visit visit);
    // The open edit a scan of `op` (PointScan or PolyScan) runs in, with the
    // spans of its layers; null, the breach recorded, when the state, the
    // layers or the callback (`callback` false: none given) are wrong.
    static Host::Edit *OpenScan(EDStateRef state, Op op, EltOpLayer layers, bool callback,
                                std::vector<LayerSpan> &spans);
    // Calls fn with one record of type Info per element the walk delivers,
    // `fill`(info, layer, index) making it anew for each element (a fault
    // that repeats an element hands it the same record), one scan deeper.
    template <typename Info, typename Fill, typename Callback>
    static EDError Scan(Host::Edit &edit, Op op, const std::vector<LayerSpan> &spans, Fill fill, Callback *fn,
                        void *userData);
    static MeshEditOp *EditBegin(int pntBuf, int polBuf, EltOpSelect select);
    // Every edit call takes the handle scheme, so that one list fills the
    // table (FillEditOps); Done and PointVSet handle no elements and ignore it.
    template <HandleScheme S>
    static void Done(EDStateRef state, EDError result, int selm);
    static void Close(Host::Edit &edit, EDError result);
    template <HandleScheme S>
    static EDError PointScan(EDStateRef state, EDPointScanFunc *fn, void *userData, EltOpLayer layers);
    template <HandleScheme S>
    static EDError PolyScan(EDStateRef state, EDPolyScanFunc *fn, void *userData, EltOpLayer layers);
    // Elements and vertex maps (sim/host/element_calls.cpp).
    template <HandleScheme S>
    static EDPointInfo *PointInfo(EDStateRef state, LWPntID pnt);
    template <HandleScheme S>
    static int PolyNormal(EDStateRef state, LWPolID pol, double normal[3]);
    template <HandleScheme S>
    static LWPntID AddPoint(EDStateRef state, double xyz[3]);
    template <HandleScheme S>
    static LWPolID AddPoly(EDStateRef state, LWID type, LWPolID templ, const char *surface, int numPnts,
                           const LWPntID *points);
    template <HandleScheme S>
    static void *PointVSet(EDStateRef state, void *vmapID, LWID type, const char *name);
    template <HandleScheme S>
    static int PointVGet(EDStateRef state, LWPntID pnt, float *val);
    template <HandleScheme S>
    static int PointVPGet(EDStateRef state, LWPntID pnt, LWPolID pol, float *val);
    template <HandleScheme S>
    static EDError PntVMap(EDStateRef state, LWPntID pnt, LWID type, const char *name, int dim, const float *val);
    template <HandleScheme S>
    static EDError PntVPMap(EDStateRef state, LWPntID pnt, LWPolID pol, LWID type, const char *name, int dim,
                            const float *val);
    // The global tables: objects, messages, monitors (sim/host/table_calls.cpp).
    static void *Global(const char *name, int use);
    static int NumVMaps(LWID type);
    static LWID VMapType(int index);
    static const char *VMapName(LWID type, int index);
    static int VMapDim(LWID type, int index);
    static void ShowMessage(Op kind, const char *title, const char *text);
    static void Info(const char *title, const char *text) { ShowMessage(Op::Info, title, text); }
    static void Error(const char *title, const char *text) { ShowMessage(Op::Error, title, text); }
    static void Warning(const char *title, const char *text) { ShowMessage(Op::Warning, title, text); }
    static LWMonitor *MonitorCreate(const char *title, const char *caption);
    static void MonitorDestroy(LWMonitor *monitor);
    // The live monitor a call names, journalled and counted, or null after recording the breach.
    static MonitorRecord *EnterMonitor(void *data, Op op, int64_t a = 0);
    static void MonitorInit(void *data, unsigned int total);
    static int MonitorStep(void *data, unsigned int n);
    static void MonitorDone(void *data);
    static LWObjectFuncs objectFuncs;
    static LWMessageFuncs messageFuncs;
    static DynaMonitorFuncs monitorFuncs;

    // The edit table of scheme S, and the filler for a scheme chosen at run time.
    template <HandleScheme S>
    static void FillEditOps(MeshEditOp &op);
    static auto EditOpsFiller(HandleScheme scheme) -> void (*)(MeshEditOp &);
};

// Instantiates a template of HostCalls for every handle scheme.
#define QUORVANE_FOR_EACH_SCHEME(M) \
    M(HandleScheme::Ascending)      \
    M(HandleScheme::Descending) M(HandleScheme::TopBit) M(HandleScheme::Mixed) M(HandleScheme::Shuffled)

}  // namespace sim
