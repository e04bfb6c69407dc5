// The writers' thread count, the one thing the tool reads from the
// environment for them: QUORVANE_THREADS when it is a count, else the
// machine's (cli/writer_threads.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cli/writer_threads.h"

namespace {

TEST(WriterThreads, SetByQuorvaneThreadsOrTheMachines) {
    const char *kept = std::getenv("QUORVANE_THREADS");
    const std::string saved = kept ? kept : "";
    const struct {
        const char *value;
        unsigned expected;  // 0: the machine's, from 1 to 8
    } cases[] = {{"3", 3}, {"1", 1}, {"64", 64}, {"100", 64}, {"0", 0}, {"three", 0}, {"-2", 0}, {"4x", 0}, {"", 0}};
    for (const auto &c : cases) {
        setenv("QUORVANE_THREADS", c.value, 1);
        const unsigned chosen = tool::WriterThreads();
        if (c.expected) EXPECT_EQ(chosen, c.expected) << c.value;
        else EXPECT_TRUE(chosen >= 1 && chosen <= 8) << c.value << " gave " << chosen;
    }
    unsetenv("QUORVANE_THREADS");
    EXPECT_TRUE(tool::WriterThreads() >= 1 && tool::WriterThreads() <= 8);
    if (kept) setenv("QUORVANE_THREADS", saved.c_str(), 1);
}

}  // namespace
