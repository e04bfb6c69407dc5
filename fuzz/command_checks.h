// The command against a hostile host, shared by the fuzzer and the regression
// tests: the input decides a scene and a fault plan, and every run must keep
// the host contract, write only finite positions, lose nothing, carry every
// value as it must (normals and morphs turned, spots placed, the rest to the
// bit), and report each failure it detects once.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "clone/activate.h"
#include "clone/point_lookup.h"
#include "clone/point_map.h"
#include "sim/document/scene.h"
#include "sim/host/host.h"

namespace command_checks {

inline double Coordinate(FuzzedDataProvider &in) {
    switch (in.ConsumeIntegralInRange(0, 9)) {
    case 0: return 1e300;
    case 1: return -1e-300;
    case 2: return std::numeric_limits<double>::quiet_NaN();
    default: return double(in.ConsumeIntegralInRange(-4, 4)) * 0.5;
    }
}

inline sim::Vec3 Normal(FuzzedDataProvider &in) {
    switch (in.ConsumeIntegralInRange(0, 8)) {
    case 0: return {0, 1.0000000000001, 0};
    case 1: return {0, -1.00000000000005, 0};
    case 2: return {1.4e-7, 0.99999999999999, 0};
    case 3: return {0, 0.999999, 0.001};
    case 4: return {std::numeric_limits<double>::quiet_NaN(), 1, 0};
    case 5: return {0, 0, 0};
    case 6: return {0, -1.0000000000001, 0};  // the far end of the length band, pointing down
    default:
        return {in.ConsumeFloatingPointInRange(-1.0, 1.0), in.ConsumeFloatingPointInRange(-1.0, 1.0),
                in.ConsumeFloatingPointInRange(-1.0, 1.0)};
    }
}

// Points and polygons of sizes 0 to 6 (corners may repeat) in one layer.
inline void AddMesh(FuzzedDataProvider &in, sim::Document &document, uint32_t layer, int maxPoints, int maxPolygons,
                    bool selections) {
    std::vector<uint32_t> points;
    int pointCount = in.ConsumeIntegralInRange(0, maxPoints);
    for (int i = 0; i < pointCount; ++i)
        points.push_back(document.AddPoint(layer, {Coordinate(in), Coordinate(in), Coordinate(in)}));
    int polygonCount = points.empty() ? 0 : in.ConsumeIntegralInRange(0, maxPolygons);
    for (int i = 0; i < polygonCount; ++i) {
        std::vector<uint32_t> corners(size_t(in.ConsumeIntegralInRange(0, 6)));
        for (uint32_t &corner : corners) corner = points[in.ConsumeIntegralInRange<size_t>(0, points.size() - 1)];
        static const LWID kTypes[] = {LWPOLTYPE_FACE, LWPOLTYPE_SUBD, LWPOLTYPE_CURV, LWPOLTYPE_PTCH};
        uint32_t polygon = document.AddPolygon(layer, corners, in.ConsumeBool() ? "A" : "B",
                                               kTypes[in.ConsumeIntegralInRange(0, 3)], selections && in.ConsumeBool());
        (void)polygon;
    }
}

inline void AddMaps(FuzzedDataProvider &in, sim::Document &document, const sim::TwoLayers &layers) {
    // NORM, MORF and SPOT values move with the copies; the others are kept.
    static const LWID kTypes[] = {LWVMAP_TXUV, LWVMAP_WGHT, LWVMAP_PICK, LWVMAP_MORF,
                                  LWVMAP_RGB,  LWVMAP_NORM, LWVMAP_SPOT};
    int maps = in.ConsumeIntegralInRange(0, 3);
    for (int m = 0; m < maps; ++m) {
        int dim = in.ConsumeIntegralInRange(-1, 4);
        uint32_t map = document.AddVMap(kTypes[in.ConsumeIntegralInRange(0, 6)], "map" + std::to_string(m), dim);
        std::vector<float> value(size_t(std::max(dim, 0)), 0.5f);
        if (dim >= 1) value[0] = -0.0f;  // a sign that only arithmetic would lose
        for (uint32_t layer : {layers.fg, layers.bg}) {
            const sim::Layer &mesh = document.layer(layer);
            for (uint32_t p = 0; p < mesh.pointCount(); ++p)
                if (in.ConsumeBool()) document.SetPointValue(map, layer, p, value);
            for (uint32_t f = 0; f < mesh.polygonCount(); ++f)
                if (mesh.cornerCount(f) > 0 && in.ConsumeBool())
                    document.SetPolygonValue(map, layer, f, mesh.corner(f, 0), value);
        }
    }
}

// The length of a vector of three, and the distance between two points.
inline double Length(double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }
inline double Distance(const float *value, const sim::Vec3 &point) {
    return Length(value[0] - point[0], value[1] - point[1], value[2] - point[2]);
}

// Whether a copy's value is its source's value as the copy must carry it:
// a normal or morph offset (dimension 3) turned, so of the same length; a
// spot position placed with the copy's point, so as far from it as the
// source's from its point; any other value the source's to the bit. A turn
// is a rotation only within the length tolerance of the target's normal.
inline bool CarriedAsItMust(const sim::VMapInfo &map, const float *source, const float *copy,
                            const sim::Vec3 &sourcePoint, const sim::Vec3 &copyPoint) {
    const size_t dim = size_t(map.dim);
    const bool turned = dim == 3 && (map.type == LWVMAP_NORM || map.type == LWVMAP_MORF);
    const bool placed = dim == 3 && map.type == LWVMAP_SPOT;
    if (!turned && !placed) return std::memcmp(source, copy, dim * sizeof(float)) == 0;
    if (turned) {
        const double before = Length(source[0], source[1], source[2]), after = Length(copy[0], copy[1], copy[2]);
        return std::fabs(after - before) <= 2e-5 * before;
    }
    // Beyond a float's few digits, or its range, the distance says nothing.
    const double far =
        std::max({Length(copyPoint[0], copyPoint[1], copyPoint[2]),
                  Length(sourcePoint[0], sourcePoint[1], sourcePoint[2]), Distance(source, sourcePoint)});
    if (!(far < 1e6) || !std::isfinite(Length(copy[0], copy[1], copy[2]))) return true;
    return std::fabs(Distance(copy, copyPoint) - Distance(source, sourcePoint)) <= 2e-5 * (1 + far);
}

// Empty when every copy holds, per point and per polygon, a value in every
// map in which its source holds one, carried as it must be; else where not.
// Copy t's points and polygons follow the foreground's, in background order.
inline std::string CopiesValuesBroken(const sim::Document &document, const sim::TwoLayers &layers, size_t pointsBefore,
                                      size_t polygonsBefore) {
    const sim::Layer &fg = document.layer(layers.fg), &bg = document.layer(layers.bg);
    const size_t copies = (fg.pointCount() - pointsBefore) / bg.pointCount();
    for (uint32_t m = 0; m < document.vmaps().size(); ++m) {
        const sim::VMapInfo &map = document.vmaps()[m];
        if (map.dim < 0) continue;  // the command passes over it
        std::vector<float> source(size_t(map.dim) + 1), copy(size_t(map.dim) + 1);
        for (size_t t = 0; t < copies; ++t) {
            const uint32_t firstPoint = uint32_t(pointsBefore + t * bg.pointCount());
            const uint32_t firstPolygon = uint32_t(polygonsBefore + t * bg.polygonCount());
            for (uint32_t p = 0; p < bg.pointCount(); ++p) {
                const bool held = document.GetPointValue(m, layers.bg, p, source.data());
                if (held != document.GetPointValue(m, layers.fg, firstPoint + p, copy.data()) ||
                    (held &&
                     !CarriedAsItMust(map, source.data(), copy.data(), bg.position(p), fg.position(firstPoint + p))))
                    return "map " + map.name + ": the value of point " + std::to_string(p) + " in copy " +
                           std::to_string(t);
            }
            for (uint32_t f = 0; f < bg.polygonCount(); ++f)
                for (uint32_t p : bg.CornerList(f)) {
                    const bool held = document.GetPolygonValue(m, layers.bg, f, p, source.data());
                    if (held != document.GetPolygonValue(m, layers.fg, firstPolygon + f, firstPoint + p, copy.data()) ||
                        (held && !CarriedAsItMust(map, source.data(), copy.data(), bg.position(p),
                                                  fg.position(firstPoint + p))))
                        return "map " + map.name + ": the value of point " + std::to_string(p) + " for polygon " +
                               std::to_string(f) + " in copy " + std::to_string(t);
                }
        }
    }
    return {};
}

// A scan of one of the command's four edits.
inline sim::Place ScanPlace(FuzzedDataProvider &in) {
    const sim::Op op = in.ConsumeBool() ? sim::Op::PolyScan : sim::Op::PointScan;
    return {op, in.ConsumeIntegralInRange(1, 4), in.ConsumeIntegralInRange<uint64_t>(1, 6)};
}

// A call of the build edit (the fourth), where points and polygons are added.
inline sim::Place BuildPlace(FuzzedDataProvider &in, sim::Op op) {
    return {op, 4, in.ConsumeIntegralInRange<uint64_t>(1, 20)};
}

inline void PlanFaults(FuzzedDataProvider &in, sim::Host &host, uint32_t targetLayer) {
    sim::Faults &f = host.faults;
    static const char *kGlobals[] = {"Scene Objects 6", "Info Messages 2", "LWM: Dynamic Monitor"};
    int plans = in.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < plans; ++i) {
        switch (in.ConsumeIntegralInRange(0, 14)) {
        case 0: f.missingGlobals.insert(kGlobals[in.ConsumeIntegralInRange(0, 2)]); break;
        case 1: f.nullAnswers.push_back({sim::Op::EditBegin, 0, in.ConsumeIntegralInRange<uint64_t>(1, 4)}); break;
        case 2:
            f.scanErrors.push_back(
                {ScanPlace(in), in.ConsumeIntegralInRange<uint64_t>(1, 8), in.ConsumeIntegralInRange(1, 6)});
            break;
        case 3: f.scanLengths.push_back({ScanPlace(in), in.ConsumeIntegralInRange<uint64_t>(0, 12)}); break;
        case 4: f.nullAnswers.push_back(BuildPlace(in, sim::Op::AddPoint)); break;
        case 5: f.nullAnswers.push_back(BuildPlace(in, sim::Op::AddPoly)); break;
        case 6: f.nullAnswers.push_back(BuildPlace(in, sim::Op::PointVSet)); break;
        case 7: f.errorAnswers.push_back({BuildPlace(in, sim::Op::PntVMap), in.ConsumeIntegralInRange(1, 6)}); break;
        case 8: f.errorAnswers.push_back({BuildPlace(in, sim::Op::PntVPMap), in.ConsumeIntegralInRange(1, 6)}); break;
        case 9: {
            uint64_t call = in.ConsumeIntegralInRange<uint64_t>(1, 30);
            // 2147483646 passes the count test and then walks two billion
            // maps: a long loop, not a fault, so the fuzzer keeps to 100.
            int answer = in.PickValueInArray({-1, 0, 1, 5, 100, 2147483647});
            f.numVMapsAnswer = [call, answer](uint64_t n, int real) { return n == call ? answer : real; };
            break;
        }
        case 10: {
            uint64_t from = in.ConsumeIntegralInRange<uint64_t>(1, 30);
            int answer = in.ConsumeIntegralInRange(-2, 6);
            // A host that reports a map smaller than it is would overrun the
            // buffer itself when it writes the value; the lies kept here hide
            // a map or make it larger, which the command must survive.
            f.vmapDimAnswer = [from, answer](uint64_t n, int, int real) {
                return n < from ? real : answer < 0 ? answer : std::max(answer, real);
            };
            break;
        }
        case 11: f.polyNormalMissing.insert({targetLayer, in.ConsumeIntegralInRange<uint32_t>(0, 7)}); break;
        case 12: f.polyNormalOverride[{targetLayer, in.ConsumeIntegralInRange<uint32_t>(0, 7)}] = Normal(in); break;
        case 13: f.monitorCreateNull = true; break;
        case 14: f.cancelAtStep = in.ConsumeIntegralInRange<uint64_t>(1, 40); break;
        }
    }
}

