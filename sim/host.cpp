/*
 * Plays the host to a plug-in: answers its lookups of globals, opens mesh edits on the document
 * and records messages and monitors. Activate binds the host to the thread and calls the plug-in;
 * calls that carry an edit state find their host through it, the others through the binding. Edit
 * calls other than Done pass through Use, are journalled, and check their handles before they
 * touch the document, while counters decide which call a fault hits. Misuse is recorded as a
 * breach, and a failed edit is rolled back in Close.
 */
#include "sim/host.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sim {

namespace {
// Set by Host::Binding for the length of an activation. The global lookup and the object, message
// and monitor functions get no host argument and find it here; on a thread without a binding it is
// null, and they answer as if there were nothing.
thread_local Host *gBoundHost = nullptr;

// Holds as long as the codes between these two are contiguous.
bool KnownError(EDError code) { return code >= EDERR_NONE && code <= EDERR_BADVMAP; }

// Callers raise the counter before they ask, so the first call is number 1. Equality makes the
// fault hit once: with faultAt 3 the third call fails and the fourth goes through.
bool IsCall(int counter, int faultAt) { return faultAt != 0 && counter == faultAt; }
}  // namespace

// One edit's state, which MeshEditOp::state points to. editStates_ holds it through a pointer, so
// neither it nor its op moves when later edits are added. Closing clears `open` and frees nothing,
// so that a call after done can still be recognised.
struct Host::Edit {
    Host *host;
    // Counts from 1; the edit's record is editRecords_[number - 1].
    int number;
    EltOpSelect select;
    bool open = true;
    int depth = 0;  // scans under way
    Document::Mark mark;
    MeshEditOp op{};
    // PointInfo's answer lives here, so each successful call overwrites the one before.
    EDPointInfo pointRecord{};
    // Chosen by PointVSet and read by PointVGet and PointVPGet; -1 means none.
    int selectedMap = -1;
    std::vector<std::vector<LWPntID>> cornerBuffers;  // one per scan depth
    std::vector<uint32_t> cornerIndexes;
    const char *lastSurfaceName = nullptr;  // pointer the last addPoly named, and its index
    uint32_t lastSurface = 0;
};

// The functions the plug-in calls. Everything reaches its host through the
// edit state or the bound host; nothing here throws into the plug-in.
struct HostCalls {
    static Host *Bound() { return gBoundHost; }

    // The open edit a state names, or null after recording what is wrong with it.
    static Host::Edit *Use(EDStateRef state) {
        auto *edit = reinterpret_cast<Host::Edit *>(state);
        if (edit && edit->open) [[likely]]
            return edit;
        return Misused(edit);
    }

    [[gnu::noinline]] static Host::Edit *Misused(Host::Edit *edit) {
        // A null state names no host, so the breach goes to the bound one, if there is one.
        if (!edit) {
            if (Host *host = Bound()) host->Breach("edit call with a null state");
            return nullptr;
        }
        if (!edit->open) {
            edit->host->Breach("call into an edit after its done");
            return nullptr;
        }
        return edit;
    }

    // ---- Globals and the local record ----------------------------------------
    static void *Global(const char *name, int use) {
        Host *host = Bound();
        if (!host) return nullptr;
        // Recorded before the checks, so a null or unknown name shows in the journal too.
        host->journal.Record(Op::Global, use, 0, name);
        if (!name) return nullptr;
        if (host->faults.missingGlobals.count(name)) return nullptr;
        if (std::strcmp(name, LWOBJECTFUNCS_GLOBAL) == 0) return &objectFuncs;
        if (std::strcmp(name, LWMESSAGEFUNCS_GLOBAL) == 0) return &messageFuncs;
        if (std::strcmp(name, LWDYNAMONITORFUNCS_GLOBAL) == 0) return &monitorFuncs;
        return nullptr;
    }

    static MeshEditOp *EditBegin(int pntBuf, int polBuf, EltOpSelect select) {
        Host *host = Bound();
        if (!host) return nullptr;
        // This is the number the edit gets if it opens. A call stopped by the fault uses none up,
        // so the next one shows the same number.
        host->journal.Record(Op::EditBegin, select, int64_t(host->editRecords_.size()) + 1);
        (void)pntBuf;
        (void)polBuf;
        // Fails before BeginEdit, so there is nothing to undo.
        if (IsCall(++host->editBeginCalls_, host->faults.editBeginNullAt)) return nullptr;
        if (host->openEdits_ > 0) host->Breach("two edits open at once");
        auto edit = std::make_unique<Host::Edit>();
        edit->host = host;
        edit->number = int(host->editRecords_.size()) + 1;
        edit->select = select;
        edit->mark = host->document.BeginEdit();
        MeshEditOp &op = edit->op;
        host->fillEditOps_(op);
        op.state = reinterpret_cast<EDStateRef>(edit.get());
        host->editRecords_.push_back({edit->number, select});
        host->editStates_.push_back(std::move(edit));
        host->maxOpenEdits_ = std::max(host->maxOpenEdits_, ++host->openEdits_);
        return &host->editStates_.back()->op;
    }

