/*
 * A first-in, first-out queue of packets tagged with their source. Each take checks for emptiness
 * and pops under one lock, so two consumers cannot get the same packet.
 */
#include "net/PacketQueue.h"

#include <utility>

namespace FTServerCore {

void PacketQueue::Enqueue(FPacket packet, std::uint64_t source) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({std::move(packet), source});
    }
    // Signalled after the lock is released, so the woken thread need not wait for this one to let
    // go.
    added_.notify_one();
}

std::optional<FPacket> PacketQueue::TryDequeue() {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return std::nullopt;
    FPacket p = std::move(queue_.front().packet);
    queue_.pop_front();
    return p;
}

std::optional<FPacket> PacketQueue::WaitDequeue(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The predicate absorbs spurious wakeups and returns at once when a packet is already queued.
    if (!added_.wait_for(lock, timeout, [&] { return !queue_.empty(); })) return std::nullopt;
    FPacket p = std::move(queue_.front().packet);
    queue_.pop_front();
    return p;
}

bool PacketQueue::Empty() const {
    std::lock_guard lock(mutex_);
    return queue_.empty();
}

std::size_t PacketQueue::Size() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void PacketQueue::Clear() {
    std::lock_guard lock(mutex_);
    queue_.clear();
}

std::size_t PacketQueue::DropFrom(std::uint64_t source,
                                  const std::function<bool(const FPacket&)>& keep) {
    std::lock_guard lock(mutex_);
    // With no keep function, everything from the source goes. keep runs with the mutex held, so it
    // must not call back into this queue.
    return std::erase_if(
        queue_, [&](const Entry& e) { return e.source == source && !(keep && keep(e.packet)); });
}

}  // namespace FTServerCore
