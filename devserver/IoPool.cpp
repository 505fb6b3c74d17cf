/*
 * Spreads the calls of one ForEach over the calling thread and its helpers. ForEach publishes the
 * job under mu_ and raises generation_, which wakes the helpers in Work; caller and helpers then
 * take chunks in Drain until none are left. The last helper to finish signals done_.
 */
#include "devserver/IoPool.h"

#include <algorithm>

namespace devserver {

namespace {
// Items taken at a time: few enough that the threads finish together.
constexpr std::size_t kChunk = 8;
}  // namespace

IoPool::IoPool(int threads, std::size_t parallelFrom)
    : want_(std::max(threads, 0)), parallelFrom_(std::max<std::size_t>(parallelFrom, 1)) {}

IoPool::~IoPool() {
    {
        std::lock_guard lock(mu_);
        stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

void IoPool::Drain() {
    for (;;) {
        std::size_t from = 0, to = 0;
        {
            std::lock_guard lock(mu_);
            if (next_ >= n_) return;
            from = next_;
            to = std::min(n_, from + kChunk);
            next_ = to;
        }
        // Run outside the lock so that chunks overlap; 20 items are handed out as 0-7, 8-15 and
        // 16-19.
        for (std::size_t i = from; i < to; ++i) (*fn_)(i);
    }
}

void IoPool::Work() {
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mu_);
            wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_) return;
            seen = generation_;
        }
        Drain();
        std::lock_guard lock(mu_);
        if (--busy_ == 0) done_.notify_one();
    }
}

void IoPool::ForEach(std::size_t n, const std::function<void(std::size_t)>& fn) {
    if (n == 0) return;
    if (want_ == 0 || n < parallelFrom_) {
        for (std::size_t i = 0; i < n; ++i) fn(i);
        return;
    }
    if (threads_.empty())
        for (int t = 0; t < want_; ++t) threads_.emplace_back([this] { Work(); });
    {
        std::lock_guard lock(mu_);
        fn_ = &fn;
        n_ = n;
        next_ = 0;
        busy_ = static_cast<int>(threads_.size());
        ++generation_;
    }
    wake_.notify_all();
    Drain();
    std::unique_lock lock(mu_);
    // Each helper must check out, even one that got no items, before fn_ is cleared: Drain reads
    // it without the lock.
    done_.wait(lock, [&] { return busy_ == 0; });
    fn_ = nullptr;
    n_ = 0;
}

}  // namespace devserver
