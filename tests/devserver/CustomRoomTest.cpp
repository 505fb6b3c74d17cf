// Custom rooms: they wait for the friends their creator invites, an account
// holds only a few open, what closes is given back, and the codes are new
// with every run.
#include <set>

#include "VirtualClock.h"
#include "protocol/KeepAlive.h"

namespace devtest {
namespace {

class DevServerCustomRooms : public VirtualClockFixture {
  protected:
    static FPacket Create() {
        return protocol::Encode(room::CustomRequest{.action = D::ROOM_CREATE, .voice = true});
    }
    static FPacket Join(const std::string& code) {
        return protocol::Encode(room::CustomRequest{.action = D::ROOM_JOIN, .code = code});
    }
    static std::string CodeOf(const Bytes& reply) {
        if (reply.size() < 2 || reply[1] != D::ROOM_CUSTOM) return "";
        auto r = Read(reply);
        r.ReadStr16();
        r.ReadUInt16();
        return r.ReadStr16();
    }
    // The clock moves in the client's keep-alive period, and each seated
    // player sends its keep-alive, as a waiting client does; what the first
    // receives is kept in `seen`. The keep-alive
    // is followed by a round trip on the same connection: a small message
    // can sit in the sender's socket behind the last one's acknowledgement,
    // so only the same connection's answer proves it was read.
    void Wait(std::int64_t ms, const std::vector<std::pair<DevClient*, int>>& players) {
        for (std::int64_t left = ms; left > 0; left -= 10000) {
            *now_ += std::min<std::int64_t>(left, 10000);
            for (const auto& [game, seat] : players) {
                game->Send(protocol::keepalive::KeepAlive{});
                SettleGame(*game, seat, game == players.front().first);
            }
            Settle();
        }
    }
    static int Count(const std::vector<std::pair<std::int64_t, Bytes>>& seen, std::uint8_t sub) {
        int n = 0;
        for (const auto& [at, m] : seen) n += m.size() >= 2 && m[0] == D::FT_GAME && m[1] == sub;
        return n;
    }
};

TEST_F(DevServerCustomRooms, ARoomWaitsForTheFriendWhoJoinsByCodeAndTakesBotsOnlyLate) {
    auto o = Virtual();  // a normal room would fill with bots within a millisecond here
    o.customBotWaitSeconds = 180;
    StartVirtual(o);
    const Creds host = Register("hana2"), guest = Register("gus2");
    const Bytes made = AskRoom(host, Create());
    const std::string code = CodeOf(made);
    ASSERT_EQ(code.size(), 6u);
    DevClient hostGame, guestGame;
    const int hostSeat = SitDown(hostGame, made, host);
    ASSERT_GE(hostSeat, 0);

    Wait(60000, {{&hostGame, hostSeat}});
    SettleGame(hostGame, hostSeat);

    EXPECT_EQ(Count(seen, D::GAME_USERIN), 0) << "nobody sat down beside the creator";
    EXPECT_EQ(Count(seen, D::GAME_STARTING), 0);

    std::string lower = code;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const Bytes joined = AskRoom(guest, Join(lower));
    ASSERT_EQ(CodeOf(joined), code);
    const int guestSeat = SitDown(guestGame, joined, guest);
    ASSERT_GE(guestSeat, 0);
    SettleGame(hostGame, hostSeat);
    ASSERT_EQ(Count(seen, D::GAME_USERIN), 1);
    for (const auto& [at, m] : seen) {
        if (m[1] == D::GAME_USERIN) {
            EXPECT_EQ(Read(m).ReadStr16(), "gus2");
        }
    }

    // The long wait runs from the creator's arrival: only then bots sit down
    // and the match starts.
    Wait(119999, {{&hostGame, hostSeat}, {&guestGame, guestSeat}});
    SettleGame(hostGame, hostSeat);
    EXPECT_EQ(Count(seen, D::GAME_USERIN), 1);
    EXPECT_EQ(Count(seen, D::GAME_STARTING), 0);
    ASSERT_TRUE(StepUntil(hostGame, hostSeat, D::GAME_START, 1, 100));
    EXPECT_EQ(Count(seen, D::GAME_USERIN), 1 + 8) << "bots fill the eight free seats";
    EXPECT_EQ(Count(seen, D::GAME_STARTING), 1);
}

TEST_F(DevServerCustomRooms, AnAccountHoldsOnlyItsLimitOfOpenRooms) {
    auto o = Virtual();
    o.maxCustomRoomsPerAccount = 2;
    StartVirtual(o);
    const Creds host = Register("ola1"), other = Register("pim1");
    DevClient first, second;
    const Bytes a = AskRoom(host, Create());
    ASSERT_GE(SitDown(first, a, host), 0);
    const Bytes b = AskRoom(host, Create());
    ASSERT_GE(SitDown(second, b, host), 0);
    EXPECT_EQ(AskRoom(host, Create()), (Bytes{D::FT_ROOM, D::ROOM_REFUSED, D::REFUSE_INGAME}));
    Settle();
    EXPECT_EQ(S().Rooms(), 2u) << "the refusal closed nothing";
    EXPECT_TRUE(LogHas("custom room refused"));
    // The others' rooms are their own: the limit is per account.
    EXPECT_EQ(CodeOf(AskRoom(other, Join(CodeOf(a)))), CodeOf(a));
    EXPECT_FALSE(CodeOf(AskRoom(other, Create())).empty());

    // Leaving one makes room for another.
    second.Close();
    Settle();
    EXPECT_FALSE(CodeOf(AskRoom(host, Create())).empty());
}

// Rooms asked for again and again by ten accounts, as fast as they can send,
// never pile up, and every one of them is gone once its reservation lapses.
TEST_F(DevServerCustomRooms, RoomsNobodyCameToAreGivenBack) {
    StartVirtual(Virtual());
    std::vector<std::unique_ptr<DevClient>> lobbies;
    for (int i = 0; i < 10; ++i) {
        const Creds c = Register("spam" + std::to_string(i));
        lobbies.push_back(std::make_unique<DevClient>(Port()));
        SignIn(*lobbies.back(), c);
    }
    for (int round = 0; round < 50; ++round) {
        for (auto& l : lobbies) l->Send(Create());
    }
    std::set<std::string> codes;
    int refused = 0;
    for (auto& l : lobbies) {
        for (int i = 0; i < 50; ++i) {
            auto reply = l->Next();
            ASSERT_TRUE(reply);
            if (CodeOf(*reply).empty()) {
                EXPECT_EQ(*reply, (Bytes{D::FT_ROOM, D::ROOM_REFUSED, D::REFUSE_INGAME}));
                ++refused;
            } else {
                codes.insert(CodeOf(*reply));
            }
        }
    }
    Settle();
    // Each account's last room keeps its reservation; the rooms it left
    // behind closed at once.
    EXPECT_EQ(S().Rooms(), 10u);
    EXPECT_EQ(codes.size() + static_cast<std::size_t>(refused), 500u) << "no code twice";
    Advance(30001);  // every reservation lapses
    EXPECT_EQ(S().Rooms(), 0u);
}

TEST_F(DevServerCustomRooms, CodesAreNewAfterARestartAndUniqueAmongOpenRooms) {
    std::set<std::string> codes;
    for (int run = 0; run < 2; ++run) {
        StartVirtual(Virtual());  // the same --seed both times
        for (int i = 0; i < 5; ++i) {
            const Creds c = Register("code" + std::to_string(run) + std::to_string(i));
            const std::string code = CodeOf(AskRoom(c, Create()));
            ASSERT_EQ(code.size(), 6u);
            EXPECT_TRUE(codes.insert(code).second) << code << " given out twice";
        }
        EXPECT_EQ(S().Rooms(), 5u);
    }
}

}  // namespace
}  // namespace devtest
