// Work in blocks on a few threads, handed back in order. The calling thread
// prepares each block in turn (the part that must see the blocks before it),
// a small pool formats them side by side, and the calling thread takes the
// finished blocks in the order they were prepared. A fixed window of blocks
// is in flight at a time, so memory stays bounded whatever the input's size,
// and the result does not depend on the thread count.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace tool {

// The writers' thread count: `requested` when not 0, else QUORVANE_THREADS
// when it holds a positive number, else the machine's threads, at most 8.
unsigned WriterThreads(unsigned requested = 0);

// Runs prepare(Block &) -> bool (false: no more blocks), format(Block &) and
// take(Block &) -> bool (false stops the run) as described above; false when
// take stopped it. A block's buffers are reused for later blocks. An
// exception from any of the three reaches the caller once the pool is idle.
template <typename Block, typename Prepare, typename Format, typename Take>
bool RunOrderedBlocks(unsigned threads, Prepare &&prepare, Format &&format, Take &&take);

namespace ordered_blocks_detail {

// The pool's side: which slots wait to be formatted and which are done.
class Queue {
public:
    explicit Queue(size_t slots) : done_(slots, 0) {}

    void Submit(size_t slot) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            waiting_.push_back(slot);
        }
        work_.notify_one();
    }
    // The next slot to format, or false when the run is over.
    bool Next(size_t &slot) {
        std::unique_lock<std::mutex> lock(mutex_);
        work_.wait(lock, [&] { return stop_ || !waiting_.empty(); });
        if (stop_) return false;
        slot = waiting_.front();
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
    std::deque<size_t> waiting_;
    std::vector<char> done_;
    std::exception_ptr failure_;
    bool stop_ = false;
};

// Stops and joins the pool however the run ends.
class Pool {
public:
    template <typename Work>
    Pool(unsigned threads, Queue &queue, Work work) : queue_(queue) {
        for (unsigned i = 0; i < threads; ++i) threads_.emplace_back(work);
    }
    ~Pool() {
        queue_.Stop();
        for (std::thread &thread : threads_) thread.join();
    }

private:
    Queue &queue_;
    std::vector<std::thread> threads_;
};

}  // namespace ordered_blocks_detail

template <typename Block, typename Prepare, typename Format, typename Take>
bool RunOrderedBlocks(unsigned threads, Prepare &&prepare, Format &&format, Take &&take) {
    if (threads <= 1) {
        Block block;
        while (prepare(block)) {
            format(block);
            if (!take(block)) return false;
        }
        return true;
    }
    using namespace ordered_blocks_detail;
    const size_t window = size_t(threads) * 2;  // so that a worker finds a block ready while one is taken
    std::vector<Block> slots(window);
    Queue queue(window);
    Pool pool(threads, queue, [&] {
        for (size_t slot; queue.Next(slot);) {
            std::exception_ptr failure;
            try {
                format(slots[slot]);
            } catch (...) {
                failure = std::current_exception();
            }
            queue.Finish(slot, failure);
        }
    });
    size_t prepared = 0, taken = 0;
    bool more = true;
    for (;;) {
        while (more && prepared - taken < window) {
            if (!(more = prepare(slots[prepared % window]))) break;
            queue.Submit(prepared++ % window);
        }
        if (taken == prepared) return true;
        if (std::exception_ptr failure = queue.Await(taken % window)) std::rethrow_exception(failure);
        if (!take(slots[taken++ % window])) return false;
    }
}

}  // namespace tool
