#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "net/FPacket.h"

namespace FTServerCore {

// The receive queue: filled by the receive threads, emptied by the main
// thread. One lock around every operation; nothing else is shared. Each
// message keeps the id of the connection it came from (0: none, as for a
// message a test puts there), so a lost connection's leftovers can go.
class PacketQueue {
  public:
    PacketQueue() = default;
    PacketQueue(const PacketQueue&) = delete;
    PacketQueue& operator=(const PacketQueue&) = delete;

    void Enqueue(FPacket packet, std::uint64_t source = 0);
    std::optional<FPacket> TryDequeue();
    // Waits up to `timeout` for a message. The main loop never waits; tests and
    // the development tools do.
    std::optional<FPacket> WaitDequeue(std::chrono::milliseconds timeout);
    bool Empty() const;
    std::size_t Size() const;
    void Clear();
    // Takes off every message from connection `source` except those `keep`
    // holds to; the others stay in order. Gives the number taken off.
    std::size_t DropFrom(std::uint64_t source,
                         const std::function<bool(const FPacket&)>& keep = {});

  private:
    mutable std::mutex mutex_;
    std::condition_variable added_;
    struct Entry {
        FPacket packet;
        std::uint64_t source;
    };
    std::deque<Entry> queue_;
};

}  // namespace FTServerCore