    // The edit's table for handles of scheme S: each scheme has its own
    // functions, so none of them asks which scheme it serves.
    template <HandleScheme S>
    static void FillEditOps(MeshEditOp &op) {
        op.done = Done;
        op.pointScan = PointScan<S>;
        op.polyScan = PolyScan<S>;
        op.pointInfo = PointInfo<S>;
        op.polyNormal = PolyNormal<S>;
        op.addPoint = AddPoint<S>;
        op.addPoly = AddPoly<S>;
        op.pointVSet = PointVSet;
        op.pointVGet = PointVGet<S>;
        op.pointVPGet = PointVPGet<S>;
        op.pntVMap = PntVMap<S>;
        op.pntVPMap = PntVPMap<S>;
    }

    // Used once, in the constructor: the choice of scheme ends up in a function pointer that
    // EditBegin calls for each edit.
    static auto EditOpsFiller(HandleScheme scheme) -> void (*)(MeshEditOp &) {
        switch (scheme) {
        case HandleScheme::Ascending: return FillEditOps<HandleScheme::Ascending>;
        case HandleScheme::Descending: return FillEditOps<HandleScheme::Descending>;
        case HandleScheme::TopBit: return FillEditOps<HandleScheme::TopBit>;
        case HandleScheme::Mixed: return FillEditOps<HandleScheme::Mixed>;
        case HandleScheme::Shuffled: return FillEditOps<HandleScheme::Shuffled>;
        }
        return FillEditOps<HandleScheme::Ascending>;
    }

    // ---- Mesh edit -------------------------------------------------------------
    static void Done(EDStateRef state, EDError result, int selm) {
        // Does not go through Use: a second done gets a breach of its own, and a null state is
        // ignored.
        auto *edit = reinterpret_cast<Host::Edit *>(state);
        if (!edit) return;
        Host *host = edit->host;
        host->journal.Record(Op::Done, edit->number, result);
        (void)selm;
        if (!edit->open) {
            host->Breach("done called twice");
            return;
        }
        // This breach and the next still let the edit close; an unknown code counts as a failure
        // there and rolls the edit back.
        if (edit->depth > 0) host->Breach("done called inside a scan");
        if (!KnownError(result)) host->Breach("done with an unknown EDError");
        Close(*edit, result);
    }

    // Shared by Done and by Activate, which closes what a plug-in left open. Any result but
    // EDERR_NONE undoes the edit's changes.
    static void Close(Host::Edit &edit, EDError result) {
        Host *host = edit.host;
        if (result != EDERR_NONE) host->document.Rollback(edit.mark);
        host->document.EndEdit();
        edit.open = false;
        --host->openEdits_;
        EditRecord &record = host->editRecords_[size_t(edit.number - 1)];
        record.closed = true;
        record.result = result;
    }

    // Layers a scan covers, with their element counts when it starts: elements
    // added during the scan are not visited.
    struct LayerSpan {
        uint32_t layer;
        size_t count;
    };

    static bool ScanLayers(Host &host, EltOpLayer layers, bool points, std::vector<LayerSpan> &spans) {
        // Refuses an empty selection and bits other than the two; the scans then return
        // EDERR_BADARGS.
        if (layers & ~(OPLYR_FG | OPLYR_BG) || layers == 0) {
            host.Breach("scan of an unknown layer selection");
            return false;
        }
        const Document &document = host.document;
        // In document order, whichever roles are asked for.
        const std::vector<uint32_t> &fg = document.LayersWithRole(LayerRole::Foreground);
        const std::vector<uint32_t> &bg = document.LayersWithRole(LayerRole::Background);
        const std::vector<uint32_t> none;
        const std::vector<uint32_t> &first = (layers & OPLYR_FG) ? fg : none, &second = (layers & OPLYR_BG) ? bg : none;
        size_t i = 0, j = 0;
        while (i < first.size() || j < second.size()) {
            // Merges two lists that must each rise: foreground {0, 2} and background {1} give 0,
            // 1, 2. When second has run out, the loop condition guarantees that first has not.
            const bool takeFirst = j == second.size() || (i < first.size() && first[i] < second[j]);
            const uint32_t layer = takeFirst ? first[i++] : second[j++];
            const Layer &source = document.layer(layer);
            spans.push_back({layer, points ? source.pointCount() : source.polygonCount()});
        }
        return true;
    }

