/*
 * Checks that a wheel spin is answered and paid once per cool-down, on a server whose wall clock
 * is an atomic moved by the tests. A refused spin gets no reply, so each spin is followed by a
 * registration that must fail, and a spin result counts if it arrives before that failure. Stored
 * balances show whether coins were paid.
 */
#include <atomic>
#include <memory>

#include "Fixture.h"

namespace devtest {
namespace {

constexpr std::int64_t kCooldownMs = 900LL * 1000;

class DevServerWheel : public DevServerFixture {
  protected:
    void SetUp() override {
        DevServerFixture::SetUp();
        Start(WithWall());
    }
    devserver::Options WithWall() {
        auto o = Defaults();
        // The lambda holds its own reference to the clock, which therefore outlives wall_ when the
        // fixture's members are destroyed before the base class's server.
        o.wallClockMs = [w = wall_] { return w->load(); };
        return o;
    }
    // A spin's answer: the segment, or nothing when none came.
    std::optional<int> Spin(DevClient& c) {
        c.Send(lobby::WheelRewardsRequest{.operation = 1});
        if (NothingMoreThanSpin(c)) return std::nullopt;
        // Segment 0 still counts as a spin, because callers test whether the optional holds a
        // value.
        return spun_;
    }
    // Reads up to the refusal that proves the queue empty; true when no spin
    // result came before it.
    bool NothingMoreThanSpin(DevClient& c) {
        c.Send(login::RegisterRequest{.nick = "x", .deviceId = "device-1"});
        bool spun = false;
        while (auto m = c.Next()) {
            if (*m == Bytes{D::FT_LOGIN, D::LOGIN_REGISTER, D::FAILED}) return !spun;
            if ((*m)[0] == D::FT_LOBBY && (*m)[1] == D::LOBBY_WHEELREWARDS && (*m)[2] == 1) {
                spun = true;
                spun_ = (*m)[3];
            }
        }
        ADD_FAILURE() << "no answer to the closing registration";
        return true;
    }

    int spun_ = -1;
    std::shared_ptr<std::atomic<std::int64_t>> wall_ =
        std::make_shared<std::atomic<std::int64_t>>(1797713999000);
};

TEST_F(DevServerWheel, ASpinBeforeTheCooldownEndsIsNotAnsweredNorPaidEvenAfterARestart) {
    const Creds creds = Register("wheel1");
    DevClient c(Port());
    SignIn(c, creds);
    ASSERT_TRUE(Spin(c));
    const int paid = Load(creds.id)->coins;
    EXPECT_GT(paid, devserver::kStartCoins);

    // Offsets 0, 1000 and 898999 ms all fall short of the 900000 ms cool-down.
    for (std::int64_t later : {std::int64_t{0}, std::int64_t{1000}, kCooldownMs - 1000 - 1}) {
        wall_->store(1797713999000 + later);
        EXPECT_FALSE(Spin(c)) << later;
    }
    EXPECT_EQ(Load(creds.id)->coins, paid);
    EXPECT_TRUE(LogHas("wheel spin of " + creds.id + " refused"));

    // The cool-down is stored with the account, not kept by the process.
    c.Close();
    // The clock still stands at 898999 ms, so the new server can refuse only from what was stored.
    Start(WithWall());
    c.Connect(Port());
    SignIn(c, creds);
    EXPECT_FALSE(Spin(c));
    wall_->store(1797713999000 + kCooldownMs);
    EXPECT_TRUE(Spin(c));
    EXPECT_GT(Load(creds.id)->coins, paid);
    EXPECT_FALSE(Spin(c));
}

TEST_F(DevServerWheel, EachAccountHasItsOwnCooldown) {
    const Creds a = Register("wheel2");
    const Creds b = Register("wheel3");
    DevClient ca(Port()), cb(Port());
    SignIn(ca, a);
    SignIn(cb, b);
    EXPECT_TRUE(Spin(ca));
    EXPECT_TRUE(Spin(cb));
    EXPECT_FALSE(Spin(ca));
}

}  // namespace
}  // namespace devtest
