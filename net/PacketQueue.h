#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

#include "net/FPacket.h"

namespace FTServerCore {

// The receive queue: filled by the receive threads, emptied by the main
// thread. One lock around every operation; nothing else is shared.
class PacketQueue {
  public:
    PacketQueue() = default;
    PacketQueue(const PacketQueue&) = delete;
    PacketQueue& operator=(const PacketQueue&) = delete;

    void Enqueue(FPacket packet);
    std::optional<FPacket> TryDequeue();
    // Waits up to `timeout` for a message. The main loop never waits; tests and
    // the development tools do.
    std::optional<FPacket> WaitDequeue(std::chrono::milliseconds timeout);
    bool Empty() const;
    std::size_t Size() const;
    void Clear();

  private:
    mutable std::mutex mutex_;
    std::condition_variable added_;
    std::deque<FPacket> queue_;
};

}  // namespace FTServerCore
