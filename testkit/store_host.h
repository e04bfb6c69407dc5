// The thinnest honest host: it serves the command's whole call sequence over
// a StoreDocument and keeps everything the command adds (points with their
// positions, polygons with corners, type and surface, every per-point and
// per-polygon vertex-map value), so that a run costs what a real document
// makes it cost and nothing more. Handles resolve in O(1); the monitor is a
// real one that counts its steps and never cancels; an edit ended with an
// error takes back all it changed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "testkit/mesh_arrays.h"
#include "testkit/store_document.h"
#include "host/lwhost.h"

namespace bench {

struct StoreMonitorLog {
    int created = 0, destroyed = 0, initialised = 0, done = 0;
    uint32_t total = 0;  // as init gave it
    uint64_t steps = 0;  // the sum of the step counts
};

class StoreHost {
public:
    // The foreground's selection is the user's.
    StoreHost(const MeshArrays &foreground, const MeshArrays &background);
    ~StoreHost();
    StoreHost(const StoreHost &) = delete;
    StoreHost &operator=(const StoreHost &) = delete;

    // Runs an activation as Modeler does: the three globals, the command's
    // local record, one edit open at a time. An edit left open is ended as if
    // with an error.
    int Activate(ActivateFunc *activate);

    const StoreDocument &document() const;
    const StoreMonitorLog &monitor() const;
    // The texts of the error dialogs shown, in order.
    const std::vector<std::string> &errors() const;
    // How each edit ended, in order.
    const std::vector<EDError> &editResults() const;

    struct State;  // defined in store_host.cpp

private:
    std::unique_ptr<State> state_;
};

}  // namespace bench
