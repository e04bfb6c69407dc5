// The web build has no signals: a run is cancelled through RunHooks'
// cancelRequested (web/), or ended with its Worker. What the native builds
// do at a signal has nothing to do here.
#include "platform/signals.h"

namespace tool {

void InstallCancelSignals() {}
void EndAtClosedStandardOutput() {}
int CancelSignal() { return 0; }
std::vector<int> CancelSignalNumbers() { return {}; }
MonitorCancels::MonitorCancels() = default;
MonitorCancels::~MonitorCancels() = default;
HeldSignals::HeldSignals() = default;
HeldSignals::~HeldSignals() = default;
void SetProgressLineShown(bool) {}
void SetConsoleCodePageAtEnd(unsigned) {}
void SetCancelNote(const std::string &) {}

}  // namespace tool
