// The simulated Modeler: serves the globals, the command's local record and
// mesh edits over a Document, records every call in a journal, injects the
// faults it is told to, and reports each broken promise of the host contract
// by name.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/lwhost.h"
#include "sim/document.h"
#include "sim/faults.h"
#include "sim/handles.h"
#include "sim/journal.h"

namespace sim {

struct Message {
    std::string title, text;
    Op kind;  // Op::Error, Op::Info or Op::Warning
};

struct MonitorRecord {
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
};

class Host {
public:
    explicit Host(HostOptions options = {});
    ~Host();
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;

    Document document;
    Faults faults;
    Journal journal;

    // Front-end hooks. onMessage sees every message; onMonitor sees a
    // monitor after each init, step and done; cancelRequested is asked at
    // every step and cancels when it answers true.
    std::function<void(const Message &)> onMessage;
    std::function<void(const MonitorRecord &)> onMonitor;
    std::function<bool()> cancelRequested;

    // Runs an activation function as Modeler does, then checks that it left
    // no edit open and no monitor alive.
    int Activate(ActivateFunc *activate, int version = LWMODCOMMAND_VERSION, void *serverData = nullptr);

    // Makes this host the one that the global function and the local record
    // serve, for the binding's lifetime (Activate binds by itself).
    class Binding {
    public:
        explicit Binding(Host *host);
        ~Binding();
        Binding(const Binding &) = delete;
        Binding &operator=(const Binding &) = delete;

    private:
        Host *previous_;
    };

    GlobalFunc *global() const;
    LWModCommand *command() { return &command_; }

    LWPntID PointHandle(ElementRef point) const;
    LWPolID PolygonHandle(ElementRef polygon) const;
    std::optional<ElementRef> PointOf(LWPntID handle) const;
    std::optional<ElementRef> PolygonOf(LWPolID handle) const;
    // The same without std::optional, for the per-call paths: false when the
    // handle names no element of the document.
    bool ResolvePoint(LWPntID handle, ElementRef &point) const {
        return codec_.decode(ElementKind::Point, uint64_t(reinterpret_cast<uintptr_t>(handle)), point) &&
               point.layer < document.layerCount() && point.index < document.layer(point.layer).pointCount();
    }
    bool ResolvePolygon(LWPolID handle, ElementRef &polygon) const {
        return codec_.decode(ElementKind::Polygon, uint64_t(reinterpret_cast<uintptr_t>(handle)), polygon) &&
               polygon.layer < document.layerCount() && polygon.index < document.layer(polygon.layer).polygonCount();
    }

    // Broken promises seen so far, by name; empty when the plug-in kept the contract.
    const std::vector<std::string> &breaches() const { return breaches_; }
    std::string BreachReport() const;
    const std::vector<Message> &messages() const { return messages_; }
    const std::deque<MonitorRecord> &monitors() const { return monitors_; }
    const std::deque<EditRecord> &edits() const { return editRecords_; }
    int maxOpenEdits() const { return maxOpenEdits_; }
    // How many scans the scan-error fault has stopped.
    int scanErrorsInjected() const { return scanErrorsInjected_; }

    struct Edit;  // one mesh edit; defined in host.cpp

private:
    friend struct HostCalls;
    void Breach(const std::string &what);

    HostOptions options_;
    HandleCodec codec_;
    void (*fillEditOps_)(MeshEditOp &op);  // fills an edit's table with the functions of our handle scheme
    LWModCommand command_{};
    std::deque<std::unique_ptr<Edit>> editStates_;
    std::deque<EditRecord> editRecords_;
    std::deque<MonitorRecord> monitors_;
    std::vector<Message> messages_;
    std::vector<std::string> breaches_;
    int openEdits_ = 0;
    int maxOpenEdits_ = 0;
    int scanErrorsInjected_ = 0;

    // Call counters for the faults.
    int editBeginCalls_ = 0, scanCalls_ = 0, addPointCalls_ = 0, addPolyCalls_ = 0, pointVSetCalls_ = 0;
    int pntVMapCalls_ = 0, pntVPMapCalls_ = 0;
    uint64_t numVMapsCalls_ = 0, vmapDimCalls_ = 0, stepCalls_ = 0;
};

// The unit normal of a polygon by Newell's method; false for fewer than three
// points or no area.
bool NewellNormal(const Document &document, ElementRef polygon, Vec3 &normal);

}  // namespace sim
