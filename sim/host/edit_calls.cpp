// Mesh edits and their scans: opening and closing an edit (a failed one is
// rolled back), and the point and polygon scans with their faults.
#include <algorithm>
#include <cstring>

#include "sim/host/host_calls.h"

namespace sim {

MeshEditOp *HostCalls::EditBegin(int pntBuf, int polBuf, EltOpSelect select) {
    const Host *bound = Host::Bound();
    // The call goes in with the number its edit would get, one past the edits recorded so far, or
    // 0 when no host is bound.
    Host *host = EnterTable(Op::EditBegin, select, bound ? int64_t(bound->editRecords_.size()) + 1 : 0);
    if (!host) return nullptr;
    // Stands ahead of the null answer below, so an editBegin that answers null has still gone
    // through the gate; the other activations wait there until every one has passed.
    host->PassGate();
    if (pntBuf != 0 || polBuf != 0) host->Breach(Promise::EditBeginBuffersZero);
    if (NullAnswer(*host, nullptr, Op::EditBegin)) return nullptr;
    if (host->openEdits_ > 0) host->Breach(Promise::OneEditAtATime);
    auto edit = std::make_unique<Host::Edit>();
    edit->host = host;
    // Numbers count from 1, and each opened edit adds exactly one record, so edit 3 has its record
    // at index 2. Close finds it that way.
    edit->number = int(host->editRecords_.size()) + 1;
    edit->select = select;
    // A slice takes its own checkpoint and the document's BeginEdit is left out. Close chooses by
    // the same test, so each mark goes back to the one that gave it.
    if (host->slice_) edit->sliceMark = host->slice_->Checkpoint();
    else edit->mark = host->document.BeginEdit();
    MeshEditOp &op = edit->op;
    host->fillEditOps_(op);
    // The state handle is the address of the Edit on the heap. Moving the unique_ptr into
    // editStates_ leaves that address as it is, so the handle and the returned table stay good
    // while the list grows with later edits.
    op.state = reinterpret_cast<EDStateRef>(edit.get());
    host->editRecords_.push_back({edit->number, select});
    host->editStates_.push_back(std::move(edit));
    // Close lowers openEdits_ but not the maximum, which therefore keeps the largest number of
    // edits open together: 2 once an edit was opened inside another.
    host->maxOpenEdits_ = std::max(host->maxOpenEdits_, ++host->openEdits_);
    return &host->editStates_.back()->op;
}

// Reports each misuse and then closes the edit all the same. An unknown result is passed on as it
// is, and Close rolls back for anything but EDERR_NONE.
template <HandleScheme S>
void HostCalls::Done(EDStateRef state, EDError result, int selm) {
    Host::Edit *edit = EnterEdit(state, Op::Done, result);
    if (!edit) return;
    Host &host = *edit->host;
    if (edit->depth > 0) host.Breach(Promise::DoneOutsideScans);
    if (!KnownError(result)) host.Breach(Promise::DoneKnownResult);
    if (selm != 0) host.Breach(Promise::DoneSelmZero);
    Close(*edit, result);
}

// Ends the edit without destroying it: the Edit stays in editStates_, marked as not open, so a
// scan still under way keeps valid memory to read.
void HostCalls::Close(Host::Edit &edit, EDError result) {
    Host *host = edit.host;
    if (LayerSlice *slice = host->slice_) {
        if (result != EDERR_NONE) slice->Rollback(edit.sliceMark);
    } else {
        // The rollback comes first, while the document's edit is still open. EndEdit follows for
        // failed and successful edits alike, to match the BeginEdit made in EditBegin.
        if (result != EDERR_NONE) host->document.Rollback(edit.mark);
        host->document.EndEdit();
    }
    edit.open = false;
    // The running scan's info.points may lead into these lists, and PolyScan lowers their scan
    // counts by layer index once its walk ends, so clearing them at a greater depth would break
    // both.
    if (edit.depth == 0) edit.cornerHandles = {};  // a scan under way (a misuse) still reads them
    --host->openEdits_;
    EditRecord &record = host->editRecords_[size_t(edit.number - 1)];
    record.closed = true;
    record.result = result;
}

namespace {

using LayerSpan = HostCalls::LayerSpan;

// The foreground and background layers the selection names, in document order.
bool ScanLayers(Host &host, EltOpLayer layers, bool points, std::vector<LayerSpan> &spans) {
    // A selection with an unknown bit is refused as a whole, even if it names a known layer too,
    // and so is one that names nothing.
    if (layers & ~(OPLYR_FG | OPLYR_BG) || layers == 0) {
        host.Breach(Promise::ScanKnownLayers);
        return false;
    }
    const Document &document = host.document;
    static const std::vector<uint32_t> none;
    const std::vector<uint32_t> &first = (layers & OPLYR_FG) ? document.LayersWithRole(LayerRole::Foreground) : none;
    const std::vector<uint32_t> &second = (layers & OPLYR_BG) ? document.LayersWithRole(LayerRole::Background) : none;
    size_t i = 0, j = 0;
    // Merges the two lists by layer index, which needs both in ascending order: foreground {0, 3}
    // and background {1} give 0, 1, 3. Once one list runs out, the rest comes from the other.
    while (i < first.size() || j < second.size()) {
        const bool takeFirst = j == second.size() || (i < first.size() && first[i] < second[j]);
        const uint32_t layer = takeFirst ? first[i++] : second[j++];
        const LayerSlice *slice = host.slice();
        if (slice && layer == slice->layerIndex()) {  // the slice's elements of its layer alone
            // A slice's elements may lie in several runs, so one layer can give several spans,
            // each starting at its run's first index.
            for (const LayerSlice::Run &run : points ? slice->PointRuns() : slice->PolygonRuns())
                if (run.count > 0) spans.push_back({layer, run.count, run.first});
            continue;
        }
        const Layer &source = document.layer(layer);
        // The count is taken once, when the scan opens, so elements that a callback adds to the
        // layer are not delivered by this scan. An empty layer gives a span of 0, which Walk steps
        // over.
        spans.push_back({layer, points ? source.pointCount() : source.polygonCount()});
    }
    return true;
}

// Under OPSEL_GLOBAL every element counts as selected, whatever its own state. PointScan passes
// false, so its points carry the flag under that selection alone.
int ElementFlags(const Host::Edit &edit, bool selected) {
    return edit.select == OPSEL_GLOBAL || selected ? EDDF_SELECT : 0;
}

}  // namespace

// Walks the spans, or cycles through them when a scan-length fault asks for
// a fixed number of calls; `visit` returns the callback's result.
template <typename Visit>
EDError HostCalls::Walk(Host &host, const Host::Edit &edit, Op op, const std::vector<LayerSpan> &spans, Visit visit) {
    uint64_t total = 0;
    for (const LayerSpan &span : spans) total += span.count;
    uint64_t calls = total;
    for (const Faults::ScanLength &length : host.faults.scanLengths)
        if (Strikes(length.scan, host, &edit, op)) {
            host.RecordFault(DescribeScanLength(length));
            // With nothing to deliver the count stays 0; otherwise the search for a non-empty span
            // below would never end. With 3 elements and 5 calls, the walk delivers elements 1, 2,
            // 3, 1, 2.
            calls = total == 0 ? 0 : length.calls;
        }
    const Faults::ScanError *error = nullptr;
    // Only chosen here, and recorded in the loop when its element comes up. An element number
    // beyond the calls made never fires, nor does 0, as the count starts at 1. If several strike
    // this scan, the last one holds.
    for (const Faults::ScanError &planned : host.faults.scanErrors)
        if (Strikes(planned.scan, host, &edit, op)) error = &planned;
    size_t spanIndex = 0, within = 0;
    for (uint64_t delivered = 1; delivered <= calls; ++delivered) {
        // Tested before the callback, so an error at element 3 lets two callbacks run and replaces
        // the third.
        if (error && delivered == error->element) {
            host.RecordFault(DescribeScanError(*error));
            ++host.scanErrorsInjected_;
            return error->code;
        }
        // A loop and not a single step, as several empty spans may follow each other. Going back
        // to span 0 matters only when a fault asks for more calls than there are elements.
        while (within >= spans[spanIndex].count) {
            within = 0;
            if (++spanIndex == spans.size()) spanIndex = 0;
        }
        const EDError result = visit(spans[spanIndex].layer, spans[spanIndex].first + within++);
        if (!KnownError(result)) host.Breach(Promise::ScanCallbackKnownResult);
        // The first result other than EDERR_NONE ends the scan and becomes its answer, an unknown
        // one included.
        if (result != EDERR_NONE) return result;
    }
    return EDERR_NONE;
}

// Null covers a refused edit, a bad layer selection and a missing callback, and both scans turn it
// into EDERR_BADARGS. The callback is tested last, so a bad selection is reported even when the
// callback is missing too.
Host::Edit *HostCalls::OpenScan(EDStateRef state, Op op, EltOpLayer layers, bool callback,
                                std::vector<LayerSpan> &spans) {
    Host::Edit *edit = EnterEdit(state, op, layers);
    if (!edit || !ScanLayers(*edit->host, layers, op == Op::PointScan, spans) || !callback) return nullptr;
    return edit;
}

template <typename Info, typename Fill, typename Callback>
EDError HostCalls::Scan(Host::Edit &edit, Op op, const std::vector<LayerSpan> &spans, Fill fill, Callback *fn,
                        void *userData) {
    // Raised only while the walk runs. Done reads it to detect a call from inside a scan, Close to
    // spare the corner lists, and a nested PolyScan to pick its own buffer.
    ++edit.depth;
    struct Record {
        Info info{};
        size_t index = SIZE_MAX, layer = SIZE_MAX;  // a scan that cycles one element reuses its record
    } record;
    // One reference and the rest by value: the walk's loop keeps them in registers.
    const EDError result = Walk(*edit.host, edit, op, spans, [&record, fill, fn, userData](uint32_t layer, size_t k) {
        // SIZE_MAX matches no element, so the first one is always filled in. Both numbers are
        // compared because element 0 of two layers is not the same element. All callbacks get the
        // same record, whose contents last until the next element is filled in.
        if (k != record.index || layer != record.layer) {
            fill(record.info, layer, uint32_t(k));
            record.index = k;
            record.layer = layer;
        }
        return fn(userData, &record.info);
    });
    --edit.depth;
    return result;
}

template <HandleScheme S>
EDError HostCalls::PointScan(EDStateRef state, EDPointScanFunc *fn, void *userData, EltOpLayer layers) {
    std::vector<LayerSpan> spans;
    Host::Edit *edit = OpenScan(state, Op::PointScan, layers, fn != nullptr, spans);
    if (!edit) return EDERR_BADARGS;
    const Document &document = edit->host->document;
    const auto fill = [&](EDPointInfo &info, uint32_t layer, uint32_t k) {
        const Layer &source = document.layer(layer);
        info.pnt = PointHandle<S>({layer, k});
        info.layer = source.number;
        info.flags = ElementFlags(*edit, false);
        std::memcpy(info.position, source.position(k).data(), sizeof info.position);
    };
    return Scan<EDPointInfo>(*edit, Op::PointScan, spans, fill, fn, userData);
}

namespace {

// A layer with more corners than this is not given a list of handles: its
// scans build each polygon's as they go (one pass per scan, as large layers
// are rarely scanned more than a few times in an edit).
constexpr uint64_t kMostCachedCorners = uint64_t(1) << 20;

// Brings the layer's list of corner handles up to its corners, when no scan
// of the layer is under way and the layer is small enough. A slice's layer
// gets none: other slices fill its room meanwhile.
template <HandleScheme S>
void UpdateCornerHandles(Host::Edit &edit, const Document &document, uint32_t layer) {
    // Done even for a layer that will get no list, because PolyScan counts its scans in this entry
    // and its fill reads it.
    if (edit.cornerHandles.size() <= layer) edit.cornerHandles.resize(size_t(layer) + 1);
    Host::Edit::CornerHandles &cached = edit.cornerHandles[layer];
    const Layer &source = document.layer(layer);
    const uint64_t corners = source.totalCorners();
    const LayerSlice *slice = edit.host->slice();
    // A running scan may have handed out a pointer into the list, which the resize below could
    // move. Otherwise the size alone tells whether the list is current: 8 handles for 12 corners
    // means polygons were added, and all 12 are written anew.
    if (cached.scans > 0 || cached.handles.size() == corners || corners > kMostCachedCorners ||
        (slice && slice->layerIndex() == layer))
        return;
    cached.handles.resize(size_t(corners));
    for (uint32_t polygon = 0; polygon < source.polygonCount(); ++polygon) {
        const PolygonRecord &record = source.polygon(polygon);
        for (uint32_t c = 0, count = source.cornerCount(polygon); c < count; ++c)
            cached.handles[size_t(record.firstCorner) + c] =
                HostCalls::PointHandle<S>({layer, source.corner(polygon, c)});
    }
}

}  // namespace

template <HandleScheme S>
EDError HostCalls::PolyScan(EDStateRef state, EDPolyScanFunc *fn, void *userData, EltOpLayer layers) {
    std::vector<LayerSpan> spans;
    Host::Edit *edit = OpenScan(state, Op::PolyScan, layers, fn != nullptr, spans);
    if (!edit) return EDERR_BADARGS;
    const Document &document = edit->host->document;
    // The lists are updated before the scans are counted, since an update skips a layer whose
    // count is above 0. The count rises once per span, and the same spans lower it after the walk,
    // so a layer with several runs comes out even.
    for (const LayerSpan &span : spans) UpdateCornerHandles<S>(*edit, document, span.layer);
    for (const LayerSpan &span : spans) ++edit->cornerHandles[span.layer].scans;
    // Read before Scan raises the depth: an outermost scan uses buffer 0, one nested directly in
    // it buffer 1. Sharing a buffer would overwrite the corners the outer callback is still
    // reading.
    const size_t depth = size_t(edit->depth);  // this scan's buffer of corner handles
    if (edit->cornerBuffers.size() <= depth) edit->cornerBuffers.resize(depth + 1);
    const auto fill = [&](EDPolygonInfo &info, uint32_t layer, uint32_t index) {
        const Layer &source = document.layer(layer);
        const PolygonRecord &polygon = source.polygon(index);
        const uint32_t count = source.cornerCount(index);
        const std::vector<LWPntID> &cached = edit->cornerHandles[layer].handles;
        // Tells whether this polygon's corners are in the list: first corner 8 with 4 corners fits
        // a list of 12 but not one of 8. Layers without a list, and polygons added while another
        // scan kept the list from growing, take the buffer. The 64-bit sum cannot wrap.
        if (uint64_t(polygon.firstCorner) + count <= cached.size()) {
            info.points = cached.data() + polygon.firstCorner;
        } else {
            // Indexed afresh each call: a nested scan may have grown the list.
            std::vector<LWPntID> &corners = edit->cornerBuffers[depth];
            corners.resize(count);
            for (uint32_t c = 0; c < count; ++c) corners[c] = PointHandle<S>({layer, source.corner(index, c)});
            info.points = corners.data();
        }
        info.pol = PolygonHandle<S>({layer, index});
        info.layer = source.number;
        info.flags = ElementFlags(*edit, polygon.selected);
        info.numPnts = int(count);
        // Points to the document's own string, which lets AddPoly recognise the name by its
        // address when a plug-in hands it back.
        info.surface = document.SurfaceName(polygon.surface).c_str();
        info.type = source.type(index);
    };
    const EDError result = Scan<EDPolygonInfo>(*edit, Op::PolyScan, spans, fill, fn, userData);
    for (const LayerSpan &span : spans) --edit->cornerHandles[span.layer].scans;
    return result;
}

template <HandleScheme S>
void HostCalls::FillEditOps(MeshEditOp &op) {
#define QUORVANE_SCHEME_CALL(field, Name) .field = Name<S>,
    // The whole table is replaced, so the state has to be carried over by name or it would be
    // lost. The macro sets every listed operation to its version for scheme S.
    op = MeshEditOp{.state = op.state, QUORVANE_MESH_EDIT_OPERATIONS(QUORVANE_SCHEME_CALL)};
#undef QUORVANE_SCHEME_CALL
}

// The scheme is chosen once, as a function that fills the table, so the operations themselves need
// no branch on it. The return after the switch serves a value that matches no case.
auto HostCalls::EditOpsFiller(HandleScheme scheme) -> void (*)(MeshEditOp &) {
    switch (scheme) {
#define QUORVANE_FILLER_CASE(S) \
    case S: return FillEditOps<S>;
        QUORVANE_FOR_EACH_SCHEME(QUORVANE_FILLER_CASE)
#undef QUORVANE_FILLER_CASE
    }
    return FillEditOps<HandleScheme::Ascending>;
}

}  // namespace sim