    // Walks the spans, or cycles through them when the scan-length fault asks
    // for a fixed number of calls; `visit` returns the callback's result.
    template <typename Visit>
    static EDError Walk(Host &host, int scanNumber, const std::vector<LayerSpan> &spans, Visit visit) {
        uint64_t total = 0;
        for (const LayerSpan &span : spans) total += span.count;
        uint64_t calls = total;
        // The fault replaces the count only if there is an element to deliver; with total 0 the
        // search for the next span would never end. Three elements and a length of 5 are visited
        // as 1, 2, 3, 1, 2.
        if (auto length = host.faults.scanLengths.find(scanNumber); length != host.faults.scanLengths.end())
            calls = total == 0 ? 0 : length->second;
        const auto &errorFault = host.faults.scanError;
        // 0 never matches, as delivered starts at 1. A fault at element 3 lets two callbacks
        // through and fails in place of the third; one past the last call has no effect.
        const uint64_t failAt = errorFault.scan == scanNumber ? errorFault.element : 0;
        size_t spanIndex = 0, within = 0;
        for (uint64_t delivered = 1; delivered <= calls; ++delivered) {
            if (delivered == failAt) {
                ++host.scanErrorsInjected_;
                return errorFault.code;
            }
            // Passes over empty layers and wraps to the first span. With counts {2, 0, 1} the
            // third delivery leaves span 0, skips span 1 and lands in span 2.
            while (within >= spans[spanIndex].count) {
                within = 0;
                if (++spanIndex == spans.size()) spanIndex = 0;
            }
            EDError result = visit(spans[spanIndex].layer, within++);
            if (!KnownError(result)) host.Breach("scan callback returned an unknown EDError");
            if (result != EDERR_NONE) return result;
        }
        return EDERR_NONE;
    }

    // In a global edit everything counts as selected. Points are passed in as unselected, so they
    // carry the flag in a global edit alone.
    static int ElementFlags(const Host::Edit &edit, bool selected) {
        return edit.select == OPSEL_GLOBAL || selected ? EDDF_SELECT : 0;
    }

    // Calls fn for the points of the chosen layers through Walk. The record it passes is a single
    // local one, refilled between calls, so a plug-in must copy what it wants to keep.
    template <HandleScheme S>
    static EDError PointScan(EDStateRef state, EDPointScanFunc *fn, void *userData, EltOpLayer layers) {
        Host::Edit *edit = Use(state);
        if (!edit) return EDERR_BADARGS;
        Host &host = *edit->host;
        // The number is taken before the other arguments are checked, so a scan refused for them
        // uses one up too.
        int scanNumber = ++host.scanCalls_;
        host.journal.Record(Op::PointScan, edit->number, layers);
        std::vector<LayerSpan> spans;
        if (!fn || !ScanLayers(host, layers, true, spans)) return EDERR_BADARGS;
        // Lets Done notice a call from inside the scan, and gives a nested PolyScan a slot of its
        // own.
        ++edit->depth;
        EDPointInfo info{};
        size_t recorded = SIZE_MAX, recordedLayer = SIZE_MAX;  // a scan that cycles one element reuses its record
        EDError result = Walk(host, scanNumber, spans, [&](uint32_t layer, size_t k) {
            if (k != recorded || layer != recordedLayer) {
                const Layer &source = host.document.layer(layer);
                info.pnt = PointHandle<S>({layer, uint32_t(k)});
                info.layer = source.number;
                info.flags = ElementFlags(*edit, false);
                std::memcpy(info.position, source.position(uint32_t(k)).data(), sizeof info.position);
                recorded = k;
                recordedLayer = layer;
            }
            return fn(userData, &info);
        });
        --edit->depth;
        return result;
    }

    template <HandleScheme S>
    static EDError PolyScan(EDStateRef state, EDPolyScanFunc *fn, void *userData, EltOpLayer layers) {
        Host::Edit *edit = Use(state);
        if (!edit) return EDERR_BADARGS;
        Host &host = *edit->host;
        int scanNumber = ++host.scanCalls_;
        host.journal.Record(Op::PolyScan, edit->number, layers);
        std::vector<LayerSpan> spans;
        if (!fn || !ScanLayers(host, layers, false, spans)) return EDERR_BADARGS;
        // The outermost scan takes slot 0 and one started from its callback slot 1, so the inner
        // one does not overwrite the corners the outer callback still holds.
        size_t depth = size_t(edit->depth++);
        // Growing the list moves the inner vectors but not their contents, so an outer info.points
        // stays valid.
        if (edit->cornerBuffers.size() <= depth) edit->cornerBuffers.resize(depth + 1);
        EDPolygonInfo info{};
        size_t recorded = SIZE_MAX, recordedLayer = SIZE_MAX;
        EDError result = Walk(host, scanNumber, spans, [&](uint32_t layer, size_t k) {
            if (k != recorded || layer != recordedLayer) {
                const Layer &source = host.document.layer(layer);
                const uint32_t index = uint32_t(k);
                const PolygonRecord &polygon = source.polygon(index);
                // Indexed afresh each call: a nested scan may have grown the list.
                std::vector<LWPntID> &corners = edit->cornerBuffers[depth];
                corners.resize(polygon.cornerCount);
                for (uint32_t c = 0; c < polygon.cornerCount; ++c)
                    corners[c] = PointHandle<S>({layer, source.corner(index, c)});
                info.pol = PolygonHandle<S>({layer, index});
                info.layer = source.number;
                info.flags = ElementFlags(*edit, polygon.selected);
                info.numPnts = int(polygon.cornerCount);
                info.points = corners.data();
                // The document's own string, which SurfaceIndex can recognise by its address when
                // it comes back.
                info.surface = host.document.SurfaceName(polygon.surface).c_str();
                info.type = polygon.type;
                recorded = k;
                recordedLayer = layer;
            }
            return fn(userData, &info);
        });
        --edit->depth;
        return result;
    }

