#include <random>

#include "Fixture.h"

namespace devtest {
namespace {

using DevServerLimits = DevServerFixture;

// Random payloads behind every category and sub-code the server reads, on a
// signed-in lobby connection and on a seated game connection. Whatever they
// are, the server answers a valid request afterwards on both.
TEST_F(DevServerLimits, RandomMessagesNeverStopTheServer) {
    auto o = Defaults();
    o.maxMessagesPerSecond = 100000;
    o.speed = 1;  // keep the room waiting while it is shaken
    o.botWaitSeconds = 3600;
    Start(o);
    const Creds creds = Register("fuzz1");
    DevClient lobby(Port());
    SignIn(lobby, creds);

    auto room = Msg(D::FT_ROOM, D::ROOM_NORMAL);
    room.AddInt16(0);
    room.AddByte(0);
    room.AddByte(0);
    lobby.Send(room);
    auto reply = lobby.Expect(D::FT_ROOM, D::ROOM_NORMAL);
    ASSERT_TRUE(reply);
    DevClient game(S().GamePort(0));
    FPacket open(FPacket::PacketSize);
    open.AddByte(D::FT_LOGIN);
    open.AddStr16(creds.id);
    open.AddStr16(creds.hash);
    open.AddInt16(0);
    game.Send(open);
    ASSERT_TRUE(game.Expect(D::FT_GAME, D::GAME_MYINFO));

    std::mt19937 rng(12345);
    const std::uint8_t lobbyCats[] = {D::FT_LOGIN, D::FT_LOBBY, D::FT_ROOM, D::FT_SHOP, D::FT_FRIEND};
    const std::uint8_t gameCats[] = {D::FT_GAME, D::FT_FRIEND, D::FT_REPORT};
    for (int i = 0; i < 3000; ++i) {
        const bool onLobby = i % 2 == 0;
        FPacket p(FPacket::PacketSize);
        p.AddByte(onLobby ? lobbyCats[rng() % 5] : gameCats[rng() % 3]);
        p.AddByte(static_cast<std::uint8_t>(rng() % 26));
        const int n = static_cast<int>(rng() % 24);
        for (int k = 0; k < n; ++k) p.AddByte(static_cast<std::uint8_t>(rng()));
        // Never a registration or a sign-in: those would only make accounts.
        if (p.Packet[0] == D::FT_LOGIN && onLobby) p.Packet[1] = 9;
        (onLobby ? lobby : game).Send(p);
    }
    auto about = Msg(D::FT_LOBBY, D::LOBBY_PROFILEABOUT);
    about.AddStr8("alive");
    lobby.Send(about);
    // Random about texts were answered too; ours is the last.
    std::optional<Bytes> back;
    while ((back = lobby.Expect(D::FT_LOBBY, D::LOBBY_PROFILEABOUT, 30000)) && Read(*back).ReadStr16() != "alive") {
    }
    EXPECT_TRUE(back);
    FPacket report(FPacket::PacketSize);
    report.AddByte(D::FT_REPORT);
    report.AddByte(0);  // its own seat: refused
    for (int k = 0; k < 6; ++k) report.AddByte(1);
    game.Send(report);
    EXPECT_TRUE(game.Expect(D::FT_NOTICE, D::NOTICE_REPORTFAIL, 30000));
    EXPECT_GT(S().MessagesDropped(), 0u);
}

TEST_F(DevServerLimits, ConnectionAndMessageRateAreCapped) {
    auto o = Defaults();
    o.maxConnections = 3;
    o.maxMessagesPerSecond = 20;
    Start(o);
    const Creds creds = Register("rate1");
    DevClient a(Port());
    SignIn(a, creds);
    DevClient b(Port());
    DevClient c(Port());
    // The fourth connection is closed at once; the others stay.
    DevClient d(Port());
    EXPECT_TRUE(d.ClosedByPeer());
    EXPECT_TRUE(LogHas("limit of 3"));

    for (int i = 0; i < 200; ++i) {
        auto about = Msg(D::FT_LOBBY, D::LOBBY_PROFILEABOUT);
        about.AddStr8("x" + std::to_string(i));
        a.Send(about);
    }
    int answered = 0;
    while (a.Next(300)) ++answered;
    EXPECT_LT(answered, 200);
    EXPECT_GT(answered, 0);
    EXPECT_TRUE(LogHas("messages a second"));
}

}  // namespace
}  // namespace devtest
