// The elements of an edit and their vertex-map values: point records and
// polygon normals, adding points and polygons, and reading and writing
// per-point and per-polygon values.
#include <cstring>

#include "sim/document/geometry.h"
#include "sim/host/host_calls.h"

namespace sim {

// Stops at the first planned place that strikes and records it then, so one call gives at most one
// null-answer record.
bool HostCalls::PlannedNullAnswer(Host &host, const Host::Edit *edit, Op op) {
    for (const Place &where : host.faults.nullAnswers)
        if (Strikes(where, host, edit, op)) {
            host.RecordFault(DescribeNullAnswer(where));
            return true;
        }
    return false;
}

// As above, but hands back the fault itself so the caller can return its code. The pointer leads
// into the host's own list of faults and holds only while that list is unchanged.
const Faults::ErrorAnswer *HostCalls::PlannedErrorAnswer(Host &host, const Host::Edit *edit, Op op) {
    for (const Faults::ErrorAnswer &fault : host.faults.errorAnswers)
        if (Strikes(fault.where, host, edit, op)) {
            host.RecordFault(DescribeErrorAnswer(fault));
            return &fault;
        }
    return nullptr;
}

template <HandleScheme S>
EDPointInfo *HostCalls::PointInfo(EDStateRef state, LWPntID pnt) {
    Host::Edit *edit = EnterEdit(state, Op::PointInfo);
    if (!edit) return nullptr;
    Host &host = *edit->host;
    ElementRef point{};
    if (!Point<S>(host, pnt, point)) return nullptr;
    const Layer &layer = host.document.layer(point.layer);
    // Each edit has a single point record, so the returned pointer shows this point only until the
    // next PointInfo call on the same edit.
    edit->pointRecord.pnt = pnt;
    edit->pointRecord.layer = layer.number;
    edit->pointRecord.flags = edit->select == OPSEL_GLOBAL ? EDDF_SELECT : 0;
    std::memcpy(edit->pointRecord.position, layer.position(point.index).data(), sizeof edit->pointRecord.position);
    return &edit->pointRecord;
}

// Answers 1 with the vector written, or 0 with the caller's array left untouched. A planned
// missing normal is looked up first and so wins over a replacement planned for the same polygon;
// the geometry is used only when neither applies.
template <HandleScheme S>
int HostCalls::PolyNormal(EDStateRef state, LWPolID pol, double normal[3]) {
    Host::Edit *edit = EnterEdit(state, Op::PolyNormal);
    if (!edit) return 0;
    Host &host = *edit->host;
    ElementRef polygon{};
    if (!Polygon<S>(host, pol, polygon) || !normal) return 0;
    const Faults &faults = host.faults;
    if (!faults.polyNormalMissing.empty() && faults.polyNormalMissing.count(polygon)) {
        host.RecordFault(DescribeMissingNormal(polygon));
        return 0;
    }
    Vec3 n;
    if (auto found = faults.polyNormalOverride.find(polygon); found != faults.polyNormalOverride.end()) {
        host.RecordFault(DescribeNormalOverride(polygon));
        n = found->second;
    } else if (!NewellNormal(host.document, polygon, n)) {
        return 0;
    }
    normal[0] = n[0];
    normal[1] = n[1];
    normal[2] = n[2];
    return 1;
}

template <HandleScheme S>
LWPntID HostCalls::AddPoint(EDStateRef state, double xyz[3]) {
    Host::Edit *edit = EnterEdit(state, Op::AddPoint);
    if (!edit) return nullptr;
    Host &host = *edit->host;
    // The planned null answer is asked for before the coordinates are tested, so it is recorded
    // even for a call that would fail anyway.
    if (NullAnswer(host, edit, Op::AddPoint) || !xyz) return nullptr;
    // New points go to the first foreground layer, whatever other layers the edit has scanned; a
    // negative index means there is none.
    const int layer = host.document.FirstLayer(LayerRole::Foreground);
    if (layer < 0) return nullptr;
    // A point no handle could name is refused, as a full Modeler refuses one
    // (a slice's room is made only where every element of it can be named).
    uint32_t point = 0;
    if (LayerSlice *slice = host.slice()) {
        if (!slice->AppendPoint({xyz[0], xyz[1], xyz[2]}, point)) return nullptr;
    } else {
        // Asks about the index the point would get, which is the present count: in a layer of 5
        // points, index 5. Testing before the append leaves nothing to undo on refusal.
        if (!Nameable({uint32_t(layer), host.document.layer(uint32_t(layer)).pointCount()}, host.options().limits))
            return nullptr;
        point = host.document.AppendPoint(uint32_t(layer), {xyz[0], xyz[1], xyz[2]});
    }
    return PointHandle<S>({uint32_t(layer), point});
}

namespace {

// The surface a new polygon takes: the one named, else the template's, else
// "Default"; false when a slice's host is named a surface the document lacks
// (it makes none).
bool SurfaceIndex(Host::Edit &edit, Document &document, const char *name, const PolygonRecord *templatePolygon,
                  uint32_t &surface) {
    // Without a name the template's surface index is taken as it is, and 0 stands for the default
    // surface.
    if (!name) {
        surface = templatePolygon ? templatePolygon->surface : 0;
        return true;
    }
    // Plug-ins pass back the name a scan gave them, which is the host's own
    // storage and never changes: skip the hash when that pointer comes again.
    if (name != edit.lastSurfaceName) {
        if (!edit.host->slice()) edit.lastSurface = document.InternSurface(name);
        else if (!document.FindSurface(name, edit.lastSurface)) return false;
        // The pointer is kept only if it is the document's own string. A plug-in's buffer could
        // hold another name at the same address next time, so null is stored instead, which
        // matches no name and forces a new lookup.
        edit.lastSurfaceName = document.SurfaceName(edit.lastSurface).c_str() == name ? name : nullptr;
    }
    surface = edit.lastSurface;
    return true;
}

}  // namespace

// Checks everything it can before it appends: template, layer, handle range, then each corner. The
// corners are translated from handles to point indexes on the way, as the append takes plain
// indexes.
template <HandleScheme S>
LWPolID HostCalls::AddPoly(EDStateRef state, LWID type, LWPolID templ, const char *surface, int numPnts,
                           const LWPntID *points) {
    Host::Edit *edit = EnterEdit(state, Op::AddPoly, numPnts, surface);
    if (!edit) return nullptr;
    Host &host = *edit->host;
    if (NullAnswer(host, edit, Op::AddPoly) || numPnts < 0) return nullptr;
    // A null list is accepted only with a count of 0, where it is never read.
    if (numPnts > 0 && !points) {
        host.Breach(Promise::AddPolyPointList);
        return nullptr;
    }
    PolygonRecord templateRecord{};
    const PolygonRecord *templatePolygon = nullptr;
    if (templ) {
        ElementRef source{};
        if (!Polygon<S>(host, templ, source)) return nullptr;
        // Copied, not referenced: the append may move the layer's polygon records, and the
        // template is still needed afterwards for its tags.
        templateRecord = host.document.layer(source.layer).polygon(source.index);
        templatePolygon = &templateRecord;
    }
    const int layer = host.document.FirstLayer(LayerRole::Foreground);
    if (layer < 0) return nullptr;
    // As a point no handle could name.
    if (!host.slice() &&
        !Nameable({uint32_t(layer), host.document.layer(uint32_t(layer)).polygonCount()}, host.options().limits))
        return nullptr;
    // The list belongs to the edit, so its memory is used again from one polygon to the next.
    edit->cornerIndexes.resize(size_t(numPnts));
    for (int i = 0; i < numPnts; ++i) {
        ElementRef point{};
        if (!Point<S>(host, points[i], point)) return nullptr;
        // The polygon stores indexes without a layer, so point 3 of another layer would silently
        // turn into point 3 of this one.
        if (point.layer != uint32_t(layer)) {
            host.Breach(Promise::AddPolyPointsOfItsLayer);
            return nullptr;
        }
        edit->cornerIndexes[size_t(i)] = point.index;
    }
    uint32_t surfaceIndex = 0, index = 0;
    // Resolved only after the corners have passed, so a polygon refused for a bad corner adds no
    // surface to the document.
    if (!SurfaceIndex(*edit, host.document, surface, templatePolygon, surfaceIndex)) return nullptr;
    if (LayerSlice *slice = host.slice()) {
        // A slice takes the template along with the polygon, while the document's append does not
        // and needs InheritTags as a second step.
        if (!slice->AppendPolygon(edit->cornerIndexes.data(), uint32_t(numPnts), surfaceIndex, type,
                                  templatePolygon, index))
            return nullptr;
    } else {
        if (!host.document.AppendPolygon(uint32_t(layer), edit->cornerIndexes.data(), uint32_t(numPnts), surfaceIndex,
                                         type, index))
            return nullptr;
        if (templatePolygon) host.document.InheritTags(uint32_t(layer), index, *templatePolygon);
    }
    return PolygonHandle<S>({uint32_t(layer), index});
}

template <HandleScheme S>
void *HostCalls::PointVSet(EDStateRef state, void *vmapID, LWID type, const char *name) {
    Host::Edit *edit = EnterEdit(state, Op::PointVSet, type, name);
    if (!edit) return nullptr;
    Host &host = *edit->host;
    // Cleared before anything can fail, so after an unsuccessful call a read finds no map selected
    // instead of quietly using the earlier one.
    edit->selectedMap = -1;
    if (NullAnswer(host, edit, Op::PointVSet)) return nullptr;
    // A map's handle is its index plus one, which keeps map 0 apart from null: handle 3 means map
    // 2. A handle wins over the name, and with neither the result is -1.
    const int map = vmapID ? int(reinterpret_cast<uintptr_t>(vmapID)) - 1
                    : name ? host.document.FindVMap(type, name)
                           : -1;
    // Needed for handles above all, as they come from the caller and may lie past the end of the
    // list.
    if (map < 0 || uint32_t(map) >= host.document.vmaps().size()) return nullptr;
    edit->selectedMap = map;
    return reinterpret_cast<void *>(uintptr_t(map) + 1);
}

namespace {

// The map a read looks in; -1 after recording the breach when none is selected.
int SelectedMap(Host &host, const Host::Edit &edit) {
    if (edit.selectedMap < 0) host.Breach(Promise::VMapSelectedBeforeRead);
    return edit.selectedMap;
}

}  // namespace

// Reads from the map that PointVSet last selected in this edit. The answer 0 does not tell a bad
// handle, no selected map and a point without a value apart; only the missing selection is
// reported here as a breach.
template <HandleScheme S>
int HostCalls::PointVGet(EDStateRef state, LWPntID pnt, float *val) {
    Host::Edit *edit = EnterEdit(state, Op::PointVGet);
    if (!edit) return 0;
    Host &host = *edit->host;
    ElementRef point{};
    if (!Point<S>(host, pnt, point)) return 0;
    const int map = SelectedMap(host, *edit);
    return map >= 0 && host.document.GetPointValue(uint32_t(map), point.layer, point.index, val) ? 1 : 0;
}

template <HandleScheme S>
int HostCalls::PointVPGet(EDStateRef state, LWPntID pnt, LWPolID pol, float *val) {
    Host::Edit *edit = EnterEdit(state, Op::PointVPGet);
    if (!edit) return 0;
    Host &host = *edit->host;
    ElementRef point{}, polygon{};
    if (!Point<S>(host, pnt, point) || !Polygon<S>(host, pol, polygon)) return 0;
    const int map = SelectedMap(host, *edit);
    // A point of another layer cannot be a corner of this polygon, and its bare index would name a
    // different point in the polygon's layer.
    if (map < 0 || point.layer != polygon.layer) return 0;
    return host.document.GetPolygonValue(uint32_t(map), polygon.layer, polygon.index, point.index, val) ? 1 : 0;
}

namespace {

// The map a write goes to, created when it does not exist yet (a slice's host creates none).
EDError WritableMap(Host &host, LWID type, const char *name, int dim, const float *val, uint32_t &map) {
    if (!name || dim < 0) return EDERR_BADARGS;
    // A map of dimension 0 carries no values, so a null pointer is acceptable there and only
    // there.
    if (dim > 0 && !val) {
        host.Breach(Promise::VMapWriteHasValues);
        return EDERR_BADARGS;
    }
    int found = host.document.FindVMap(type, name);
    if (found < 0 && host.slice()) return EDERR_NOMEMORY;
    if (found < 0) found = int(host.document.AddVMap(type, name, dim));
    // A map just created has the asked dimension and passes. One that already existed with 2
    // values per point refuses a write of 3 with EDERR_BADVMAP.
    if (host.document.vmaps()[uint32_t(found)].dim != dim) return EDERR_BADVMAP;
    map = uint32_t(found);
    return EDERR_NONE;
}

}  // namespace

template <HandleScheme S>
EDError HostCalls::PntVMap(EDStateRef state, LWPntID pnt, LWID type, const char *name, int dim, const float *val) {
    Host::Edit *edit = EnterEdit(state, Op::PntVMap, dim, name);
    if (!edit) return EDERR_BADARGS;
    Host &host = *edit->host;
    // Asked before the handle and the map are looked at, so a planned error leaves the document
    // unchanged and creates no map.
    if (const Faults::ErrorAnswer *fault = ErrorAnswer(host, edit, Op::PntVMap)) return fault->code;
    ElementRef point{};
    if (!Point<S>(host, pnt, point)) return EDERR_BADARGS;
    uint32_t map = 0;
    // Any error goes straight back to the caller. The point was resolved first, so a bad handle
    // does not leave a new, empty map behind.
    if (EDError error = WritableMap(host, type, name, dim, val, map)) return error;
    if (LayerSlice *slice = host.slice(); slice && point.layer == slice->layerIndex())
        return slice->WritePointValue(map, point.index, val) ? EDERR_NONE : EDERR_NOMEMORY;
    if (host.slice()) return EDERR_NOMEMORY;  // the other layers are the slices' inputs, shared
    host.document.WritePointValue(map, point.layer, point.index, val);
    return EDERR_NONE;
}

template <HandleScheme S>
EDError HostCalls::PntVPMap(EDStateRef state, LWPntID pnt, LWPolID pol, LWID type, const char *name, int dim,
                            const float *val) {
    Host::Edit *edit = EnterEdit(state, Op::PntVPMap, dim, name);
    if (!edit) return EDERR_BADARGS;
    Host &host = *edit->host;
    if (const Faults::ErrorAnswer *fault = ErrorAnswer(host, edit, Op::PntVPMap)) return fault->code;
    ElementRef point{}, polygon{};
    if (!Point<S>(host, pnt, point) || !Polygon<S>(host, pol, polygon)) return EDERR_BADARGS;
    // CornerOf gives a position in the layer's shared corner list, not within the polygon. Points
    // of another layer get -1 without a search, as their index means nothing there.
    const int64_t corner =
        point.layer == polygon.layer ? host.document.layer(polygon.layer).CornerOf(polygon.index, point.index) : -1;
    // Refused before WritableMap runs, so a value for a point that is not a corner creates no map.
    if (corner < 0) {
        host.Breach(Promise::PerPolygonValueAtCorner);
        return EDERR_BADARGS;
    }
    uint32_t map = 0;
    if (EDError error = WritableMap(host, type, name, dim, val, map)) return error;
    // Turns the layer-wide position into the corner's number within its polygon: position 14 with
    // first corner 12 gives corner 2.
    const uint32_t k = uint32_t(corner - host.document.layer(polygon.layer).polygon(polygon.index).firstCorner);
    // The layer is compared first, so the slice is never asked to write a polygon outside its own
    // layer. Both refusals answer EDERR_NOMEMORY.
    if (LayerSlice *slice = host.slice())  // the other layers are the slices' inputs, shared
        return polygon.layer == slice->layerIndex() && slice->WriteCornerValue(map, polygon.index, k, val)
                   ? EDERR_NONE
                   : EDERR_NOMEMORY;
    return host.document.WriteCornerValue(map, polygon.layer, polygon.index, k, val) ? EDERR_NONE : EDERR_NOMEMORY;
}

// The template bodies are in this file only, while FillEditOps takes their addresses in another.
// Without an instantiation here for every scheme the program would not link, so a new operation
// defined here needs its line in this list, with a matching signature.
#define QUORVANE_INSTANTIATE(S)                                                                            \
    template EDPointInfo *HostCalls::PointInfo<S>(EDStateRef, LWPntID);                                    \
    template int HostCalls::PolyNormal<S>(EDStateRef, LWPolID, double[3]);                                 \
    template LWPntID HostCalls::AddPoint<S>(EDStateRef, double[3]);                                        \
    template LWPolID HostCalls::AddPoly<S>(EDStateRef, LWID, LWPolID, const char *, int, const LWPntID *); \
    template void *HostCalls::PointVSet<S>(EDStateRef, void *, LWID, const char *);                        \
    template int HostCalls::PointVGet<S>(EDStateRef, LWPntID, float *);                                    \
    template int HostCalls::PointVPGet<S>(EDStateRef, LWPntID, LWPolID, float *);                          \
    template EDError HostCalls::PntVMap<S>(EDStateRef, LWPntID, LWID, const char *, int, const float *);   \
    template EDError HostCalls::PntVPMap<S>(EDStateRef, LWPntID, LWPolID, LWID, const char *, int, const float *);
QUORVANE_FOR_EACH_SCHEME(QUORVANE_INSTANTIATE)
#undef QUORVANE_INSTANTIATE

}  // namespace sim