    // A layer and an index packed into a pointer type. It addresses no memory; Point turns it
    // back.
    template <HandleScheme S>
    static LWPntID PointHandle(ElementRef point) {
        return reinterpret_cast<LWPntID>(uintptr_t(handle_detail::Encode<S>(ElementKind::Point, point)));
    }
    template <HandleScheme S>
    static LWPolID PolygonHandle(ElementRef polygon) {
        return reinterpret_cast<LWPolID>(uintptr_t(handle_detail::Encode<S>(ElementKind::Polygon, polygon)));
    }

    // Decodes a handle and checks that the element exists now, so one past the end of its layer is
    // refused. `point` is meant to be used only when this returns true.
    template <HandleScheme S>
    static bool Point(Host &host, LWPntID handle, ElementRef &point) {
        if (handle_detail::Decode<S>(ElementKind::Point, uint64_t(reinterpret_cast<uintptr_t>(handle)), point) &&
            point.layer < host.document.layerCount() && point.index < host.document.layer(point.layer).pointCount())
            return true;
        host.Breach("unknown point handle");
        return false;
    }

    template <HandleScheme S>
    static bool Polygon(Host &host, LWPolID handle, ElementRef &polygon) {
        if (handle_detail::Decode<S>(ElementKind::Polygon, uint64_t(reinterpret_cast<uintptr_t>(handle)), polygon) &&
            polygon.layer < host.document.layerCount() &&
            polygon.index < host.document.layer(polygon.layer).polygonCount())
            return true;
        host.Breach("unknown polygon handle");
        return false;
    }

    template <HandleScheme S>
    static EDPointInfo *PointInfo(EDStateRef state, LWPntID pnt) {
        Host::Edit *edit = Use(state);
        if (!edit) return nullptr;
        Host &host = *edit->host;
        host.journal.Record(Op::PointInfo, edit->number);
        ElementRef point{};
        if (!Point<S>(host, pnt, point)) return nullptr;
        const Layer &layer = host.document.layer(point.layer);
        edit->pointRecord.pnt = pnt;
        edit->pointRecord.layer = layer.number;
        edit->pointRecord.flags = ElementFlags(*edit, false);
        std::memcpy(edit->pointRecord.position, layer.position(point.index).data(), sizeof edit->pointRecord.position);
        return &edit->pointRecord;
    }

    // Answers 1 with a normal or 0 without one, and on 0 leaves `normal` untouched. The faults
    // come first: a polygon listed as missing has none, and an override is handed over as given,
    // without being scaled to length 1.
    template <HandleScheme S>
    static int PolyNormal(EDStateRef state, LWPolID pol, double normal[3]) {
        Host::Edit *edit = Use(state);
        if (!edit) return 0;
        Host &host = *edit->host;
        host.journal.Record(Op::PolyNormal, edit->number);
        ElementRef polygon{};
        if (!Polygon<S>(host, pol, polygon) || !normal) return 0;
        if (!host.faults.polyNormalMissing.empty() && host.faults.polyNormalMissing.count(polygon)) return 0;
        Vec3 n;
        if (auto found = host.faults.polyNormalOverride.find(polygon); found != host.faults.polyNormalOverride.end())
            n = found->second;
        else if (!NewellNormal(host.document, polygon, n))
            return 0;
        normal[0] = n[0];
        normal[1] = n[1];
        normal[2] = n[2];
        return 1;
    }

    // Adds to the first foreground layer, whichever layers were scanned; null when there is none.
    template <HandleScheme S>
    static LWPntID AddPoint(EDStateRef state, double xyz[3]) {
        Host::Edit *edit = Use(state);
        if (!edit) return nullptr;
        Host &host = *edit->host;
        host.journal.Record(Op::AddPoint, edit->number);
        if (IsCall(++host.addPointCalls_, host.faults.addPointNullAt) || !xyz) return nullptr;
        int layer = host.document.FirstLayer(LayerRole::Foreground);
        if (layer < 0) return nullptr;
        const uint32_t point = host.document.AppendPoint(uint32_t(layer), {xyz[0], xyz[1], xyz[2]});
        return PointHandle<S>({uint32_t(layer), point});
    }

