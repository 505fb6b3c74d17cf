#include <atomic>
#include <memory>

#include "Fixture.h"

namespace devtest {
namespace {

// Saturday 19 December 2026, 20:59:59 UTC: one second before Sunday on UTC+3,
// so one tick ends a day and a week at once.
constexpr std::int64_t kSaturdayLastSecond = 1797713999000;
constexpr std::int64_t kDay = 24LL * 60 * 60 * 1000;

struct DailyRow {
    int success = -1, failure = -1, show = -1, doubled = -1;
};

class DevServerRewards : public DevServerFixture {
  protected:
    void SetUp() override {
        DevServerFixture::SetUp();
        auto o = Defaults();
        o.wallClockMs = [w = wall_] { return w->load(); };
        Start(std::move(o));
    }

    // The status code of a verification GET with these fields ("?..." or
    // empty), signed as the advertising back end signs, each with a
    // transaction id of its own.
    int Verify(const std::string& query) {
        std::string fields = query.empty() ? "" : query.substr(1) + "&";
        fields += "transaction_id=t" + std::to_string(++callbacks_);
        return AdStatus(S().NewsPort(), "?" + SignAdQuery(fields));
    }
    int Ad(const Creds& c, const std::string& placement) {
        return Verify("?user_id=" + c.id + "&custom_data=" + placement);
    }

    static DailyRow ReadDaily(const Bytes& m) {
        auto r = Read(m);
        DailyRow d;
        d.success = r.ReadByte();
        d.failure = r.ReadByte();
        d.show = r.ReadByte();
        d.doubled = r.ReadByte();
        return d;
    }
    // The daily row a fresh sign-in shows.
    DailyRow SignInDaily(const Creds& c) {
        DevClient lobby(Port());
        for (const auto& m : SignIn(lobby, c)) {
            if (m[0] == D::FT_LOBBY && m[1] == D::LOBBY_DAILYREWARDS) return ReadDaily(m);
        }
        ADD_FAILURE() << "no LOBBY_DAILYREWARDS at sign-in";
        return {};
    }
    std::vector<devserver::Quest> Quests(const std::string& id) {
        std::vector<devserver::Quest> q;
        S().WithStore([&](devserver::Store& s) { q = s.Quests(id); });
        return q;
    }

    struct Played {
        std::string room;
        int coins = 0;
        int exp = 0;
    };
    // Plays one normal match without acting, with `lobby` signed in, and
    // returns the room name and what GAME_DONE paid.
    Played PlayMatch(DevClient& lobby, const Creds& creds) {
        lobby.Send(room::NormalRequest{.option = 1, .voice = true});
        auto reply = lobby.Expect(D::FT_ROOM, D::ROOM_NORMAL);
        Played out;
        if (!reply) {
            ADD_FAILURE() << "no room reply";
            return out;
        }
        auto rr = Read(*reply);
        rr.ReadStr16();
        DevClient game(rr.ReadUInt16());
        game.Send(login::GameOpen{.id = creds.id, .hash = creds.hash, .coinOption = 1});
        auto login = game.Expect(D::FT_GAME, D::GAME_LOGIN);
        if (!login) {
            ADD_FAILURE() << "no game login";
            return out;
        }
        auto l = Read(*login);
        l.ReadByte();
        out.room = l.ReadStr16();
        auto done = game.Expect(D::FT_GAME, D::GAME_DONE, 60000);
        if (!done) {
            ADD_FAILURE() << "the match did not end";
            return out;
        }
        auto d = Read(*done);
        d.ReadByte();
        d.ReadByte();
        const int n = d.ReadByte();
        for (int i = 0; i < n; ++i) d.ReadByte();
        d.ReadByte();
        out.coins = d.ReadInt32();
        out.exp = d.ReadInt32();
        return out;
    }

