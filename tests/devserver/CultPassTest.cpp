// The cult pass and single cult levels on the development server: each is
// charged on the balance as stored, in one change, and every purchase and
// refusal is answered with the cult pass state and the gems.
#include "Fixture.h"

namespace devtest {
namespace {

class DevServerCultPass : public DevServerFixture {
  protected:
    // The answer to a pass or level purchase: LOBBY_CULTPASS, then LOBBY_GEM.
    struct Answer {
        bool owner = false;
        int level = -1, exp = -1, season = -1;
        int gems = -1;
    };
    static Answer AnswerOf(DevClient& c) {
        Answer a;
        auto cult = c.Expect(D::FT_LOBBY, D::LOBBY_CULTPASS, 3000);
        if (!cult) return a;
        auto r = Read(*cult);
        a.owner = r.ReadByte() == 1;
        a.level = r.ReadInt32();
        a.exp = r.ReadInt32();
        r.ReadInt32();
        a.season = r.ReadByte();
        auto gem = c.Next(3000);
        if (!gem || (*gem)[0] != D::FT_LOBBY || (*gem)[1] != D::LOBBY_GEM) return a;
        a.gems = Read(*gem).ReadInt32();
        return a;
    }
    // Plays one normal match without acting, with `lobby` signed in, to its end.
    static void PlayMatch(DevClient& lobby, const Creds& creds) {
        lobby.Send(room::NormalRequest{.option = 1, .voice = true});
        auto reply = lobby.Expect(D::FT_ROOM, D::ROOM_NORMAL);
        ASSERT_TRUE(reply) << "no room reply";
        auto rr = Read(*reply);
        rr.ReadStr16();
        DevClient game(rr.ReadUInt16());
        game.Send(login::GameOpen{.id = creds.id, .hash = creds.hash, .coinOption = 1});
        ASSERT_TRUE(game.Expect(D::FT_GAME, D::GAME_LOGIN)) << "no game login";
        ASSERT_TRUE(game.Expect(D::FT_GAME, D::GAME_DONE, 60000)) << "the match did not end";
    }
    void SetGems(const Creds& creds, int gems) {
        Change(creds.id, [gems](devserver::Account& a) { a.gems = gems; });
    }
};

TEST_F(DevServerCultPass, ThePassIsSoldOnceForItsGems) {
    const Creds creds = Register("cultist1");
    DevClient c(Port());
    SignIn(c, creds);
    // A new account's 50 gems do not buy it.
    c.Send(lobby::CultPassRequest{});
    Answer a = AnswerOf(c);
    EXPECT_FALSE(a.owner);
    EXPECT_EQ(a.gems, devserver::kStartGems);
    EXPECT_TRUE(LogHas("buy refused: cult pass", "costs more than the balance"));

    // Gems credited elsewhere count: the balance is read as stored.
    SetGems(creds, 100);
    c.Send(lobby::CultPassRequest{});
    a = AnswerOf(c);
    EXPECT_TRUE(a.owner);
    EXPECT_EQ(a.gems, 100 - devserver::kCultPassPrice);
    EXPECT_EQ(a.season, 1);

    // A second purchase charges nothing.
    SetGems(creds, 500);
    c.Send(lobby::CultPassRequest{});
    a = AnswerOf(c);
    EXPECT_TRUE(a.owner);
    EXPECT_EQ(a.gems, 500);
    EXPECT_TRUE(LogHas("buy refused: cult pass", "already owned"));
    auto stored = Load(creds.id);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->cultPass);
    EXPECT_EQ(stored->gems, 500);
}

TEST_F(DevServerCultPass, LevelsCostFiveGemsMoreEveryFiveLevelsUpToTheSeasonsLast) {
    const Creds creds = Register("cultist2");
    DevClient c(Port());
    SignIn(c, creds);
    SetGems(creds, 1000);
    Change(creds.id, [](devserver::Account& a) { a.cultExp = 300; });
    int gems = 1000;
    // The whole track without the pass: it runs for everyone.
    for (int level = 0; level < 30; ++level) {
        SCOPED_TRACE(level);
        c.Send(shop::BuyCultLevelRequest{});
        const Answer a = AnswerOf(c);
        gems -= (level / 5) * 5 + 5;
        EXPECT_EQ(a.level, level + 1);
        EXPECT_EQ(a.exp, 0) << "a bought level starts empty";
        EXPECT_EQ(a.gems, gems);
        EXPECT_FALSE(a.owner);
    }
    EXPECT_EQ(gems, 1000 - 5 * (5 + 10 + 15 + 20 + 25 + 30));
    // Past the season's last level nothing is sold.
    c.Send(shop::BuyCultLevelRequest{});
    const Answer a = AnswerOf(c);
    EXPECT_EQ(a.level, 30);
    EXPECT_EQ(a.gems, gems);
    EXPECT_TRUE(LogHas("buy refused: cult level 31", "past the season's last level"));
    auto stored = Load(creds.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->cultLevel, 30);
    EXPECT_EQ(stored->gems, gems);
}

TEST_F(DevServerCultPass, ALevelDearerThanTheGemsChangesNothing) {
    const Creds creds = Register("cultist3");
    DevClient c(Port());
    SignIn(c, creds);
    Change(creds.id, [](devserver::Account& a) {
        a.gems = 9;
        a.cultLevel = 5;  // the sixth level costs 10
        a.cultExp = 400;
    });
    c.Send(shop::BuyCultLevelRequest{});
    const Answer a = AnswerOf(c);
    EXPECT_EQ(a.level, 5);
    EXPECT_EQ(a.exp, 400);
    EXPECT_EQ(a.gems, 9);
    EXPECT_TRUE(LogHas("buy refused: cult level 6", "costs more than the balance"));
    auto stored = Load(creds.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->cultLevel, 5);
    EXPECT_EQ(stored->gems, 9);
}

TEST_F(DevServerCultPass, AMatchAtTheSeasonsLastLevelFillsItsBarAndGoesNoFurther) {
    const Creds creds = Register("cultist4");
    Change(creds.id, [](devserver::Account& a) {
        a.cultPass = true;
        a.cultLevel = 30;
        a.cultExp = 990;
    });
    DevClient lobby(Port());
    SignIn(lobby, creds);
    PlayMatch(lobby, creds);
    auto cult = lobby.Expect(D::FT_LOBBY, D::LOBBY_CULTPASS);
    ASSERT_TRUE(cult);
    auto r = Read(*cult);
    EXPECT_EQ(r.ReadByte(), 1);
    EXPECT_EQ(r.ReadInt32(), 30);
    const int exp = r.ReadInt32();
    EXPECT_EQ(exp, r.ReadInt32()) << "a full bar, and the experience past it kept by nobody";
}

}  // namespace
}  // namespace devtest
