// sim/host/: the second half of the simulated Modeler, the host the command
// talks to through host/lwhost.h: its calls (host_calls.h), the promises it
// checks on every call (promises.h), handles, faults, the journal and the
// module loader. It never reaches into clone/: it runs any activation
// function it is handed, or one loaded from a module file.
//
// The simulated Modeler: serves the globals, the command's local record and
// mesh edits over a Document, records every call in a journal, injects the
// faults it is told to, and checks every promise of the host contract
// (sim/host/promises.h), keeping the first one a run breaks.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/lwhost.h"
#include "sim/host/activation_gate.h"
#include "sim/document/document.h"
#include "sim/document/layer_slice.h"
#include "sim/host/faults.h"
#include "sim/host/handles.h"
#include "sim/host/journal.h"
#include "sim/host/promises.h"

namespace sim {

class Host;

struct Message {
    std::string title, text;
    Op kind;  // Op::Error, Op::Info or Op::Warning
};

struct MonitorRecord {
    Host *host = nullptr;  // the host that made it
    std::string title, caption;
    bool initialised = false;
    uint32_t total = 0;
    uint64_t steps = 0;  // sum of the step counts
    bool done = false;
    bool destroyed = false;
    bool cancelled = false;  // a step has answered "cancel"
    LWMonitor table{};
};

struct EditRecord {
    int number;  // 1-based, in the order the edits were opened
    EltOpSelect select;
    bool closed = false;
    EDError result = EDERR_NONE;
};

struct HostOptions {
    HandleScheme handles = HandleScheme::Ascending;
    bool journal = true;
    // What the handles may name: the build's own, or less in a test of the
    // refusals at the limits.
    HandleLimits limits = kHandleLimits;
};

class Host {
    std::unique_ptr<Document> ownDocument_;  // null for a host over a slice of another's document

public:
    explicit Host(HostOptions options = {});
    // A host over `slice` of a document it does not own, shared with other
    // such hosts on other threads: its scans visit the slice's elements of
    // that layer (every element of the others), its additions go to the
    // slice's room, and it writes nothing else of the document (a new map,
    // surface or polygon type, or more than the room holds, is answered as
    // by a host out of memory).
    Host(HostOptions options, Document &document, LayerSlice &slice);
    ~Host();
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;

    Document &document;
    Faults faults;
    Journal journal;

    // Front-end hooks. onMessage sees every message; onMonitor sees a
    // monitor after each init, step and done; cancelRequested is asked at
    // every step and cancels when it answers true.
    std::function<void(const Message &)> onMessage;
    std::function<void(const MonitorRecord &)> onMonitor;
    std::function<bool()> cancelRequested;
    // When set, each activation holds the gate from its start up to its first
    // editBegin (or its return, if it opens no edit): for hosts that run
    // activations at once on several threads, sharing one gate.
    ActivationGate *gate = nullptr;

    // Runs an activation function as Modeler does, then checks that it left
    // no edit open and no monitor alive.
    int Activate(ActivateFunc *activate, int version = LWMODCOMMAND_VERSION, void *serverData = nullptr);

    // Makes this host the one that the global function and the local record
    // serve, for the binding's lifetime, as during an activation (Activate
    // binds by itself). A call into the host's tables while it is not bound
    // breaks calls-inside-activation.
    class Binding {
    public:
        explicit Binding(Host *host);
        ~Binding();
        Binding(const Binding &) = delete;
        Binding &operator=(const Binding &) = delete;

    private:
        Host *previous_;
    };
    // The host bound on this thread, or null.
    static Host *Bound() { return boundHost_; }
    // Whether a binding of this host is in force (the host serves one thread).
    bool bound() const { return bindings_ > 0; }

    // What the host was made with.
    const HostOptions &options() const { return options_; }

    GlobalFunc *global() const;
    LWModCommand *command() { return &command_; }