    int callbacks_ = 0;
    std::shared_ptr<std::atomic<std::int64_t>> wall_ =
        std::make_shared<std::atomic<std::int64_t>>(kSaturdayLastSecond - kDay);
};

TEST_F(DevServerRewards, VerificationRefusesWhatItCannotTrust) {
    const Creds c = Register("ads1");
    const std::string unknown = "0b6e2f0c-4a1d-4c55-9a4e-7f1f3c2d1e00";
    struct Case {
        std::string query;
        int status;
    };
    const Case cases[] = {
        {"", 400},
        {"?user_id=" + c.id, 400},
        {"?custom_data=wheel", 400},
        {"?user_id=" + c.id + "&custom_data=wheel&custom_data=daily", 400},
        {"?user_id=" + c.id + "&custom_data=wheel&extra=1", 400},
        {"?user_id=" + c.id + "&custom_data=whe%4", 400},
        {"?user_id=" + c.id + "&custom_data=whe%G1", 400},
        {"?user_id=" + c.id + "&custom_data=a+b", 400},
        {"?user_id=" + c.id + "&custom_data", 400},
        {"?user_id=not-an-id&custom_data=wheel", 400},
        {"?user_id=" + unknown + "&custom_data=wheel", 404},
        {"?user_id=" + c.id + "&custom_data=shop", 404},
        {"?user_id=" + c.id + "&custom_data=r1", 404},
        {"?user_id=" + c.id + "&custom_data=R1", 404},  // a room this account never finished
        {"?user_id=" + c.id + "&custom_data=%27%3B--", 404},
    };
    for (const auto& k : cases) EXPECT_EQ(Verify(k.query), k.status) << k.query;
    const std::string post = HttpGet(
        S().NewsPort(), "POST /ads/verify?user_id=" + c.id + "&custom_data=wheel HTTP/1.1\r\n\r\n");
    EXPECT_EQ(post.rfind("HTTP/1.1 405", 0), 0u);

    // Nothing of it reached the account.
    auto a = Load(c.id);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->coins, devserver::kStartCoins);
    EXPECT_EQ(a->wheelMultiplier, 0);
}

TEST_F(DevServerRewards, WheelAdsRaiseTheMultiplierToFiveAndTellTheLobby) {
    const Creds c = Register("ads2");
    DevClient lobby(Port());
    SignIn(lobby, c);
    for (int expected = 1; expected <= 5; ++expected) {
        ASSERT_EQ(Ad(c, "wheel"), 200);
        auto m = lobby.Expect(D::FT_LOBBY, D::LOBBY_WHEELREWARDS);
        ASSERT_TRUE(m);
        EXPECT_EQ(*m, (Bytes{D::FT_LOBBY, D::LOBBY_WHEELREWARDS, 0,
                             static_cast<std::uint8_t>(expected)}));
    }
    EXPECT_EQ(Ad(c, "wheel"), 409);
    EXPECT_EQ(Load(c.id)->wheelMultiplier, 5);
    EXPECT_TRUE(NothingMoreThan(lobby));

    // A spin spends the multiplier; the next ad starts again from one.
    lobby.Send(lobby::WheelRewardsRequest{.operation = 1});
    ASSERT_TRUE(lobby.Expect(D::FT_LOBBY, D::LOBBY_WHEELREWARDS));
    EXPECT_EQ(Load(c.id)->wheelMultiplier, 0);
    EXPECT_EQ(Ad(c, "wheel"), 200);
    EXPECT_EQ(Load(c.id)->wheelMultiplier, 1);
}

TEST_F(DevServerRewards, MainMenuAdPaysOncePerCooldown) {
    const Creds c = Register("ads3");
    EXPECT_EQ(Ad(c, ""), 200);  // not signed in: credited all the same
    const int once = Load(c.id)->coins;
    EXPECT_GT(once, devserver::kStartCoins);
    wall_->fetch_add(899 * 1000);
    EXPECT_EQ(Ad(c, ""), 409);
    EXPECT_EQ(Load(c.id)->coins, once);
    wall_->fetch_add(1000);
    EXPECT_EQ(Ad(c, ""), 200);
    EXPECT_EQ(Load(c.id)->coins, 2 * once - devserver::kStartCoins);
}

TEST_F(DevServerRewards, AFinishedMatchFillsTheDayAndTheCultTrackAndItsAdsPayOnce) {
    const Creds c = Register("ads4");
    const Creds other = Register("ads5");
    Change(c.id, [](devserver::Account& a) {
        a.cultPass = true;
        a.cultExp = 990;
    });
    DevClient lobby(Port());
    SignIn(lobby, c);
    EXPECT_EQ(Ad(c, "daily"), 409);  // nothing earned today yet

    const Played p = PlayMatch(lobby, c);
    ASSERT_FALSE(p.room.empty());
    auto daily = lobby.Expect(D::FT_LOBBY, D::LOBBY_DAILYREWARDS);
    ASSERT_TRUE(daily);
    const DailyRow row = ReadDaily(*daily);
    EXPECT_EQ(row.success, 1);
    EXPECT_EQ(row.failure, 0);
    EXPECT_EQ(row.show, 1);
    EXPECT_EQ(row.doubled, 0);
    auto cult = lobby.Expect(D::FT_LOBBY, D::LOBBY_CULTPASS);
    ASSERT_TRUE(cult);
    auto cr = Read(*cult);
    EXPECT_EQ(cr.ReadByte(), 1);
    const int level = cr.ReadInt32();
    const int exp = cr.ReadInt32();
    EXPECT_EQ(level * 1000 + exp, 990 + p.exp + p.exp / 2);  // a pass owner earns 1.5 times
    EXPECT_EQ(level, 1);  // over a level's worth: carried into the next level
    const auto afterMatch = Load(c.id);
    ASSERT_TRUE(afterMatch);
    EXPECT_EQ(afterMatch->exp, p.exp + devserver::kDailyExp);

    // The day's reward doubles once.
    EXPECT_EQ(Ad(c, "daily"), 200);
    auto doubled = lobby.Expect(D::FT_LOBBY, D::LOBBY_DAILYREWARDS);
    ASSERT_TRUE(doubled);
    EXPECT_EQ(ReadDaily(*doubled).doubled, 1);
    EXPECT_EQ(Ad(c, "daily"), 409);
    EXPECT_EQ(Load(c.id)->exp, afterMatch->exp + devserver::kDailyExp);

    // The match's own offer: a quarter of its coins, once, and only for a player of it.
    EXPECT_EQ(Ad(other, p.room), 404);
    EXPECT_EQ(Ad(c, p.room), 200);
    EXPECT_EQ(Ad(c, p.room), 404);
    EXPECT_EQ(Load(c.id)->coins, afterMatch->coins + p.coins / 4);
    EXPECT_EQ(Load(c.id)->exp, afterMatch->exp + devserver::kDailyExp + p.exp / 4);

    // A second match the same day counts no second success.
    PlayMatch(lobby, c);
    daily = lobby.Expect(D::FT_LOBBY, D::LOBBY_DAILYREWARDS);
    ASSERT_TRUE(daily);
    EXPECT_EQ(ReadDaily(*daily).success, 1);
    EXPECT_EQ(ReadDaily(*daily).show, 0);
}

TEST_F(DevServerRewards, DaysAndWeeksEndAtMidnightOnUtcPlusThree) {
    const Creds c = Register("ads6");
    EXPECT_EQ(SignInDaily(c).success, 0);  // starts the row on Friday
    wall_->store(kSaturdayLastSecond);
    DailyRow sat = SignInDaily(c);
    EXPECT_EQ(sat.failure, 1);  // Friday passed without a match
    // Saturday played, its reward doubled and the quests under way, as the
    // store keeps them.
    S().WithStore([&](devserver::Store& s) {
        auto d = s.Days(c.id);
        d.dailyPlayed = true;
        ASSERT_TRUE(s.SaveDays(c.id, d));
        auto a = s.Load(c.id);
        a->dailySuccess = 1;
        a->dailyDoubled = 1;
        ASSERT_TRUE(s.Save(*a));
        for (auto q : s.Quests(c.id)) {
            q.current = 1;
            q.collected = q.slot == 0;
            ASSERT_TRUE(s.SaveQuest(c.id, q));
        }
    });
    DailyRow still = SignInDaily(c);  // the last second of Saturday changes nothing
    EXPECT_EQ(still.success, 1);
    EXPECT_EQ(still.doubled, 1);

    wall_->fetch_add(1000);  // Sunday 00:00 on UTC+3: a new day and a new week
    DailyRow sun = SignInDaily(c);
    EXPECT_EQ(sun.success, 1);
    EXPECT_EQ(sun.failure, 1);  // Saturday was played
    EXPECT_EQ(sun.doubled, 0);
    for (const auto& q : Quests(c.id)) {
        EXPECT_EQ(q.current, 0) << "slot " << q.slot;
        EXPECT_FALSE(q.collected) << "slot " << q.slot;
    }
    EXPECT_EQ(Ad(c, "daily"), 409);  // today's reward is not earned yet

    // Monday: the daily quests start over, the weekly one keeps its count.
    S().WithStore([&](devserver::Store& s) {
        for (auto q : s.Quests(c.id)) {
            q.current = 2;
            ASSERT_TRUE(s.SaveQuest(c.id, q));
        }
    });
    wall_->fetch_add(kDay);
    DailyRow mon = SignInDaily(c);
    EXPECT_EQ(mon.failure, 2);  // Sunday missed
    for (const auto& q : Quests(c.id)) EXPECT_EQ(q.current, q.slot < 3 ? 0 : 2) << q.slot;

    // Long enough away that the row of seven fills: a new row begins.
    wall_->fetch_add(5 * kDay);
    DailyRow back = SignInDaily(c);
    EXPECT_EQ(back.success, 0);
    EXPECT_EQ(back.failure, 0);

    // A clock that goes back counts nothing twice.
    wall_->fetch_sub(3 * kDay);
    DailyRow earlier = SignInDaily(c);
    EXPECT_EQ(earlier.failure, 0);
}

}  // namespace
}  // namespace devtest
