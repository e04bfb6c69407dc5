// Faults the simulated host can be told to inject. Call numbers count from 1
// over one host's lifetime; 0 means "never".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "host/lwhost.h"
#include "sim/document.h"
#include "sim/handles.h"

namespace sim {

struct Faults {
    // Globals the host does not serve.
    std::set<std::string> missingGlobals;
    // editBegin returns null on this call.
    int editBeginNullAt = 0;

    // Scan number `scan` (all pointScan and polyScan calls counted together)
    // returns `code` instead of delivering its element number `element`.
    struct ScanError {
        int scan = 0;
        uint64_t element = 0;
        EDError code = EDERR_NOMEMORY;
    } scanError;
    // Scan number → how many times that scan calls its callback, cycling
    // through the layers' elements: fewer than they hold, or repeats.
    std::map<int, uint64_t> scanLengths;

    int addPointNullAt = 0;
    int addPolyNullAt = 0;
    int pointVSetNullAt = 0;
    int pntVMapErrorAt = 0;
    EDError pntVMapError = EDERR_BADVMAP;
    int pntVPMapErrorAt = 0;
    EDError pntVPMapError = EDERR_BADVMAP;

    // Replace the answers of the vertex-map list. Each gets the call number
    // (of that function) and the true answer.
    std::function<int(uint64_t call, int real)> numVMapsAnswer;
    std::function<int(uint64_t call, int index, int real)> vmapDimAnswer;

    // polyNormal answers for these polygons: 0, or a given vector.
    std::set<ElementRef> polyNormalMissing;
    std::map<ElementRef, Vec3> polyNormalOverride;

    // The monitor functions' create returns null.
    bool monitorCreateNull = false;
    // The monitor's step answers "cancel" from this step call on.
    uint64_t cancelAtStep = 0;
};

}  // namespace sim
