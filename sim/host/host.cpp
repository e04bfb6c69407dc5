// The host itself: its bindings to the calling thread, activations, handles,
// and the record of broken promises and of the faults that acted.
#include "sim/host/host.h"

#include <algorithm>

#include "sim/host/host_calls.h"

namespace sim {

namespace {
// The host most recently bound on this thread, while it lives: the one to
// blame for a call that comes when none is bound.
thread_local Host *gLastBoundHost = nullptr;
}  // namespace

Host::Host(HostOptions options) : Host(options, std::make_unique<Document>(), nullptr, nullptr) {}

Host::Host(HostOptions options, Document &shared, LayerSlice &slice) : Host(options, nullptr, &shared, &slice) {}

Host::Host(HostOptions options, std::unique_ptr<Document> own, Document *shared, LayerSlice *slice)
    : ownDocument_(std::move(own)),
      document(ownDocument_ ? *ownDocument_ : *shared),
      options_(options),
      slice_(slice),
      codec_(CodecFor(options.handles)),
      fillEditOps_(HostCalls::EditOpsFiller(options.handles)) {
    journal.enabled = options.journal;
    command_.argument = "";
    command_.data = this;
    command_.editBegin = HostCalls::EditBegin;
}

Host::~Host() {
    if (gLastBoundHost == this) gLastBoundHost = nullptr;
}

Host::Binding::Binding(Host *host) : previous_(boundHost_) {
    boundHost_ = host;
    if (host) {
        ++host->bindings_;
        gLastBoundHost = host;
    }
}

Host::Binding::~Binding() {
    if (boundHost_) --boundHost_->bindings_;
    boundHost_ = previous_;
}

GlobalFunc *Host::global() const { return HostCalls::Global; }

int Host::Activate(ActivateFunc *activate, int version, void *serverData) {
    Binding binding(this);
    struct GateScope {  // passes the gate on every way out, if the activation has not yet
        Host &host;
        ~GateScope() { host.PassGate(); }
    } gateScope{*this};
    if (gate) {
        gate->Enter();
        holdsGate_ = true;
    }
    refusal_ = UnnameableElements();
    if (!refusal_.empty()) return AFUNC_BADLOCAL;  // the command would be handed handles naming other elements
    const int result = activate(version, HostCalls::Global, &command_, serverData);
    PassGate();
    for (auto &edit : editStates_) {
        if (!edit->open) continue;
        Breach(Promise::EditsClosedOnReturn);
        HostCalls::Close(*edit, EDERR_BADARGS);  // as Modeler would: nothing of it is kept
    }
    for (const MonitorRecord &monitor : monitors_)
        if (!monitor.destroyed) Breach(Promise::MonitorsDestroyedOnReturn);
    return result;
}

// The first foreground or background layer the handles cannot name in
// full, and why; empty where they can name every element the command sees.
std::string Host::UnnameableElements() const {
    for (const LayerRole role : {LayerRole::Foreground, LayerRole::Background})
        for (const uint32_t index : document.LayersWithRole(role)) {
            const Layer &layer = document.layer(index);
            const std::string name = "layer " + std::to_string(layer.number);
            if (uint64_t(index) >= options_.limits.layers)
                return name + " is the document's layer " + std::to_string(uint64_t(index) + 1) + ", past the " +
                       std::to_string(options_.limits.layers) + " that this build's element handles can name";
            std::string problem = TooManyToName(layer.pointCount(), "points", options_.limits);
            if (problem.empty()) problem = TooManyToName(layer.polygonCount(), "polygons", options_.limits);
            if (!problem.empty()) return name + " holds " + problem;
        }
    return {};
}

void Host::PassGate() {
    if (!holdsGate_) return;
    holdsGate_ = false;
    gate->Pass();
}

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

void Host::Breach(Promise promise) {
    if (!firstBreach_) firstBreach_ = promise;
    ++breachCount_;
}

std::string Host::BreachReport() const {
    if (!firstBreach_) return "";
    std::string report = std::string(PromiseName(*firstBreach_)) + ": " + PromiseDescription(*firstBreach_);
    if (breachCount_ > 1) report += " (and " + std::to_string(breachCount_ - 1) + " breaches after it)";
    return report;
}

std::vector<std::string> Host::UnfiredFaults() const {
    std::vector<std::string> unfired;
    for (const std::string &planned : faults.Planned())
        if (std::find(firedFaults_.begin(), firedFaults_.end(), planned) == firedFaults_.end())
            unfired.push_back(planned);
    return unfired;
}

Host::Edit *HostCalls::MisusedEdit(Host::Edit *edit, Op op) {
    if (!edit) {
        if (Host *host = Host::Bound()) host->Breach(Promise::EditStateValid);
        else OutsideActivation();
    } else if (!edit->host->bound()) {
        edit->host->Breach(Promise::CallsInsideActivation);
    } else {
        edit->host->Breach(op == Op::Done ? Promise::DoneOnce : Promise::EditUnusedAfterDone);
    }
    return nullptr;
}

Host *HostCalls::OutsideActivation() {
    if (gLastBoundHost) gLastBoundHost->Breach(Promise::CallsInsideActivation);
    return nullptr;
}

}  // namespace sim
