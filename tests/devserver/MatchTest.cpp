/*
 * Plays matches against bots and tests how players get into, leave and return to rooms. The way in
 * has two steps: a signed-in lobby connection asks for a room and gets a host and port, then a
 * second connection to that port opens with the same account's id and hash. The room request has
 * to come first, because the game server refuses an account that no room was named to. Two tests
 * change the server's options, one to move its clock and one to slow the match down.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "Fixture.h"

namespace devtest {
namespace {

// Adds builders for the two messages that lead into a match. Tests pass the same stake option to
// Normal and Opening.
class DevServerMatch : public DevServerFixture {
  protected:
    static FPacket Normal(int option) {
        return protocol::Encode(
            room::NormalRequest{.option = static_cast<std::int16_t>(option), .voice = true});
    }
    static FPacket Opening(const Creds& c, int coin) {
        return protocol::Encode(login::GameOpen{
            .id = c.id, .hash = c.hash, .coinOption = static_cast<std::int16_t>(coin)});
    }
    // The game port a room reply names (after host).
    static int ReplyPort(const Bytes& reply) {
        // Read starts behind the category and sub-code, so the host is the first field. Callers
        // have to pass a room reply that names a port, not a refusal.
        auto r = Read(reply);
        EXPECT_EQ(r.ReadStr16(), "127.0.0.1");
        return r.ReadUInt16();
    }
};

// Follows one match message by message, voting like a player, and keeps its own record of seats
// and deaths. The result message is then compared with that record and with the stored account.
TEST_F(DevServerMatch, ABotMatchRunsToItsEndAndPaysTheRewards) {
    const Creds creds = Register("kate1");
    const Bytes reply = AskRoom(creds, Normal(1));  // stake 100
    ASSERT_EQ(reply[1], D::ROOM_NORMAL);
    const int port = ReplyPort(reply);
    EXPECT_EQ(port, S().GamePort(0));

    DevClient game(port);
    game.Send(Opening(creds, 1));
    auto login = game.Expect(D::FT_GAME, D::GAME_LOGIN);
    ASSERT_TRUE(login);
    EXPECT_EQ((*login)[2], D::SUCCESS);
    auto myinfo = game.Expect(D::FT_GAME, D::GAME_MYINFO);
    ASSERT_TRUE(myinfo);
    auto mi = Read(*myinfo);
    mi.ReadStr16();
    EXPECT_EQ(mi.ReadStr16(), "kate1");
    const int me = mi.ReadByte();
    EXPECT_EQ(me, 0);

    std::set<int> seated{me};
    // Indexed by seat, with room for the ten seats a table can have. Seats beyond the actual table
    // stay true but are never looked at, since the vote loop stops at seatCount.
    std::vector<bool> alive(10, true);
    bool started = false, voted = false, sawMyEcho = false;
    int seatCount = 0;
    std::optional<Bytes> done;
    std::set<int> tours;
    // Ends with the result message or when nothing arrives for 60 seconds. In the second case done
    // stays empty and the assertion after the loop fails.
    while (auto m = game.Next(60000)) {
        ASSERT_GE(m->size(), 2u);
        ASSERT_EQ((*m)[0], D::FT_GAME);
        auto r = Read(*m);
        switch ((*m)[1]) {
            case D::GAME_USERIN: {
                r.ReadStr16();
                const int seat = r.ReadByte();
                ASSERT_LT(seat, 10);
                seated.insert(seat);
                break;
            }
            case D::GAME_START:
                started = true;
                // Fixed at the start from the seats announced so far. The checks on voters,
                // targets and deaths rely on it.
                seatCount = static_cast<int>(seated.size());
                // The set is sorted, so its last element is the highest seat. Ten seats without a
                // gap are 0 to 9, and 9 + 1 = 10; a gap would make the highest seat too large for
                // the count.
                EXPECT_EQ(*seated.rbegin() + 1, seatCount) << "seats form one table";
                break;
            case D::GAME_ROUND: {
                ASSERT_TRUE(started);
                const int tour = r.ReadByte();
                tours.insert(tour);
                // Each phase carries exactly its own fields.
                std::size_t rest = 0;
                switch (tour) {
                    case 1:
                        rest = 1 + 36;
                        break;
                    case 2:
                    case 6:
                    case 8:
                    case 15:
                    case 17:
                    case 18:
                        rest = 2;
                        break;
                    case 3:
                    case 4:
                    case 5:
                    case 7:
                    case 9:
                    case 14:
                        rest = 1;
                        break;
                    case 16:
                    case 19:
                        // Packet is indexed from the start of the message: 0 category, 1 sub-code,
                        // 2 tour, 3 the first field. When that field is 2 the message is one byte
                        // longer.
                        rest = r.Packet[3] == 2 ? 4 : 3;
                        break;
                    default:
                        rest = 0;
                        break;
                }
                // Has to come after reading the tour and before reading any other field, because
                // Remaining counts the bytes not yet read.
                EXPECT_EQ(r.Remaining(), rest) << "tour " << tour;
                if (tour == 2) {
                    EXPECT_TRUE(D::IsRole(r.ReadByte()));
                }
                // Only tours 5 and 15 are answered with a vote, and only while the own seat is
                // alive. The vote goes to the lowest other living seat; the break leaves the loop
                // after one vote, not the switch.
                if ((tour == 5 || tour == 15) && alive[static_cast<std::size_t>(me)]) {
                    for (int s = 0; s < seatCount; ++s) {
                        if (s == me || !alive[static_cast<std::size_t>(s)]) continue;
                        game.Send(game::VoteRequest{.target = static_cast<std::uint8_t>(s)});
                        voted = true;
                        break;
                    }
                }
                break;
            }
            case D::GAME_VOTENEW: {
                const int voter = r.ReadByte();
                const int target = r.ReadByte();
                EXPECT_LT(voter, seatCount);
                EXPECT_LT(target, seatCount);
                // The server reports votes back with the voter's seat, the own one included. That
                // shows that the vote was accepted and not merely sent.
                sawMyEcho = sawMyEcho || voter == me;
                break;
            }
            case D::GAME_DEAD: {
                const int reason = r.ReadByte();
                // Only reasons 1 to 4 are followed by a seat. Reason 3 has one more byte, and if
                // that is 2 a second dead seat follows it.
                if (reason >= 1 && reason <= 4) {
                    const int seat = r.ReadByte();
                    ASSERT_LT(seat, seatCount);
                    alive[static_cast<std::size_t>(seat)] = false;
                    if (reason == 3 && r.ReadByte() == 2) alive[r.ReadByte()] = false;
                }
                break;
            }
            case D::GAME_ALIVE:
                // A seat can come back to life. Without this the record would be wrong and a later
                // vote might pass over a valid target.
                alive[r.ReadByte()] = true;
                break;
            default:
                break;
        }
        // Tested outside the switch, because a break inside it would leave only the switch and the
        // loop would go on waiting.
        if ((*m)[1] == D::GAME_DONE) {
            done = *m;
            break;
        }
    }
    ASSERT_TRUE(done) << "the match did not end";
    EXPECT_TRUE(voted);
    EXPECT_TRUE(sawMyEcho);
    EXPECT_TRUE(tours.count(1) && tours.count(2) && tours.count(7) && tours.count(8));

    auto d = Read(*done);
    const int winner = d.ReadByte();
    EXPECT_LE(winner, 2);
    d.ReadByte();  // countdown
    const int n = d.ReadByte();
    ASSERT_EQ(n, seatCount);
    std::vector<int> roles;
    for (int i = 0; i < n; ++i) roles.push_back(d.ReadByte());
    std::vector<int> deal(D::RoleDeal(n).begin(), D::RoleDeal(n).end());
    // Sorting both sides compares which roles were dealt for a table of this size, whichever seat
    // got them.
    std::sort(roles.begin(), roles.end());
    std::sort(deal.begin(), deal.end());
    EXPECT_EQ(roles, deal);
    const bool won = d.ReadByte() == 1;
    // An amount without a sign. Whether it is added or taken away depends on won, as the balance
    // check below does.
    const int coins = d.ReadInt32();
    // What the match alone paid. The account also holds the daily experience, and a rise to level
    // 2 has used up 500 of it. An account at level 2 with 40 left has therefore earned 540, which
    // is why the check below adds 500 back.
    const int exp = d.ReadInt32();
    const int oldLevel = d.ReadInt32();
    d.ReadInt32();
    d.ReadInt32();
    const int newLevel = d.ReadInt32();
    d.ReadInt32();
    d.ReadInt32();
    EXPECT_EQ(d.ReadByte(), 1);  // a normal match
    EXPECT_EQ(d.Remaining(), 0u);
    EXPECT_EQ(oldLevel, 1);
    EXPECT_GE(newLevel, 1);

    // The rewards are in the account.
    auto a = Load(creds.id);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->matches, 1);
    EXPECT_EQ(a->wins, won ? 1 : 0);
    EXPECT_EQ(a->coins, devserver::kStartCoins + (won ? coins : -coins));
    // The day's first match also pays the daily reward.
    EXPECT_EQ(a->exp + (a->level > 1 ? 500 : 0), exp + devserver::kDailyExp);
    EXPECT_EQ(S().MatchesFinished(), 1u);
}

// The client keeps the game connection after the result until the player
// leaves; the server must not hang up on someone reading the result.
TEST_F(DevServerMatch, AFinishedMatchKeepsItsPlayerUntilTheyLeave) {
    // Shared with the clock function inside the server, which keeps its own reference. It is
    // atomic because the test changes it while the server reads it.
    auto jump = std::make_shared<std::atomic<std::int64_t>>(0);
    auto o = Defaults();
    // The clock jumps past the idle deadline, which a real client's keep-alive
    // would reset; this is about the finished room, not silent connections.
    o.idleSeconds = 3600;
    // The real clock plus an offset: the match runs on by itself, and the test can still leap
    // ahead by minutes. Even the longer pass jumps only 2 + 10 minutes, 720 seconds, well below
    // the 3600 of the idle limit, so that limit cannot be what closes the connection.
    o.clockMs = [jump] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
                   .count() +
               jump->load();
    };
    Start(o);
    const auto emote = protocol::Encode(game::EmoteRequest{});

    // The first pass ends with the player hanging up, the second with the server closing the
    // connection on a player who stays. The room must be closed in both.
    for (const bool leaves : {true, false}) {
        const Creds creds = Register(leaves ? "pia1" : "pia2");
        DevClient game(ReplyPort(AskRoom(creds, Normal(0))));
        game.Send(Opening(creds, 0));
        auto login = game.Expect(D::FT_GAME, D::GAME_LOGIN);
        ASSERT_TRUE(login);
        // Byte 2 is the result, so the room code starts at byte 3.
        const std::string code = Read(*login, 3).ReadStr16();
        ASSERT_TRUE(game.Expect(D::FT_GAME, D::GAME_DONE, 60000));

        // Minutes later (far longer than the match took) the player is still
        // heard: two round trips, the second after the server's clock check.
        *jump += 2 * 60 * 1000;
        for (int i = 0; i < 2; ++i) {
            game.Send(emote);
            ASSERT_TRUE(game.Expect(D::FT_GAME, D::GAME_EMOTE)) << "round trip " << i;
        }
        if (leaves) {
            game.Close();
        } else {
            *jump += 10 * 60 * 1000;  // nobody waits for ever
            EXPECT_TRUE(game.ClosedByPeer());
        }
        // The server closes the room in its own time, so the log is polled, for 30000 rounds of at
        // least 1 ms. Searching for this room's code keeps the line from the first pass from
        // satisfying the second.
        for (int spins = 0; !LogHas("room " + code + " closed") && spins < 30000; ++spins) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(LogHas("room " + code + " closed"));
    }
}

TEST_F(DevServerMatch, RoomRequestsAreCheckedByTheServer) {
    const Creds creds = Register("liam1");
    auto ranked = [](int option) {
        return protocol::Encode(room::RankedRequest{.option = static_cast<std::int16_t>(option)});
    };
    // Level 1: ranked is closed.
    EXPECT_EQ(AskRoom(creds, ranked(0))[0], D::FT_NOTICE);
    // Raises the level so that the level check passes and only the 50 coins stand in the way. The
    // next refusal can then only be about money.
    Change(creds.id, [](devserver::Account& a) {
        a.level = 15;
        a.coins = 50;
    });
    const Bytes poor = AskRoom(creds, ranked(0));
    EXPECT_EQ(poor, (Bytes{D::FT_ROOM, D::ROOM_REFUSED, D::REFUSE_COIN}));

    auto join = [](const std::string& code) {
        return protocol::Encode(room::CustomRequest{.action = D::ROOM_JOIN, .code = code});
    };
    EXPECT_EQ(AskRoom(creds, join("NOPE42")),
              (Bytes{D::FT_ROOM, D::ROOM_REFUSED, D::REFUSE_NOTEXIST}));

    const auto create =
        protocol::Encode(room::CustomRequest{.action = D::ROOM_CREATE, .voice = true});
    const Bytes made = AskRoom(creds, create);
    ASSERT_EQ(made[1], D::ROOM_CUSTOM);
    // A custom room reply has the room code after the host and port.
    auto r = Read(made);
    r.ReadStr16();
    const int port = r.ReadUInt16();
    const std::string code = r.ReadStr16();
    ASSERT_EQ(code.size(), 6u);

    // Codes are accepted in lower case too, and the reply gives the original spelling. The cast to
    // unsigned char is needed because tolower is undefined for negative values.
    std::string lower = code;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // A second account joins, so the same port and code below show that both players were sent to
    // one room.
    const Creds friendly = Register("mona1");
    const Bytes joined = AskRoom(friendly, join(lower));
    ASSERT_EQ(joined[1], D::ROOM_CUSTOM);
    auto j = Read(joined);
    j.ReadStr16();
    EXPECT_EQ(j.ReadUInt16(), port);
    EXPECT_EQ(j.ReadStr16(), code);

    // An option the panel does not offer is a malformed request.
    DevClient lobby(Port());
    SignIn(lobby, creds);
    // Unlike the refusals above, this gets no reply at all, only a log line naming the field.
    lobby.Send(ranked(9));
    EXPECT_TRUE(NothingMoreThan(lobby));
    EXPECT_TRUE(LogHas("ROOM_RANKED", "'option'"));
}

TEST_F(DevServerMatch, TheGameServerChecksWhoConnects) {
    const Creds creds = Register("nina1");
    const int port = S().GamePort(0);
    // No room was named to this account yet.
    DevClient early(port);
    // The credentials are right here; only the room is missing. That separates this refusal from
    // the next one, where the room exists and the hash is wrong.
    early.Send(Opening(creds, 0));
    auto r1 = early.Expect(D::FT_GAME, D::GAME_LOGIN);
    ASSERT_TRUE(r1);
    EXPECT_EQ((*r1)[2], D::FAILED);

    // The port is already known. The call matters for the room it gives the account, without which
    // both openings below would fail.
    ReplyPort(AskRoom(creds, Normal(0)));
    DevClient wrong(port);
    wrong.Send(Opening({creds.id, "nothex"}, 0));
    auto r2 = wrong.Expect(D::FT_GAME, D::GAME_LOGIN);
    ASSERT_TRUE(r2);
    EXPECT_EQ((*r2)[2], D::FAILED);

    // Before the opening message nothing else is heard.
    DevClient rude(port);
    // The early vote is ignored without closing the connection, so the opening sent right after it
    // still succeeds. The failed attempt with the wrong hash has not cost the account its place
    // either.
    rude.Send(game::VoteRequest{});
    rude.Send(Opening(creds, 0));
    auto r3 = rude.Expect(D::FT_GAME, D::GAME_LOGIN);
    ASSERT_TRUE(r3);
    EXPECT_EQ((*r3)[2], D::SUCCESS);
}

TEST_F(DevServerMatch, APlayerWhoLeavesKeepsTheSeatAndCanReturn) {
    auto o = Defaults();
    o.speed = 10;  // slow enough to leave and come back while the match runs
    Start(o);
    const Creds creds = Register("olga1");
    const int port = ReplyPort(AskRoom(creds, Normal(0)));
    int seat = -1;
    {
        // The inner block ends the connection when game is destroyed. Waiting for the start
        // message first makes sure the match is running by then.
        DevClient game(port);
        game.Send(Opening(creds, 0));
        auto mi = game.Expect(D::FT_GAME, D::GAME_MYINFO);
        ASSERT_TRUE(mi);
        auto r = Read(*mi);
        r.ReadStr16();
        r.ReadStr16();
        seat = r.ReadByte();
        ASSERT_TRUE(game.Expect(D::FT_GAME, D::GAME_START));
    }  // the game connection drops mid-match

    DevClient lobby(Port());
    // The sign-in offers the running match; a new room request is refused.
    std::vector<Bytes> msgs;
    // The server may not have noticed the drop yet when the first sign-in arrives. Each attempt
    // signs in on a new connection until the offer appears, at most 50 times.
    for (int attempt = 0; attempt < 50; ++attempt) {
        DevClient probe(Port());
        msgs = SignIn(probe, creds);
        bool offered = false;
        for (const auto& m : msgs)
            offered = offered || (m[0] == D::FT_ROOM && m[1] == D::ROOM_CONTINUE);
        if (offered) break;
    }
    ASSERT_GE(msgs.size(), 2u);
    // The offer stands just before the message that ends the sign-in sequence, hence the second
    // place from the end.
    EXPECT_EQ(msgs[msgs.size() - 2], (Bytes{D::FT_ROOM, D::ROOM_CONTINUE}));
    SignIn(lobby, creds);
    lobby.Send(Normal(0));
    EXPECT_EQ(lobby.Next(), (Bytes{D::FT_ROOM, D::ROOM_REFUSED, D::REFUSE_INGAME}));

    // Accepting the offer is answered like a normal room request, and it must name the port of the
    // match that is still running.
    lobby.Send(room::ContinueRequest{.answer = 1});
    auto reply = lobby.Expect(D::FT_ROOM, D::ROOM_NORMAL);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyPort(*reply), port);

    DevClient again(port);
    again.Send(Opening(creds, 0));
    ASSERT_TRUE(again.Expect(D::FT_GAME, D::GAME_LOGIN));
    auto mi = again.Expect(D::FT_GAME, D::GAME_MYINFO);
    ASSERT_TRUE(mi);
    auto r = Read(*mi);
    r.ReadStr16();
    r.ReadStr16();
    // Being seated somewhere is not enough: it has to be the seat held before the connection
    // dropped.
    EXPECT_EQ(r.ReadByte(), seat);
    ASSERT_TRUE(again.Expect(D::FT_GAME, D::GAME_START));
    // The own role again: at once, or when the deal is made if it was not yet.
    std::optional<Bytes> role;
    // Skips round messages until tour 2, the one that carries the role in byte 3. If none arrives,
    // role ends up empty and the assertion below reports it.
    while ((role = again.Expect(D::FT_GAME, D::GAME_ROUND)) && (*role)[2] != 2) {
    }
    ASSERT_TRUE(role);
    EXPECT_TRUE(D::IsRole((*role)[3]));
}

}  // namespace
}  // namespace devtest
