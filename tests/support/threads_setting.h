// QUORVANE_THREADS set for a scope of an in-process test, and put back after.
#pragma once

#include <stdlib.h>

#include <string>

namespace tooltest {

class ThreadsSetting {
public:
    explicit ThreadsSetting(const std::string &value) {
        if (const char *kept = std::getenv("QUORVANE_THREADS")) kept_ = kept, had_ = true;
        setenv("QUORVANE_THREADS", value.c_str(), 1);
    }
    ~ThreadsSetting() {
        if (had_) setenv("QUORVANE_THREADS", kept_.c_str(), 1);
        else unsetenv("QUORVANE_THREADS");
    }
    ThreadsSetting(const ThreadsSetting &) = delete;
    ThreadsSetting &operator=(const ThreadsSetting &) = delete;

private:
    std::string kept_;
    bool had_ = false;
};

}  // namespace tooltest
