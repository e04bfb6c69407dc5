// Faults the simulated host can be told to inject, each named by where it
// strikes: the n-th call of one operation within one edit. The host records
// every fault that fired, so a test can check that the fault it planned is
// the one that acted.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/lwhost.h"
#include "sim/host/handles.h"
#include "sim/host/journal.h"
#include "sim/document/layer.h"

namespace sim {

// The `call`-th call (from 1) of `op` within edit number `edit` (edits count
// from 1 in the order they are opened), or over the host's whole life when
// `edit` is 0. EditBegin, which comes before its edit, counts over the host's life.
struct Place {
    Op op;
    int edit = 0;
    uint64_t call = 1;
};
std::string DescribePlace(const Place &place);  // "PointScan #2 of edit 4"

struct Faults {
    // Globals the host does not serve.
    std::set<std::string> missingGlobals;
    // editBegin, addPoint, addPoly or pointVSet answers null here.
    std::vector<Place> nullAnswers;
    // pntVMap or pntVPMap answers `code` here.
    struct ErrorAnswer {
        Place where;
        EDError code = EDERR_BADVMAP;
    };
    std::vector<ErrorAnswer> errorAnswers;
    // The scan returns `code` instead of delivering its element number `element` (from 1).
    struct ScanError {
        Place scan;
        uint64_t element = 1;
        EDError code = EDERR_NOMEMORY;
    };
    std::vector<ScanError> scanErrors;
    // The scan calls its callback `calls` times, cycling through the layers'
    // elements: fewer than they hold, or repeats.
    struct ScanLength {
        Place scan;
        uint64_t calls = 0;
    };
    std::vector<ScanLength> scanLengths;

    // Replace the answers of the vertex-map list. Each gets the call number
    // (of that function) and the true answer.
    std::function<int(uint64_t call, int real)> numVMapsAnswer;
    std::function<int(uint64_t call, int index, int real)> vmapDimAnswer;

    // polyNormal answers for these polygons: 0, or a given vector.
    std::set<ElementRef> polyNormalMissing;
    std::map<ElementRef, Vec3> polyNormalOverride;

    // The monitor functions' create returns null.
    bool monitorCreateNull = false;
    // The monitor's step answers "cancel" from this step call on (counted over the host's life).
    uint64_t cancelAtStep = 0;

    // One line for each fault planned here, in the words the host records when it fires.
    std::vector<std::string> Planned() const;
};

// The words for each kind of fault, shared by Planned and the host's record.
std::string DescribeNullAnswer(const Place &where);
std::string DescribeErrorAnswer(const Faults::ErrorAnswer &fault);
std::string DescribeScanError(const Faults::ScanError &fault);
std::string DescribeScanLength(const Faults::ScanLength &fault);
std::string DescribeMissingGlobal(const std::string &name);
std::string DescribeMissingNormal(ElementRef polygon);
std::string DescribeNormalOverride(ElementRef polygon);
inline const char *kNumVMapsAnswerFault = "numVMaps answer replaced";
inline const char *kVMapDimAnswerFault = "vmapDim answer replaced";
inline const char *kMonitorCreateNullFault = "monitor create answers null";
std::string DescribeCancel(uint64_t step);

}  // namespace sim