    static uint32_t SurfaceIndex(Host::Edit &edit, const char *name, const PolygonRecord *templatePolygon) {
        Document &document = edit.host->document;
        // Without a name the template's surface is taken, and surface 0 when there is no template
        // either.
        if (!name) return templatePolygon ? templatePolygon->surface : 0;
        // Plug-ins pass back the name a scan gave them, which is the host's own
        // storage and never changes: skip the hash when that pointer comes again.
        if (name == edit.lastSurfaceName) return edit.lastSurface;
        edit.lastSurface = document.InternSurface(name);
        // Remembered only when the pointer is the document's own: a plug-in's buffer may hold
        // another name at the same address next time. Null cannot match later, as a null name has
        // returned above.
        edit.lastSurfaceName = document.SurfaceName(edit.lastSurface).c_str() == name ? name : nullptr;
        return edit.lastSurface;
    }

    // Adds a polygon to the first foreground layer. The template and every corner are checked
    // before AppendPolygon, so a call refused for one of them adds no polygon.
    template <HandleScheme S>
    static LWPolID AddPoly(EDStateRef state, LWID type, LWPolID templ, const char *surface, int numPnts,
                           const LWPntID *points) {
        Host::Edit *edit = Use(state);
        if (!edit) return nullptr;
        Host &host = *edit->host;
        host.journal.Record(Op::AddPoly, edit->number, numPnts, surface);
        if (IsCall(++host.addPolyCalls_, host.faults.addPolyNullAt) || numPnts < 0) return nullptr;
        if (numPnts > 0 && !points) {
            host.Breach("addPoly without a point list");
            return nullptr;
        }
        const PolygonRecord *templatePolygon = nullptr;
        if (templ) {
            ElementRef source{};
            if (!Polygon<S>(host, templ, source)) return nullptr;
            templatePolygon = &host.document.layer(source.layer).polygon(source.index);
        }
        const int layer = host.document.FirstLayer(LayerRole::Foreground);
        if (layer < 0) return nullptr;
        edit->cornerIndexes.resize(size_t(numPnts));
        for (int i = 0; i < numPnts; ++i) {
            ElementRef point{};
            if (!Point<S>(host, points[i], point)) return nullptr;
            // Corners are passed on as point indexes within the polygon's layer, so a point of
            // another layer could not be named.
            if (point.layer != uint32_t(layer)) {
                host.Breach("addPoly with a point of another layer");
                return nullptr;
            }
            edit->cornerIndexes[size_t(i)] = point.index;
        }
        // Comes after the corner checks, so that a polygon refused there interns no new surface
        // name.
        const uint32_t surfaceIndex = SurfaceIndex(*edit, surface, templatePolygon);
        uint32_t index = 0;
        if (!host.document.AppendPolygon(uint32_t(layer), edit->cornerIndexes.data(), uint32_t(numPnts), surfaceIndex,
                                         type, index))
            return nullptr;
        if (templatePolygon) host.document.InheritTags(uint32_t(layer), index, *templatePolygon);
        return PolygonHandle<S>({uint32_t(layer), index});
    }

    static void *PointVSet(EDStateRef state, void *vmapID, LWID type, const char *name) {
        Host::Edit *edit = Use(state);
        if (!edit) return nullptr;
        Host &host = *edit->host;
        host.journal.Record(Op::PointVSet, edit->number, type, name);
        // Dropped first, so a call that fails leaves no map selected and PointVGet then answers 0.
        edit->selectedMap = -1;
        if (IsCall(++host.pointVSetCalls_, host.faults.pointVSetNullAt)) return nullptr;
        // An ID is the map number plus 1, so that map 0 does not look like null. When one is
        // given, type and name are not consulted.
        int map = vmapID ? int(reinterpret_cast<uintptr_t>(vmapID)) - 1 : name ? host.document.FindVMap(type, name) : -1;
        if (map < 0 || size_t(map) >= host.document.vmaps().size()) return nullptr;
        edit->selectedMap = map;
        return reinterpret_cast<void *>(uintptr_t(map) + 1);
    }

    // Reads the point's value in the selected map; 0 covers a bad handle, no selected map and a
    // point without a value alike.
    template <HandleScheme S>
    static int PointVGet(EDStateRef state, LWPntID pnt, float *val) {
        Host::Edit *edit = Use(state);
        if (!edit) return 0;
        Host &host = *edit->host;
        host.journal.Record(Op::PointVGet, edit->number);
        ElementRef point{};
        if (!Point<S>(host, pnt, point) || edit->selectedMap < 0) return 0;
        return host.document.GetPointValue(uint32_t(edit->selectedMap), point.layer, point.index, val) ? 1 : 0;
    }

