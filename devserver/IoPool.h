#pragma once
// Internal to the development server: a few threads that make the loop's
// system calls in parallel. The loop stays one thread of game logic; only
// the reads and writes of a burst (a phase change sends to every seat of
// fifty tables at once, and every seat answers) are spread, since on
// loopback each costs the kernel's wake-up of the peer, and five hundred of
// them in a row are the better part of a burst's latency.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace devserver {

class IoPool {
  public:
    // `threads` helpers besides the caller; 0 runs everything on the caller.
    // Fewer than `parallelFrom` items run on the caller too: a thread's wake
    // costs more than a handful of calls.
    explicit IoPool(int threads, std::size_t parallelFrom = 8);
    ~IoPool();
    IoPool(const IoPool&) = delete;
    IoPool& operator=(const IoPool&) = delete;

    // Calls fn(i) once for every i in [0, n) and returns when all calls have
    // returned. Calls for different i may run at once on different threads.
    void ForEach(std::size_t n, const std::function<void(std::size_t)>& fn);

    // Helper threads started so far (they start on the first parallel run).
    int Started() const { return static_cast<int>(threads_.size()); }

  private:
    void Work();
    void Drain();

    const int want_;
    const std::size_t parallelFrom_;
    std::vector<std::thread> threads_;
    std::mutex mu_;
    std::condition_variable wake_, done_;
    std::uint64_t generation_ = 0;
    int busy_ = 0;  // helpers still inside the current run
    bool stop_ = false;
    const std::function<void(std::size_t)>* fn_ = nullptr;
    std::size_t n_ = 0;
    std::size_t next_ = 0;  // the next item to hand out, under mu_
};

}  // namespace devserver
