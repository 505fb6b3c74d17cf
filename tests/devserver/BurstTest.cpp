#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "Fixture.h"
#include "devserver/IoPool.h"

namespace devtest {
namespace {

TEST(DevServerIoPool, CallsEveryItemOnceOnTheCallerOrItsThreads) {
    for (const int threads : {0, 1, 3}) {
        devserver::IoPool pool(threads, 8);
        // Many runs one after another: a helper that missed a run's end, or
        // started the next one early, counts an item twice or leaves it out.
        for (const std::size_t n :
             {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{1000}}) {
            for (int run = 0; run < 50; ++run) {
                std::vector<std::atomic<int>> seen(n);
                pool.ForEach(n, [&](std::size_t i) { seen[i].fetch_add(1); });
                for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(seen[i].load(), 1) << i;
            }
        }
        EXPECT_EQ(pool.Started(), threads);
    }
    // A short run stays on the caller and starts no thread.
    devserver::IoPool pool(4, 8);
    const auto me = std::this_thread::get_id();
    bool elsewhere = false;
    pool.ForEach(7,
                 [&](std::size_t) { elsewhere = elsewhere || std::this_thread::get_id() != me; });
    EXPECT_FALSE(elsewhere);
    EXPECT_EQ(pool.Started(), 0);
}

using DevServerBurst = DevServerFixture;

// Forty-eight connections speak in the same instant, as the seats of many
// tables do when a phase ends: each is read, answered in its own order, and
// never given another's answer, with the reads and writes made by the
// server's I/O threads.
TEST_F(DevServerBurst, ManyConnectionsAtOnceAreEachAnsweredInTheirOrder) {
    auto o = Defaults();
    o.ioThreads = 3;
    Start(o);
    constexpr int kConns = 48;
    std::vector<std::unique_ptr<DevClient>> conns;
    for (int i = 0; i < kConns; ++i) conns.push_back(std::make_unique<DevClient>(Port()));
    for (int i = 0; i < kConns; ++i) {
        // A refused registration, then one that makes an account: in one write.
        Bytes both =
            protocol::Encode(login::RegisterRequest{.nick = "x", .deviceId = "d"}).Packet4Socket();
        const Bytes second =
            protocol::Encode(
                login::RegisterRequest{.nick = "burst" + std::to_string(100 + i), .deviceId = "d"})
                .Packet4Socket();
        both.insert(both.end(), second.begin(), second.end());
        ASSERT_TRUE(conns[static_cast<std::size_t>(i)]->SendRaw(both));
    }
    std::set<std::string> ids;
    for (auto& c : conns) {
        auto first = c->Expect(D::FT_LOGIN, D::LOGIN_REGISTER);
        ASSERT_TRUE(first);
        EXPECT_EQ(*first, (Bytes{D::FT_LOGIN, D::LOGIN_REGISTER, D::FAILED}));
        auto made = c->Expect(D::FT_LOGIN, D::LOGIN_REGISTER);
        ASSERT_TRUE(made);
        auto r = Read(*made);
        ASSERT_EQ(r.ReadByte(), 1);
        ids.insert(r.ReadStr16());
    }
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(kConns));
}

}  // namespace
}  // namespace devtest
