// The writers' thread count, the one thing the tool reads from the
// environment for them: QUORVANE_THREADS when it is a count from 1 to the
// cap, else the machine's, with a warning (cli/writer_threads.h).
#include <gtest/gtest.h>

#ifdef __linux__
#include <sched.h>
#endif

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/writer_threads.h"

namespace {

TEST(WriterThreads, SetByQuorvaneThreadsOrTheMachinesWithAWarningForAnythingElse) {
    const char *kept = std::getenv("QUORVANE_THREADS");
    const std::string saved = kept ? kept : "";
    const std::string notACount = " is not a number from 1 to 64 (the cap); the machine's ";
    const struct {
        const char *value;
        unsigned expected;    // 0: the machine's, from 1 to 8
        std::string warning;  // its start; empty: none
    } cases[] = {
        {"3", 3, ""},
        {"1", 1, ""},
        {"64", 64, ""},
        {"100", 64, "QUORVANE_THREADS=\"100\" is not a number from 1 to 64 (the cap); 64 threads are used"},
        {"99999999999999999999999", 64, "QUORVANE_THREADS=\"99999999999999999999999\" is not a number from 1 to 64"},
        {"0", 0, "QUORVANE_THREADS=\"0\"" + notACount},
        {"three", 0, "QUORVANE_THREADS=\"three\"" + notACount},
        {"-2", 0, "QUORVANE_THREADS=\"-2\"" + notACount},
        {"4x", 0, "QUORVANE_THREADS=\"4x\"" + notACount},
        {"", 0, "QUORVANE_THREADS=\"\"" + notACount},
    };
    for (const auto &c : cases) {
        setenv("QUORVANE_THREADS", c.value, 1);
        std::string warning = "stale";
        const unsigned chosen = tool::WriterThreads(warning);
        if (c.expected) EXPECT_EQ(chosen, c.expected) << c.value;
        else EXPECT_TRUE(chosen >= 1 && chosen <= 8) << c.value << " gave " << chosen;
        if (c.warning.empty()) EXPECT_EQ(warning, "") << c.value;
        else EXPECT_EQ(warning.substr(0, c.warning.size()), c.warning) << c.value << ": " << warning;
    }
    unsetenv("QUORVANE_THREADS");
    std::string warning;
    const unsigned machine = tool::WriterThreads(warning);
    EXPECT_TRUE(machine >= 1 && machine <= 8);
    EXPECT_EQ(warning, "");
    if (kept) setenv("QUORVANE_THREADS", saved.c_str(), 1);
}

#ifdef __linux__
// A run pinned to fewer processors than the machine has (taskset, a cpuset)
// takes as many threads as it may run on, not the machine's.
TEST(WriterThreads, FollowTheProcessorsTheRunMayUse) {
    const char *kept = std::getenv("QUORVANE_THREADS");
    const std::string saved = kept ? kept : "";
    unsetenv("QUORVANE_THREADS");
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
    for (size_t count : {size_t(1), size_t(2)}) {
        if (cpus.size() < count) continue;
        cpu_set_t pinned;
        CPU_ZERO(&pinned);
        for (size_t i = 0; i < count; ++i) CPU_SET(cpus[i], &pinned);
        ASSERT_EQ(sched_setaffinity(0, sizeof pinned, &pinned), 0);  // this thread alone
        std::string warning;
        EXPECT_EQ(tool::WriterThreads(warning), count);
        EXPECT_EQ(warning, "");
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
    if (kept) setenv("QUORVANE_THREADS", saved.c_str(), 1);
}
#endif

}  // namespace
