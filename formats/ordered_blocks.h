// Work in blocks on a few threads, handed back in order. The calling thread
// prepares each block in turn (cheaply: what must see the blocks before it),
// a small pool works on them side by side, and the calling thread takes the
// finished blocks in the order they were prepared. A block's work may take
// one step in block order (BlockTurn), for what depends on the blocks before
// it. A fixed window of blocks is in flight at a time, so memory stays
// bounded whatever the input's size, and the result does not depend on the
// thread count.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace tool {

namespace ordered_blocks_detail {

// Whose turn it is: blocks take their ordered step by sequence number. A
// block may pass its turn before it comes (it takes no step); the turn then
// moves past it without waiting. At most `window` blocks are in flight, so
// the passes ahead of the turn fit a ring of that size.
class Turns {
public:
    explicit Turns(size_t window) : passedAhead_(window, 0) {}
    void Wait(uint64_t sequence) {
        std::unique_lock<std::mutex> lock(mutex_);
        turn_.wait(lock, [&] { return next_ == sequence; });
    }
    // The block's turn is over, or, before it comes, will be passed at once.
    void Pass(uint64_t sequence) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (sequence != next_) {
                passedAhead_[sequence % passedAhead_.size()] = 1;
                return;
            }
            ++next_;
            for (char *ahead; *(ahead = &passedAhead_[next_ % passedAhead_.size()]) != 0; ++next_) *ahead = 0;
        }
        turn_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable turn_;
    std::vector<char> passedAhead_;  // by sequence % window
    uint64_t next_ = 0;
};

}  // namespace ordered_blocks_detail

// Given to a block's work: its one step in block order.
class BlockTurn {
public:
    BlockTurn(ordered_blocks_detail::Turns &turns, uint64_t sequence) : turns_(turns), sequence_(sequence) {}
    // Runs `step` after every earlier block's step and before any later one's.
    // Once per block, and not after Pass.
    template <typename Step>
    void InOrder(Step &&step) {
        turns_.Wait(sequence_);
        passed_ = true;
        struct PassOnExit {
            ordered_blocks_detail::Turns &turns;
            uint64_t sequence;
            ~PassOnExit() { turns.Pass(sequence); }
        } pass{turns_, sequence_};
        step();
    }
    // The block takes no step: later blocks' steps need not wait for it,
    // only for the earlier blocks'. Called by the runner for a block whose
    // work took none; a work that knows early may call it sooner.
    void Pass() {
        if (passed_) return;
        passed_ = true;
        turns_.Pass(sequence_);
    }

private:
    ordered_blocks_detail::Turns &turns_;
    const uint64_t sequence_;
    bool passed_ = false;
};

// Runs prepare(Block &) -> bool (false: no more blocks), work(Block &,
// BlockTurn &) and take(Block &) -> bool (false stops the run) as described
// above; false when take stopped it. A block's step waits only for the
// earlier blocks that take one. A block's buffers are reused for later
// blocks. An exception from any of the three reaches the caller once the
// pool is idle.
template <typename Block, typename Prepare, typename Work, typename Take>
bool RunOrderedBlocks(unsigned threads, Prepare &&prepare, Work &&work, Take &&take);

namespace ordered_blocks_detail {

// Runs the block's work; its turn is passed however the work ends.
template <typename Block, typename Work>
void WorkInTurn(Work &work, Block &block, Turns &turns, uint64_t sequence) {
    BlockTurn turn(turns, sequence);
    try {
        work(block, turn);
    } catch (...) {
        turn.Pass();
        throw;
    }
    turn.Pass();
}

// The pool's side: the blocks waiting for a thread, and the slots whose work is done.
class Queue {
public:
    explicit Queue(size_t slots) : done_(slots, 0) {}

    // Blocks go in by sequence number; the pool takes them in that order.
    void Submit(uint64_t sequence) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            waiting_.push_back(sequence);
        }
        work_.notify_one();
    }
    // The next block's sequence number, or false when the run is over.
    bool Next(uint64_t &sequence) {
        std::unique_lock<std::mutex> lock(mutex_);
        work_.wait(lock, [&] { return stop_ || !waiting_.empty(); });
        if (stop_) return false;
        sequence = waiting_.front();
        waiting_.pop_front();
        return true;
    }
    void Finish(size_t slot, std::exception_ptr failure) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_[slot] = 1;
            if (failure && !failure_) failure_ = failure;
        }
        finished_.notify_all();
    }
    // Waits for the slot; the first failure of any slot, if there was one.
    std::exception_ptr Await(size_t slot) {
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [&] { return done_[slot] != 0 || failure_; });
        done_[slot] = 0;
        return failure_;
    }
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        work_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable work_, finished_;
    std::deque<uint64_t> waiting_;
    std::vector<char> done_;
    std::exception_ptr failure_;
    bool stop_ = false;
};

// Stops and joins the pool however the run ends. A thread the system will
// not start (out of memory or of threads) is done without.
class Pool {
public:
    template <typename Work>
    Pool(unsigned threads, Queue &queue, Work work) : queue_(queue) {
        threads_.reserve(threads);  // so that adding a thread never moves the others
        try {
            for (unsigned i = 0; i < threads; ++i) threads_.emplace_back(work);
        } catch (const std::system_error &) {
        } catch (const std::bad_alloc &) {}
    }
    ~Pool() {
        queue_.Stop();
        for (std::thread &thread : threads_) thread.join();
    }
    size_t size() const { return threads_.size(); }

private:
    Queue &queue_;
    std::vector<std::thread> threads_;
};

// Every block on the calling thread.
template <typename Block, typename Prepare, typename Work, typename Take>
bool RunInline(Prepare &prepare, Work &work, Take &take) {
    Turns turns(1);
    Block block;
    for (uint64_t sequence = 0; prepare(block); ++sequence) {
        WorkInTurn(work, block, turns, sequence);
        if (!take(block)) return false;
    }
    return true;
}

}  // namespace ordered_blocks_detail

template <typename Block, typename Prepare, typename Work, typename Take>
bool RunOrderedBlocks(unsigned threads, Prepare &&prepare, Work &&work, Take &&take) {
    using namespace ordered_blocks_detail;
    if (threads <= 1) return RunInline<Block>(prepare, work, take);
    const size_t window = size_t(threads) * 2;  // so that a worker finds a block ready while one is taken
    Turns turns(window);
    std::vector<Block> slots(window);
    Queue queue(window);
    Pool pool(threads, queue, [&] {
        for (uint64_t sequence; queue.Next(sequence);) {
            std::exception_ptr failure;
            try {
                WorkInTurn(work, slots[sequence % window], turns, sequence);
            } catch (...) {
                failure = std::current_exception();
            }
            queue.Finish(sequence % window, failure);
        }
    });
    if (pool.size() == 0) return RunInline<Block>(prepare, work, take);
    uint64_t prepared = 0, taken = 0;
    bool more = true;
    for (;;) {
        while (more && prepared - taken < window) {
            if (!(more = prepare(slots[prepared % window]))) break;
            queue.Submit(prepared++);  // the sequence number; its slot is sequence % window
        }
        if (taken == prepared) return true;
        if (std::exception_ptr failure = queue.Await(taken % window)) std::rethrow_exception(failure);
        if (!take(slots[taken++ % window])) return false;
    }
}

}  // namespace tool
