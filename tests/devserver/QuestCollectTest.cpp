// The lobby pays each finished quest once, whichever connection of the
// account asks and however often; and a match moves on exactly the quests
// whose texts name what the player did.
#include "Fixture.h"
#include "devserver/Quests.h"

namespace devtest {
namespace {

class DevServerQuests : public DevServerFixture {
  protected:
    std::vector<devserver::Quest> Quests(const std::string& id) {
        std::vector<devserver::Quest> q;
        S().WithStore([&](devserver::Store& s) { q = s.Quests(id); });
        return q;
    }
    // Finishes the quests of these slots in the store.
    void Finish(const std::string& id, std::initializer_list<int> slots) {
        S().WithStore([&](devserver::Store& s) {
            for (auto q : s.Quests(id)) {
                for (int slot : slots) {
                    if (q.slot != slot) continue;
                    q.current = q.target;
                    ASSERT_TRUE(s.SaveQuest(id, q));
                }
            }
        });
    }
    // The collected flags of LOBBY_QUEST, in slot order.
    static std::vector<int> Collected(const Bytes& m) {
        auto r = Read(m);
        const int n = r.ReadByte();
        std::vector<int> out;
        for (int i = 0; i < n; ++i) {
            for (int f = 0; f < 4; ++f) r.ReadByte();
            out.push_back(r.ReadByte());
        }
        return out;
    }
};

TEST_F(DevServerQuests, AFinishedQuestIsPaidOnceWhoeverAsksAgain) {
    const Creds c = Register("quests1");
    DevClient first(Port());
    SignIn(first, c);
    ASSERT_EQ(Quests(c.id).size(), 4u);
    Finish(c.id, {0, 3});
    const auto before = Load(c.id);
    ASSERT_TRUE(before);

    first.Send(lobby::QuestRequest{.operation = 0});
    auto collect = first.Expect(D::FT_LOBBY, D::LOBBY_COLLECT);
    ASSERT_TRUE(collect);
    auto r = Read(*collect);
    EXPECT_EQ(r.ReadInt32(), 50 + 200);
    EXPECT_EQ(r.ReadInt32(), 500 + 2000);
    auto list = first.Expect(D::FT_LOBBY, D::LOBBY_QUEST);
    ASSERT_TRUE(list);
    EXPECT_EQ(Collected(*list), (std::vector<int>{1, 0, 0, 1}));
    auto coin = first.Expect(D::FT_LOBBY, D::LOBBY_COIN);
    ASSERT_TRUE(coin);
    EXPECT_EQ(Read(*coin).ReadInt32(), before->coins + 250);
    const auto paid = Load(c.id);
    ASSERT_TRUE(paid);
    EXPECT_EQ(paid->coins, before->coins + 250);

    // Again on the same connection, then from a later one: nothing to pay,
    // only the list as it stands.
    DevClient second(Port());
    for (DevClient* conn : {&first, &second}) {
        if (conn == &second) SignIn(second, c);
        conn->skipped.clear();
        conn->Send(lobby::QuestRequest{.operation = 0});
        auto none = conn->Expect(D::FT_LOBBY, D::LOBBY_COLLECT);
        ASSERT_TRUE(none);
        auto n = Read(*none);
        EXPECT_EQ(n.ReadInt32(), 0);
        EXPECT_EQ(n.ReadInt32(), 0);
        auto again = conn->Expect(D::FT_LOBBY, D::LOBBY_QUEST);
        ASSERT_TRUE(again);
        EXPECT_EQ(Collected(*again), (std::vector<int>{1, 0, 0, 1}));
    }
    EXPECT_EQ(Load(c.id)->coins, paid->coins);
    EXPECT_EQ(Load(c.id)->exp, paid->exp);
    EXPECT_GE(LogCount("nothing finished to collect"), 1);

    // Another operation byte is not a collect.
    Finish(c.id, {1});
    second.skipped.clear();
    second.Send(lobby::QuestRequest{.operation = 7});
    second.Send(login::RegisterRequest{.nick = "x", .deviceId = "device-1"});
    ASSERT_TRUE(second.Expect(D::FT_LOGIN, D::LOGIN_REGISTER));
    for (const Bytes& m : second.skipped) EXPECT_NE(m[1], D::LOBBY_COLLECT);
    EXPECT_EQ(Load(c.id)->coins, paid->coins);
}

TEST_F(DevServerQuests, AMatchCountsTheQuestsItsTextsName) {
    using devserver::Quest;
    struct Case {
        Quest q;
        int role;
        bool won, survived, ranked, counts;
    };
    const int ghost = D::ROLE_GHOST, philosopher = D::ROLE_PHILOSOPHER, healer = D::ROLE_HEALER;
    const Case cases[] = {
        {{.type = 0, .role = ghost}, ghost, false, false, false, true},  // play as
        {{.type = 0, .role = ghost}, healer, true, true, true, false},
        {{.type = 1, .role = healer}, healer, true, false, false, true},  // win as
        {{.type = 1, .role = healer}, healer, false, true, false, false},
        {{.type = 2, .role = philosopher}, philosopher, false, true, false, true},  // survive as
        {{.type = 2, .role = philosopher}, philosopher, true, false, false, false},
        {{.type = 3, .role = ghost}, ghost, true, true, true, false},  // a power, not a match
        {{.type = 4, .role = philosopher}, healer, true, false, false, true},  // win on its side
        {{.type = 4, .role = philosopher}, ghost, true, false, false, false},
        {{.type = 4, .role = ghost}, D::ROLE_HAND, true, false, false, true},
        {{.type = 5, .role = ghost}, ghost, false, false, true, true},  // ranked as
        {{.type = 5, .role = ghost}, ghost, true, true, false, false},
        {{.type = 9, .role = ghost}, ghost, true, true, true, false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(devserver::QuestCounts(k.q, k.role, k.won, k.survived, k.ranked), k.counts)
            << "type " << k.q.type << " role " << k.role;
    }
}

}  // namespace
}  // namespace devtest