// What a failure report shows: the broken promise or invariant, then the
// journal's last calls. Kept until the next report.
inline const char *WithLastCalls(const sim::Host &host, const std::string &what) {
    static std::string report;
    report = what + "\nlast host calls:\n" + host.journal.DescribeLast(24);
    return report.c_str();
}

// The run's first broken promise, by name.
inline std::string BrokenPromise(const sim::Host &host) { return "the host contract: " + host.BreachReport(); }

// Empty when every promise and invariant held; else the first that broke.
inline std::string Invariants(FuzzedDataProvider &in, sim::Host &host) {
    sim::TwoLayers layers = sim::MakeTwoLayers(host.document);
    AddMesh(in, host.document, layers.fg, 8, 6, true);
    AddMesh(in, host.document, layers.bg, 10, 8, false);
    AddMaps(in, host.document, layers);
    PlanFaults(in, host, layers.fg);
    const std::string before = sim::DescribeDocument(host.document);
    const sim::Layer &fg = host.document.layer(layers.fg), &bg = host.document.layer(layers.bg);
    const size_t pointsBefore = fg.pointCount();
    const size_t polygonsBefore = fg.polygonCount();

    const int result = host.Activate(CloneActivate);

    if (host.firstBreach()) return BrokenPromise(host);
    if (host.maxOpenEdits() > 1) return "two edits open at once";
    if (host.messages().size() > 1) return "more than one message in a run";
    const bool committed = host.edits().size() == 4 && host.edits()[3].result == EDERR_NONE;
    if (!committed && sim::DescribeDocument(host.document) != before) return "a discarded run changed the document";
    if (committed) {
        if (!host.messages().empty()) return "a message on a run that succeeded";
        for (uint32_t p = uint32_t(pointsBefore); p < fg.pointCount(); ++p)
            for (double c : fg.position(p))
                if (!std::isfinite(c)) return "a position that is not finite";
        const size_t bgPoints = bg.pointCount();
        const size_t bgPolygons = bg.polygonCount();
        const size_t added = fg.pointCount() - pointsBefore;
        const size_t addedPolygons = fg.polygonCount() - polygonsBefore;
        if (host.faults.scanLengths.empty() && bgPoints > 0 &&
            (added % bgPoints != 0 || addedPolygons != added / bgPoints * bgPolygons))
            return "the copies do not match the background";
        // A host that shortens a scan or lies about the maps changes what is copied.
        const bool mapsAsTheyAre = !host.faults.numVMapsAnswer && !host.faults.vmapDimAnswer;
        if (host.faults.scanLengths.empty() && mapsAsTheyAre && bgPoints > 0)
            if (std::string broken = CopiesValuesBroken(host.document, layers, pointsBefore, polygonsBefore);
                !broken.empty())
                return "a copy's value not carried as it must be: " + broken;
    }
    // A failure the command detects itself is always shown.
    bool cancelled = false;
    for (const sim::MonitorRecord &monitor : host.monitors()) cancelled |= monitor.cancelled;
    const bool silentCause = result != AFUNC_OK || cancelled || host.scanErrorsInjected() > 0;
    if (!committed && !silentCause && host.messages().empty()) return "a failure without its message";
    return {};
}

}  // namespace command_checks

