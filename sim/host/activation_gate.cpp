// The gate's two steps.
#include "sim/host/activation_gate.h"

namespace sim {

void ActivationGate::Enter() { alone_.lock(); }

void ActivationGate::Pass() {
    // Unlocked before the wait below: if it stayed held, the next activation could never enter and
    // the count never reach zero.
    alone_.unlock();
    std::unique_lock<std::mutex> lock(counting_);
    if (--waiting_ == 0) {
        allPassed_.notify_all();
        return;
    }
    allPassed_.wait(lock, [this] { return waiting_ == 0; });
}

}  // namespace sim