    template <HandleScheme S>
    static int PointVPGet(EDStateRef state, LWPntID pnt, LWPolID pol, float *val) {
        Host::Edit *edit = Use(state);
        if (!edit) return 0;
        Host &host = *edit->host;
        host.journal.Record(Op::PointVPGet, edit->number);
        ElementRef point{}, polygon{};
        if (!Point<S>(host, pnt, point) || !Polygon<S>(host, pol, polygon) || edit->selectedMap < 0) return 0;
        // A point of another layer cannot be a corner here; it reads as having no value, with no
        // breach.
        if (point.layer != polygon.layer) return 0;
        return host.document.GetPolygonValue(uint32_t(edit->selectedMap), polygon.layer, polygon.index, point.index, val)
                   ? 1
                   : 0;
    }

    // The map a write goes to, created when it does not exist yet.
    static EDError WritableMap(Host &host, LWID type, const char *name, int dim, const float *val, uint32_t &map) {
        // These tests come before the lookup, so a malformed write creates no map. With dim 0
        // there are no values to pass and val may be null.
        if (!name || dim < 0) return EDERR_BADARGS;
        if (dim > 0 && !val) {
            host.Breach("vertex-map write without values");
            return EDERR_BADARGS;
        }
        int found = host.document.FindVMap(type, name);
        if (found < 0) found = int(host.document.AddVMap(type, name, dim));
        const VMapList &maps = host.document.vmaps();
        // A map keeps the dimension it was made with: writing 3 floats to a map of 2 fails with
        // EDERR_BADVMAP.
        if (maps[uint32_t(found)].dim != dim) return EDERR_BADVMAP;
        map = uint32_t(found);
        return EDERR_NONE;
    }

    template <HandleScheme S>
    static EDError PntVMap(EDStateRef state, LWPntID pnt, LWID type, const char *name, int dim, const float *val) {
        Host::Edit *edit = Use(state);
        if (!edit) return EDERR_BADARGS;
        Host &host = *edit->host;
        host.journal.Record(Op::PntVMap, edit->number, dim, name);
        if (IsCall(++host.pntVMapCalls_, host.faults.pntVMapErrorAt)) return host.faults.pntVMapError;
        ElementRef point{};
        // Checked before WritableMap, so an unknown handle creates no map.
        if (!Point<S>(host, pnt, point)) return EDERR_BADARGS;
        uint32_t map = 0;
        if (EDError error = WritableMap(host, type, name, dim, val, map)) return error;
        host.document.WritePointValue(map, point.layer, point.index, val);
        return EDERR_NONE;
    }

    // Writes a value that belongs to one corner, so a point shared by two polygons can hold a
    // different value in each.
    template <HandleScheme S>
    static EDError PntVPMap(EDStateRef state, LWPntID pnt, LWPolID pol, LWID type, const char *name, int dim,
                            const float *val) {
        Host::Edit *edit = Use(state);
        if (!edit) return EDERR_BADARGS;
        Host &host = *edit->host;
        host.journal.Record(Op::PntVPMap, edit->number, dim, name);
        if (IsCall(++host.pntVPMapCalls_, host.faults.pntVPMapErrorAt)) return host.faults.pntVPMapError;
        ElementRef point{}, polygon{};
        if (!Point<S>(host, pnt, point) || !Polygon<S>(host, pol, polygon)) return EDERR_BADARGS;
        // Finds the corner of the polygon at which the point stands. Points of another layer give
        // -1 without a search, since the same index there means a different point.
        const int64_t corner =
            point.layer == polygon.layer ? host.document.layer(polygon.layer).CornerOf(polygon.index, point.index) : -1;
        if (corner < 0) {
            host.Breach("per-polygon value for a point that is no corner of the polygon");
            return EDERR_BADARGS;
        }
        uint32_t map = 0;
        if (EDError error = WritableMap(host, type, name, dim, val, map)) return error;
        host.document.WriteCornerValue(map, polygon.layer, uint64_t(corner), val);
        return EDERR_NONE;
    }

    // ---- Object functions: the vertex-map list -------------------------------
    static int NumVMaps(LWID type) {
        Host *host = Bound();
        if (!host) return 0;
        host->journal.Record(Op::NumVMaps, type);
        const int real = int(host->document.vmaps().CountOfType(type));
        ++host->numVMapsCalls_;
        return host->faults.numVMapsAnswer ? host->faults.numVMapsAnswer(host->numVMapsCalls_, real) : real;
    }

    static LWID VMapType(int index) {
        Host *host = Bound();
        if (!host) return 0;
        host->journal.Record(Op::VMapType, index);
        const int map = host->document.vmaps().OfType(0, index);
        return map < 0 ? 0 : host->document.vmaps()[uint32_t(map)].type;
    }

