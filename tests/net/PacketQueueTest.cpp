/*
 * Checks a packet queue on one thread, then with a second thread and finally with four producers:
 * order, removal by connection, clearing, buffer reuse and timed waits. Packets carry small
 * distinct byte values, so the bytes taken out show which message arrived and when. Each dequeue
 * result is asserted before its packet is read, because an empty result holds nothing to read.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "net/PacketQueue.h"

using FTServerCore::FPacket;
using FTServerCore::PacketQueue;
using Bytes = std::vector<std::uint8_t>;

TEST(PacketQueue, FirstInFirstOut) {
    PacketQueue q;
    EXPECT_TRUE(q.Empty());
    EXPECT_FALSE(q.TryDequeue());
    for (std::uint8_t i = 1; i <= 3; ++i) q.Enqueue(FPacket(Bytes{i}));
    EXPECT_EQ(q.Size(), 3u);
    EXPECT_FALSE(q.Empty());
    for (std::uint8_t i = 1; i <= 3; ++i) {
        auto p = q.TryDequeue();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->ReadByte(), i);
    }
    EXPECT_TRUE(q.Empty());
}

TEST(PacketQueue, DropFromTakesOneConnectionsMessagesButThoseKept) {
    PacketQueue q;
    q.Enqueue(FPacket(Bytes{1}), 7);
    q.Enqueue(FPacket(Bytes{2}), 8);
    q.Enqueue(FPacket(Bytes{3, 0}), 7);
    q.Enqueue(FPacket(Bytes{4}), 7);
    q.Enqueue(FPacket(Bytes{5}));
    // The predicate picks what stays, and the result counts what was removed: connection 7 queued
    // 1, 3 and 4, the 3 is kept, so 2 comes back. The survivors keep their order.
    EXPECT_EQ(q.DropFrom(7, [](const FPacket& p) { return p.Packet[0] == 3; }), 2u);
    for (std::uint8_t want : {2, 3, 5}) {
        auto p = q.TryDequeue();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->Packet[0], want);
    }
    EXPECT_TRUE(q.Empty());
}

TEST(PacketQueue, ClearEmpties) {
    PacketQueue q;
    q.Enqueue(FPacket(Bytes{1}));
    q.Enqueue(FPacket(Bytes{2}));
    q.Clear();
    EXPECT_TRUE(q.Empty());
    EXPECT_EQ(q.Size(), 0u);
}

TEST(PacketQueue, KeepsTheReceivedBuffer) {
    PacketQueue q;
    Bytes b = {7, 8, 9};
    // Taken before the move, since b gives up its buffer there; an equal address at the end shows
    // the bytes were never copied.
    const auto* data = b.data();
    q.Enqueue(FPacket(std::move(b)));
    auto p = q.TryDequeue();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Packet.data(), data);
}

TEST(PacketQueue, WaitDequeueTimesOutEmpty) {
    PacketQueue q;
    EXPECT_FALSE(q.WaitDequeue(std::chrono::milliseconds(1)));
}

TEST(PacketQueue, WaitDequeueWakesOnEnqueue) {
    PacketQueue q;
    // The enqueue may land before or during the wait, and both must work. The join precedes
    // ASSERT_TRUE, which returns on failure and would destroy a joinable thread.
    std::thread t([&] { q.Enqueue(FPacket(Bytes{42})); });
    auto p = q.WaitDequeue(std::chrono::seconds(5));
    t.join();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->ReadByte(), 42);
}

// Several producers and one consumer: every message arrives exactly once and
// each producer's messages stay in order.
TEST(PacketQueue, StressAcrossThreads) {
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 5000;
    PacketQueue q;
    std::atomic<bool> go{false};
    std::vector<std::thread> producers;
    for (int id = 0; id < kProducers; ++id) {
        producers.emplace_back([&, id] {
            while (!go.load()) std::this_thread::yield();
            for (int seq = 0; seq < kPerProducer; ++seq) {
                FPacket p(FPacket::PacketSize);
                p.AddByte(static_cast<std::uint8_t>(id));
                p.AddInt32(seq);
                q.Enqueue(FPacket(p.PayloadBytes()));
                if (seq % 64 == 0) (void)q.Size();
            }
        });
    }
    std::vector<int> next(kProducers, 0);
    int total = 0;
    go = true;
    // Without a bound, a lost packet would keep the loop running forever instead of failing the
    // count check.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (total < kProducers * kPerProducer && std::chrono::steady_clock::now() < deadline) {
        // total moves only on success, so an odd total retries TryDequeue without sleeping until a
        // packet comes, while an even one waits up to 50 ms a time.
        auto p = (total % 2) ? q.TryDequeue() : q.WaitDequeue(std::chrono::milliseconds(50));
        if (!p) continue;
        const int id = p->ReadByte();
        const int seq = p->ReadInt32();
        ASSERT_LT(id, kProducers);
        ASSERT_EQ(seq, next[static_cast<std::size_t>(id)]) << "producer " << id;
        ++next[static_cast<std::size_t>(id)];
        ++total;
        (void)q.Empty();
    }
    for (auto& t : producers) t.join();
    EXPECT_EQ(total, kProducers * kPerProducer);
    EXPECT_TRUE(q.Empty());
}