// Null when every promise held for this input; otherwise what broke, with the calls that led to it.
// The point map's table must change nothing: each of its answers is checked
// against the search, and the same run with the search alone must make the
// same host calls and leave the same document.
inline const char *CheckCommandRun(const uint8_t *data, size_t size) {
    using namespace command_checks;
    static const sim::HandleScheme kSchemes[] = {sim::HandleScheme::Ascending, sim::HandleScheme::Descending,
                                                 sim::HandleScheme::TopBit, sim::HandleScheme::Mixed,
                                                 sim::HandleScheme::Shuffled};
    FuzzedDataProvider in(data, size);
    const sim::HandleScheme scheme = kSchemes[in.ConsumeIntegralInRange(0, 4)];
    // The journal is on so that a failure can show the calls that led to it.
    sim::Host host({scheme, /*journal=*/true});
    CheckPointLookup(true);
    const std::string broken = Invariants(in, host);
    const uint64_t disagreements = PointLookupDisagreements();
    CheckPointLookup(false);
    if (!broken.empty()) return WithLastCalls(host, broken);
    if (disagreements > 0) return WithLastCalls(host, "the point map's table and its search gave different answers");

    FuzzedDataProvider again(data, size);
    again.ConsumeIntegralInRange(0, 4);
    sim::Host searchOnly({scheme, /*journal=*/true});
    SetPointLookupAllocator([](size_t, size_t) -> void * { return nullptr; }, nullptr);
    Invariants(again, searchOnly);
    SetPointLookupAllocator(nullptr, nullptr);
    if (searchOnly.journal.Describe() != host.journal.Describe())
        return WithLastCalls(host, "the search alone made other host calls than the table");
    if (sim::DescribeDocument(searchOnly.document) != sim::DescribeDocument(host.document))
        return WithLastCalls(host, "the search alone left another document than the table");
    return nullptr;
}