    // Returns the stored name itself, which VMapList::Find can recognise by its address. A missing
    // map gives an empty string rather than null.
    static const char *VMapName(LWID type, int index) {
        Host *host = Bound();
        if (!host) return "";
        host->journal.Record(Op::VMapName, index, type);
        const int map = host->document.vmaps().OfType(type, index);
        return map < 0 ? "" : host->document.vmaps()[uint32_t(map)].name.c_str();
    }

    static int VMapDim(LWID type, int index) {
        Host *host = Bound();
        if (!host) return -1;
        host->journal.Record(Op::VMapDim, index, type);
        const int map = host->document.vmaps().OfType(type, index);
        const int real = map < 0 ? -1 : host->document.vmaps()[uint32_t(map)].dim;
        ++host->vmapDimCalls_;
        // A missing map reaches the hook as -1, so a test can replace that answer too.
        return host->faults.vmapDimAnswer ? host->faults.vmapDimAnswer(host->vmapDimCalls_, index, real) : real;
    }

    // ---- Messages -------------------------------------------------------------
    static void ShowMessage(Op kind, const char *title, const char *text) {
        Host *host = Bound();
        if (!host) return;
        host->journal.Record(kind, 0, 0, text);
        Message message{title ? title : "", text ? text : "", kind};
        // Stored before onMessage runs, so the hook finds it already in messages_. The hook gets
        // the local copy, not the stored element.
        host->messages_.push_back(message);
        if (host->onMessage) host->onMessage(message);
    }
    static void Info(const char *title, const char *text) { ShowMessage(Op::Info, title, text); }
    static void Error(const char *title, const char *text) { ShowMessage(Op::Error, title, text); }
    static void Warning(const char *title, const char *text) { ShowMessage(Op::Warning, title, text); }

    // ---- Monitor ----------------------------------------------------------------
    static MonitorRecord *Monitor(void *data, Host *&host) {
        // Resolves the data pointer the monitor functions get back. Null tells the caller to do
        // nothing: no host is bound, data is null, or the monitor was destroyed, and the last is a
        // breach.
        host = Bound();
        auto *record = static_cast<MonitorRecord *>(data);
        if (!host || !record) return nullptr;
        if (record->destroyed) {
            host->Breach("monitor used after destroy");
            return nullptr;
        }
        return record;
    }

    static LWMonitor *MonitorCreate(const char *title, const char *caption) {
        Host *host = Bound();
        if (!host) return nullptr;
        host->journal.Record(Op::MonitorCreate, 0, 0, title);
        if (host->faults.monitorCreateNull) return nullptr;
        MonitorRecord &record = host->monitors_.emplace_back();
        record.title = title ? title : "";
        record.caption = caption ? caption : "";
        // The table's data points at the record that holds the table, so a record must keep its
        // address once handed out.
        record.table = {&record, MonitorInit, MonitorStep, MonitorDone};
        return &record.table;
    }

    // Marks the record and keeps it, so that a later use or a second destroy is noticed and
    // Activate can tell which monitors were never destroyed.
    static void MonitorDestroy(LWMonitor *monitor) {
        Host *host = Bound();
        if (!host || !monitor) return;
        host->journal.Record(Op::MonitorDestroy);
        auto *record = static_cast<MonitorRecord *>(monitor->data);
        if (record->destroyed) host->Breach("monitor destroyed twice");
        record->destroyed = true;
    }

    static void MonitorInit(void *data, unsigned int total) {
        Host *host = nullptr;
        MonitorRecord *record = Monitor(data, host);
        if (!record) return;
        host->journal.Record(Op::MonitorInit, total);
        record->initialised = true;
        record->total = total;
        if (host->onMonitor) host->onMonitor(*record);
    }

    static int MonitorStep(void *data, unsigned int n) {
        Host *host = nullptr;
        MonitorRecord *record = Monitor(data, host);
        if (!record) return 0;
        host->journal.Record(Op::MonitorStep, n);
        if (!record->initialised) host->Breach("monitor stepped before init");
        // steps adds up the units given, while stepCalls_ counts calls over all of the host's
        // monitors. cancelAtStep compares with the calls: at 3, the third call answers cancel
        // whatever its n, and so do the later ones.
        record->steps += n;
        ++host->stepCalls_;
        if (host->onMonitor) host->onMonitor(*record);
        bool cancel = host->faults.cancelAtStep != 0 && host->stepCalls_ >= host->faults.cancelAtStep;
        if (host->cancelRequested && host->cancelRequested()) cancel = true;
        // Stays true once set, although the return value reflects this call alone.
        record->cancelled = record->cancelled || cancel;
        return cancel ? 1 : 0;
    }

    static void MonitorDone(void *data) {
        Host *host = nullptr;
        MonitorRecord *record = Monitor(data, host);
        if (!record) return;
        host->journal.Record(Op::MonitorDone);
        // Finishing is not destroying: without MonitorDestroy, Activate still reports the monitor.
        record->done = true;
        if (host->onMonitor) host->onMonitor(*record);
    }