    LWPntID PointHandle(ElementRef point) const;
    LWPolID PolygonHandle(ElementRef polygon) const;
    std::optional<ElementRef> PointOf(LWPntID handle) const;
    std::optional<ElementRef> PolygonOf(LWPolID handle) const;
    // The same without std::optional: false when the handle names no element of the document.
    bool ResolvePoint(LWPntID handle, ElementRef &point) const {
        return codec_.decode(ElementKind::Point, uint64_t(reinterpret_cast<uintptr_t>(handle)), point) &&
               SeesPoint(point);
    }
    bool ResolvePolygon(LWPolID handle, ElementRef &polygon) const {
        return codec_.decode(ElementKind::Polygon, uint64_t(reinterpret_cast<uintptr_t>(handle)), polygon) &&
               SeesPolygon(polygon);
    }
    // Whether the element is one of the document's that this host serves (a
    // slice's host: of its layer, only the slice's).
    bool SeesPoint(ElementRef point) const {
        if (point.layer >= document.layerCount()) return false;
        if (slice_ && point.layer == slice_->layerIndex()) return slice_->SeesPoint(point.index);
        return point.index < document.layer(point.layer).pointCount();
    }
    bool SeesPolygon(ElementRef polygon) const {
        if (polygon.layer >= document.layerCount()) return false;
        if (slice_ && polygon.layer == slice_->layerIndex()) return slice_->SeesPolygon(polygon.index);
        return polygon.index < document.layer(polygon.layer).polygonCount();
    }
    // The slice this host serves, or null when it owns its document.
    LayerSlice *slice() const { return slice_; }

    // Empty when the host ran the last activation it was handed; else why it
    // ran none: its foreground or background layers hold elements its
    // handles cannot name ("layer 2 holds 20000000 points, more than ...").
    const std::string &refusal() const { return refusal_; }

    // ---- The contract -------------------------------------------------------
    // The first promise broken so far, and how many breaches came in all.
    std::optional<Promise> firstBreach() const { return firstBreach_; }
    uint64_t breachCount() const { return breachCount_; }
    // Empty when every promise held; else the first breach by name and what
    // it asks, and how many followed.
    std::string BreachReport() const;
    // Records a breach (the host's calls do; tests of the checker may too).
    void Breach(Promise promise);

    // ---- Faults ---------------------------------------------------------------
    // Each fault that acted, in the words of Faults::Planned, in order.
    const std::vector<std::string> &firedFaults() const { return firedFaults_; }
    // The planned faults that never acted.
    std::vector<std::string> UnfiredFaults() const;
    void RecordFault(const std::string &fault) { firedFaults_.push_back(fault); }

    const std::vector<Message> &messages() const { return messages_; }
    const std::deque<MonitorRecord> &monitors() const { return monitors_; }
    const std::deque<EditRecord> &edits() const { return editRecords_; }
    int maxOpenEdits() const { return maxOpenEdits_; }
    // How many calls of the operation the plug-in made over the host's life.
    uint64_t CallCount(Op op) const { return calls_[size_t(op)]; }
    // How many scans the scan-error fault has stopped.
    int scanErrorsInjected() const { return scanErrorsInjected_; }

    struct Edit;  // one mesh edit; defined in sim/host/host_calls.h

private:
    friend struct HostCalls;

    static inline thread_local Host *boundHost_ = nullptr;
    int bindings_ = 0;
    bool holdsGate_ = false;  // between the activation's start and its first editBegin
    void PassGate();
    HostOptions options_;
    LayerSlice *slice_ = nullptr;
    HandleCodec codec_;
    std::string refusal_;
    std::string UnnameableElements() const;
    // Both public constructors: over `own`, the host's own document, or (own null) over `shared`.
    Host(HostOptions options, std::unique_ptr<Document> own, Document *shared, LayerSlice *slice);
    void (*fillEditOps_)(MeshEditOp &op);  // fills an edit's table with the functions of our handle scheme
    LWModCommand command_{};
    std::deque<std::unique_ptr<Edit>> editStates_;
    std::deque<EditRecord> editRecords_;
    std::deque<MonitorRecord> monitors_;
    std::vector<Message> messages_;
    std::optional<Promise> firstBreach_;
    uint64_t breachCount_ = 0;
    std::vector<std::string> firedFaults_;
    int openEdits_ = 0;
    int maxOpenEdits_ = 0;
    int scanErrorsInjected_ = 0;
    uint64_t calls_[kOpCount] = {};  // calls of each operation over the host's life
};

}  // namespace sim
