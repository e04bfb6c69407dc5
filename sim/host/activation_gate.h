// A gate for activations that run at once on several hosts, one per thread:
// each passes alone from its start up to its first editBegin, and none goes
// on until every one has come that far. A module that keeps state of its own
// between runs (the command keeps the host's three tables in module-level
// pointers, written at every activation's start) then writes it one
// activation at a time, and every write is over before any activation reads
// it again: no two threads touch it unordered.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace sim {

class ActivationGate {
public:
    // A gate for `activations` activations; each must Enter and then Pass once.
    explicit ActivationGate(size_t activations) : waiting_(activations) {}
    ActivationGate(const ActivationGate &) = delete;
    ActivationGate &operator=(const ActivationGate &) = delete;

    // Waits until no other activation is between its Enter and its Pass.
    void Enter();
    // Lets the next activation in, then waits until every activation has passed.
    void Pass();

private:
    std::mutex alone_;  // held from Enter to Pass
    std::mutex counting_;
    std::condition_variable allPassed_;
    size_t waiting_;  // activations that have not passed yet
};

}  // namespace sim