    // Shared by all hosts, which is why the functions in these tables look up the bound host.
    static LWObjectFuncs objectFuncs;
    static LWMessageFuncs messageFuncs;
    static DynaMonitorFuncs monitorFuncs;
};

// The initialisers go by position and must follow the order of the fields in each struct.
LWObjectFuncs HostCalls::objectFuncs = {NumVMaps, VMapType, VMapName, VMapDim};
LWMessageFuncs HostCalls::messageFuncs = {Info, Error, Warning};
DynaMonitorFuncs HostCalls::monitorFuncs = {MonitorCreate, MonitorDestroy};

// ---- Host ---------------------------------------------------------------------

Host::Host(HostOptions options)
    : options_(options), codec_(CodecFor(options.handles)), fillEditOps_(HostCalls::EditOpsFiller(options.handles)) {
    journal.enabled = options.journal;
    command_.argument = "";
    command_.data = this;
    command_.editBegin = HostCalls::EditBegin;
}

// Defined here because Edit is complete only in this file, and destroying the pointers in
// editStates_ needs the whole type.
Host::~Host() = default;

// Remembers the host bound before and puts it back at the end, so a plug-in run on one host may
// activate another. Bindings must end in the reverse order of their start.
Host::Binding::Binding(Host *host) : previous_(gBoundHost) { gBoundHost = host; }
Host::Binding::~Binding() { gBoundHost = previous_; }

GlobalFunc *Host::global() const { return HostCalls::Global; }

// Runs the plug-in with this host bound, then looks for what it left behind: open edits are closed
// as failures and so rolled back, and undestroyed monitors are reported. The plug-in's result is
// returned unchanged.
int Host::Activate(ActivateFunc *activate, int version, void *serverData) {
    Binding binding(this);
    int result = activate(version, HostCalls::Global, &command_, serverData);
    for (auto &edit : editStates_) {
        if (!edit->open) continue;
        Breach("edit left open");
        HostCalls::Close(*edit, EDERR_BADARGS);  // as Modeler would: nothing of it is kept
    }
    for (const MonitorRecord &monitor : monitors_)
        if (!monitor.destroyed) Breach("monitor never destroyed");
    return result;
}

// The codec comes from the same option as the edit tables, so these handles are meant to match
// those a plug-in is given.
LWPntID Host::PointHandle(ElementRef point) const {
    return reinterpret_cast<LWPntID>(uintptr_t(codec_.encode(ElementKind::Point, point)));
}

LWPolID Host::PolygonHandle(ElementRef polygon) const {
    return reinterpret_cast<LWPolID>(uintptr_t(codec_.encode(ElementKind::Polygon, polygon)));
}

std::optional<ElementRef> Host::PointOf(LWPntID handle) const {
    ElementRef point{};
    return ResolvePoint(handle, point) ? std::optional<ElementRef>(point) : std::nullopt;
}

std::optional<ElementRef> Host::PolygonOf(LWPolID handle) const {
    ElementRef polygon{};
    return ResolvePolygon(handle, polygon) ? std::optional<ElementRef>(polygon) : std::nullopt;
}

void Host::Breach(const std::string &what) { breaches_.push_back(what); }

// One breach a line in the order they were recorded; an empty report means there was none.
std::string Host::BreachReport() const {
    std::string report;
    for (const std::string &breach : breaches_) report += breach + "\n";
    return report;
}

// Sums over the edges, the last one closing the loop; for a flat polygon the sum's length is twice
// the area. The square (0,0,0), (0,0,1), (1,0,1), (1,0,0) sums to (0, 2, 0) and gives (0, 1, 0).
// Fewer than three corners give false, and `normal` is written only on success.
bool NewellNormal(const Document &document, ElementRef polygon, Vec3 &normal) {
    const Layer &layer = document.layer(polygon.layer);
    const uint32_t count = layer.cornerCount(polygon.index);
    if (count < 3) return false;
    double nx = 0.0, ny = 0.0, nz = 0.0;
    for (uint32_t i = 0; i < count; ++i) {
        const Vec3 &a = layer.position(layer.corner(polygon.index, i));
        const Vec3 &b = layer.position(layer.corner(polygon.index, i + 1 == count ? 0 : i + 1));
        nx += (a[1] - b[1]) * (a[2] + b[2]);
        ny += (a[2] - b[2]) * (a[0] + b[0]);
        nz += (a[0] - b[0]) * (a[1] + b[1]);
    }
    double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    // Written as a negation so that NaN fails too; a polygon without area or with an infinite sum
    // has no normal.
    if (!(length > 0.0) || !std::isfinite(length)) return false;
    normal = {nx / length, ny / length, nz / length};
    return true;
}

}  // namespace sim
