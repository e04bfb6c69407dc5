// The global tables the host serves: the global function itself, the
// vertex-map list ("Scene Objects 6"), messages ("Info Messages 2") and
// progress monitors ("LWM: Dynamic Monitor").
#include <cstring>

#include "sim/host/host_calls.h"

namespace sim {

// The three tables are static, so all hosts share them, and each entry finds the current host
// through EnterTable. The functions are matched to the struct's fields by position, so their order
// here must follow the struct.
LWObjectFuncs HostCalls::objectFuncs = {NumVMaps, VMapType, VMapName, VMapDim};
LWMessageFuncs HostCalls::messageFuncs = {Info, Error, Warning};
DynaMonitorFuncs HostCalls::monitorFuncs = {MonitorCreate, MonitorDestroy};

void *HostCalls::Global(const char *name, int use) {
    Host *host = EnterTable(Op::Global, use, 0, name);
    if (!host || !name) return nullptr;
    // A global listed as missing is refused before the names are compared, so a test can withhold
    // even a table that is otherwise served. The fault is recorded so that the null can be traced
    // to the injection.
    if (host->faults.missingGlobals.count(name)) {
        host->RecordFault(DescribeMissingGlobal(name));
        return nullptr;
    }
    if (std::strcmp(name, LWOBJECTFUNCS_GLOBAL) == 0) return &objectFuncs;
    if (std::strcmp(name, LWMESSAGEFUNCS_GLOBAL) == 0) return &messageFuncs;
    if (std::strcmp(name, LWDYNAMONITORFUNCS_GLOBAL) == 0) return &monitorFuncs;
    return nullptr;
}

// ---- The vertex-map list --------------------------------------------------------

int HostCalls::NumVMaps(LWID type) {
    Host *host = EnterTable(Op::NumVMaps, type);
    if (!host) return 0;
    const int real = int(host->document.vmaps().CountOfType(type));
    // The hook sees the call count and the true answer and may replace it. A fault is recorded
    // only when the two differ, so a hook that passes the real number through leaves no trace.
    if (!host->faults.numVMapsAnswer) return real;
    const int answer = host->faults.numVMapsAnswer(host->CallCount(Op::NumVMaps), real);
    if (answer != real) host->RecordFault(kNumVMapsAnswerFault);
    return answer;
}

LWID HostCalls::VMapType(int index) {
    Host *host = EnterTable(Op::VMapType, index);
    if (!host) return 0;
    const int map = host->document.vmaps().OfType(0, index);
    return map < 0 ? 0 : host->document.vmaps()[uint32_t(map)].type;
}

const char *HostCalls::VMapName(LWID type, int index) {
    Host *host = EnterTable(Op::VMapName, index, type);
    if (!host) return "";
    const int map = host->document.vmaps().OfType(type, index);
    // The pointer leads into the string's own buffer, so the caller must not free it and it lasts
    // no longer than that string.
    return map < 0 ? "" : host->document.vmaps()[uint32_t(map)].name.c_str();
}

int HostCalls::VMapDim(LWID type, int index) {
    Host *host = EnterTable(Op::VMapDim, index, type);
    if (!host) return -1;
    const int map = host->document.vmaps().OfType(type, index);
    // A missing map gives -1 because 0 is a valid dimension, that of a map that holds no values.
    // The hook below runs for a missing map too and then receives -1.
    const int real = map < 0 ? -1 : host->document.vmaps()[uint32_t(map)].dim;
    if (!host->faults.vmapDimAnswer) return real;
    const int answer = host->faults.vmapDimAnswer(host->CallCount(Op::VMapDim), index, real);
    if (answer != real) host->RecordFault(kVMapDimAnswerFault);
    return answer;
}

// ---- Messages -----------------------------------------------------------------------

void HostCalls::ShowMessage(Op kind, const char *title, const char *text) {
    Host *host = EnterTable(kind, 0, 0, text);
    if (!host) return;
    // Null title or text becomes an empty string. The message is stored before the callback runs,
    // and the callback gets the local object, so its reference survives any growth of messages_.
    Message message{title ? title : "", text ? text : "", kind};
    host->messages_.push_back(message);
    if (host->onMessage) host->onMessage(message);
}

// ---- Monitors -------------------------------------------------------------------------

LWMonitor *HostCalls::MonitorCreate(const char *title, const char *caption) {
    Host *host = EnterTable(Op::MonitorCreate, 0, 0, title);
    if (!host) return nullptr;
    if (host->faults.monitorCreateNull) {
        host->RecordFault(kMonitorCreateNullFault);
        return nullptr;
    }
    // The plug-in keeps a pointer to the table inside this record, and the table's data points
    // back at the record. The container must therefore leave existing elements in place when later
    // monitors are added.
    MonitorRecord &record = host->monitors_.emplace_back();
    record.host = host;
    record.title = title ? title : "";
    record.caption = caption ? caption : "";
    record.table = {&record, MonitorInit, MonitorStep, MonitorDone};
    return &record.table;
}

void HostCalls::MonitorDestroy(LWMonitor *monitor) {
    Host *host = EnterTable(Op::MonitorDestroy);
    if (!host || !monitor) return;
    auto *record = static_cast<MonitorRecord *>(monitor->data);
    // Destroying only sets a flag and keeps the record, which is how a second destroy or a later
    // use can still be recognised.
    if (record->destroyed) host->Breach(Promise::MonitorDestroyOnce);
    record->destroyed = true;
}

// Monitor calls carry only their data pointer, so the host comes from the record and not from
// EnterTable. A call outside an activation or on a destroyed monitor is reported as a breach and
// refused before it is journaled or counted.
MonitorRecord *HostCalls::EnterMonitor(void *data, Op op, int64_t a) {
    auto *record = static_cast<MonitorRecord *>(data);
    if (!record) return nullptr;
    Host *host = record->host;
    if (!host->bound()) {
        host->Breach(Promise::CallsInsideActivation);
        return nullptr;
    }
    if (record->destroyed) {
        host->Breach(Promise::MonitorUnusedAfterDestroy);
        return nullptr;
    }
    host->journal.Record(op, a);
    ++host->calls_[size_t(op)];
    return record;
}

void HostCalls::MonitorInit(void *data, unsigned int total) {
    MonitorRecord *record = EnterMonitor(data, Op::MonitorInit, total);
    if (!record) return;
    Host &host = *record->host;
    // A repeated init is reported but still carried out, so the new total replaces the old one.
    // Step and done treat their breaches the same way.
    if (record->initialised) host.Breach(Promise::MonitorInitOnce);
    record->initialised = true;
    record->total = total;
    if (host.onMonitor) host.onMonitor(*record);
}

int HostCalls::MonitorStep(void *data, unsigned int n) {
    MonitorRecord *record = EnterMonitor(data, Op::MonitorStep, n);
    if (!record) return 0;
    Host &host = *record->host;
    if (!record->initialised) host.Breach(Promise::MonitorInitBeforeStep);
    if (record->done) host.Breach(Promise::MonitorNoStepAfterDone);
    record->steps += n;
    if (host.onMonitor) host.onMonitor(*record);
    // The limit counts step calls across all of the host's monitors, whatever n they carry, and
    // EnterMonitor has already counted this one. With cancelAtStep 20, call 19 returns 0, call 20
    // returns 1 and records the fault, and call 21 returns 1 without recording it again. Zero
    // turns the limit off.
    const uint64_t cancelAt = host.faults.cancelAtStep;
    bool cancel = cancelAt != 0 && host.CallCount(Op::MonitorStep) >= cancelAt;
    if (cancel && host.CallCount(Op::MonitorStep) == cancelAt) host.RecordFault(DescribeCancel(cancelAt));
    if (host.cancelRequested && host.cancelRequested()) cancel = true;
    // The record remembers that a cancel was ever given, while the return value speaks for this
    // step alone.
    record->cancelled = record->cancelled || cancel;
    return cancel ? 1 : 0;
}

void HostCalls::MonitorDone(void *data) {
    MonitorRecord *record = EnterMonitor(data, Op::MonitorDone);
    if (!record) return;
    Host &host = *record->host;
    if (record->done) host.Breach(Promise::MonitorDoneOnce);
    record->done = true;
    if (host.onMonitor) host.onMonitor(*record);
}

}  // namespace sim
