// The writers' block runner: in-order steps and takes whatever the thread
// count, a block without a step waiting for none, a bounded window, a stop,
// exceptions brought home; and the thread count the writers choose.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <stdexcept>

#include "formats/ordered_blocks.h"

namespace {

struct Block {
    uint64_t number = 0, result = 0;
};

// Blocks 0 .. count-1 squared; blocks not divisible by 3 take an in-order
// step, every seventh is slow (so that blocks finish out of order), and
// block `failAt` throws, before its step or within it. A take returns false
// at block `stopAt`.
struct BlockRun {
    unsigned threads = 1;
    uint64_t count = 300, failAt = UINT64_MAX;
    bool failInStep = false;
    uint64_t prepared = 0, mostAhead = 0;
    std::vector<uint64_t> steps, taken;

    bool operator()(uint64_t stopAt = UINT64_MAX) {
        return tool::RunOrderedBlocks<Block>(
            threads,
            [&](Block &block) {
                if (prepared == count) return false;
                block.number = prepared++;
                mostAhead = std::max(mostAhead, prepared - taken.size());
                return true;
            },
            [&](Block &block, tool::BlockTurn &turn) {
                volatile uint64_t busy = block.number;
                for (int spin = 0; block.number % 7 == 0 && spin < 20000; ++spin)
                    busy = busy * 6364136223846793005ull + 1;
                block.result = block.number * block.number;
                if (block.number == failAt && !failInStep) throw std::runtime_error("block failed");
                if (block.number % 3 == 0) return;
                turn.InOrder([&] {
                    if (block.number == failAt) throw std::runtime_error("step failed");
                    steps.push_back(block.number);
                });
            },
            [&](Block &block) {
                taken.push_back(block.result);
                return block.number != stopAt;
            });
    }
};

TEST(OrderedBlocks, StepsAndTakesFollowTheBlockOrderOnAnyThreadCount) {
    for (unsigned threads : {1u, 2u, 5u}) {
        SCOPED_TRACE(threads);
        BlockRun run;
        run.threads = threads;
        ASSERT_TRUE(run());
        std::vector<uint64_t> squares(run.count), stepped;
        for (uint64_t n = 0; n < run.count; ++n) {
            squares[n] = n * n;
            if (n % 3 != 0) stepped.push_back(n);
        }
        EXPECT_EQ(run.taken, squares);
        EXPECT_EQ(run.steps, stepped);
        EXPECT_LE(run.mostAhead, threads == 1 ? 1u : 2u * threads) << "more blocks in flight than the window";
    }
}

// Block 1 takes no step and passes its turn: its thread goes on to block 2
// while block 0 still works, and block 2's step still waits for block 0's.
TEST(OrderedBlocks, ABlockWithoutAStepWaitsForNoBlockBeforeIt) {
    for (unsigned threads : {2u, 5u}) {
        SCOPED_TRACE(threads);
        std::mutex mutex;
        std::condition_variable started;
        bool secondStarted = false, sawItStart = false;
        std::vector<uint64_t> steps;
        uint64_t prepared = 0;
        const bool ran = tool::RunOrderedBlocks<Block>(
            threads,
            [&](Block &block) {
                if (prepared == 6) return false;
                block.number = prepared++;
                return true;
            },
            [&](Block &block, tool::BlockTurn &turn) {
                if (block.number == 1) return turn.Pass();
                if (block.number == 2) {
                    std::lock_guard<std::mutex> lock(mutex);
                    secondStarted = true;
                    started.notify_all();
                }
                if (block.number == 0) {
                    std::unique_lock<std::mutex> lock(mutex);
                    sawItStart = started.wait_for(lock, std::chrono::seconds(10), [&] { return secondStarted; });
                }
                turn.InOrder([&] { steps.push_back(block.number); });
            },
            [](Block &) { return true; });
        EXPECT_TRUE(ran);
        EXPECT_TRUE(sawItStart) << "block 2 did not start while block 0 worked";
        EXPECT_EQ(steps, (std::vector<uint64_t>{0, 2, 3, 4, 5}));
    }
}

TEST(OrderedBlocks, ATakeThatFailsStopsTheRun) {
    for (unsigned threads : {1u, 4u}) {
        BlockRun run;
        run.threads = threads;
        EXPECT_FALSE(run(10));
        EXPECT_EQ(run.taken.size(), 11u);
        EXPECT_LE(run.prepared, 11u + 2u * threads);
    }
}

TEST(OrderedBlocks, AnExceptionInABlockReachesTheCallerOnce) {
    for (bool inStep : {false, true})
        for (unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(std::to_string(threads) + (inStep ? " threads, in the step" : " threads, before the step"));
            BlockRun run;
            run.threads = threads;
            run.failAt = 37;  // not divisible by 3: it has a step
            run.failInStep = inStep;
            EXPECT_THROW(run(), std::runtime_error);
            EXPECT_LE(run.taken.size(), 37u);
            EXPECT_TRUE(std::find(run.steps.begin(), run.steps.end(), 37u) == run.steps.end());
        }
}

}  // namespace
