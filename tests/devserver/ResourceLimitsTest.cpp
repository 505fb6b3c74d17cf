// Connections that hold a socket and say nothing, and floods of them: each
// kind of port and each address has its own cap, and nobody keeps a socket
// without talking.
#include <sys/resource.h>

#include "VirtualClock.h"
#include "protocol/KeepAlive.h"

namespace devtest {
namespace {

using DevServerResources = VirtualClockFixture;

TEST_F(DevServerResources, SilentConnectionsCloseAtTheirDeadlinesOnEveryPort) {
    StartVirtual(Virtual());
    RawConn lobby(Port()), game(S().GamePort(1)), news(S().NewsPort());
    // Part of a message is not a message: a frame header cut short, a news
    // request without its blank line.
    RawConn partial(Port());
    partial.Write("\xAA\x55\x10");
    RawConn partialNews(S().NewsPort());
    partialNews.Write("GET /news HTTP/1.1\r\n");
    DevClient talker(Port());
    talker.Send(protocol::keepalive::KeepAlive{});
    Settle();                          // its first message goes out at once
    ASSERT_EQ(S().Connections(), 8u);  // the six and the test's own two

    Advance(4999);
    EXPECT_EQ(S().Connections(), 8u);
    Advance(1);
    EXPECT_EQ(S().Connections(), 3u);
    for (RawConn* c : {&lobby, &game, &news, &partial, &partialNews}) EXPECT_TRUE(c->Closed());
    EXPECT_TRUE(LogHas("no whole message within 5 s"));

    // A connection that has spoken is closed only after a silence longer than
    // the client's keep-alive period, counted from its last message.
    Advance(39000);
    // A small message may wait in the sender's socket for the last one's
    // acknowledgement: an answer on the same connection proves it was read.
    talker.Send(protocol::keepalive::KeepAlive{});
    ASSERT_TRUE(NothingMoreThan(talker));
    Advance(44999);
    EXPECT_EQ(S().Connections(), 3u);
    Advance(1);
    EXPECT_EQ(S().Connections(), 2u);
    EXPECT_TRUE(talker.ClosedByPeer());
    EXPECT_TRUE(LogHas("silent for 45 s"));
}

TEST_F(DevServerResources, EachKindOfPortAndEachAddressHasItsOwnCap) {
    auto o = Virtual();
    o.maxLobbyConnections = 4;  // the test's own two lobby connections among them
    o.maxGameConnections = 2;   // both game ports together
    o.maxNewsConnections = 2;
    o.maxConnectionsPerAddress = 100;
    StartVirtual(o);
    struct Case {
        std::vector<int> ports;   // what fills the cap
        int extra;                // the port of the one refused
        std::vector<int> others;  // a port of each other kind
        const char* line;
    };
    const int lobby = Port(), game0 = S().GamePort(0), game1 = S().GamePort(1),
              news = S().NewsPort();
    const Case cases[] = {
        {{lobby, lobby}, lobby, {game1, news}, "limit of 4 lobby connections"},
        {{game0, game1}, game0, {lobby, news}, "limit of 2 game connections"},
        {{news, news}, news, {lobby, game0}, "limit of 2 news connections"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::unique_ptr<RawConn>> held;
        for (int port : c.ports) held.push_back(std::make_unique<RawConn>(port));
        Settle();
        RawConn refused(c.extra);
        EXPECT_TRUE(refused.Closed());
        EXPECT_TRUE(LogHas("connection refused: " + std::string(c.line)));
        // The other kinds still take players.
        const std::size_t before = S().Connections();
        std::vector<std::unique_ptr<RawConn>> others;
        for (int port : c.others) others.push_back(std::make_unique<RawConn>(port));
        Settle();
        EXPECT_EQ(S().Connections(), before + others.size());
        held.clear();
        others.clear();
        Settle();
        ASSERT_EQ(S().Connections(), 2u);
    }

    auto one = Virtual();
    one.maxConnectionsPerAddress = 3;
    StartVirtual(one);  // the test's own two come from 127.0.0.1
    RawConn a(Port(), "127.0.0.2"), b(S().GamePort(0), "127.0.0.2"), c(S().NewsPort(), "127.0.0.2");
    ASSERT_TRUE(a.Connected());
    Settle();  // the three are in before the fourth knocks
    RawConn fourth(Port(), "127.0.0.2");
    EXPECT_TRUE(fourth.Closed());
    EXPECT_TRUE(LogHas("limit of 3 connections from one address"));
    RawConn local(Port()), other(Port(), "127.0.0.3");
    Settle();
    EXPECT_EQ(S().Connections(), 7u);
}

// Idle sockets hold every port up to their address's cap while a player on
// another address registers, signs in and plays a match to its end.
TEST_F(DevServerResources, IdleSocketsOnEveryPortDoNotKeepAPlayerOut) {
    auto o = Virtual();
    o.maxConnectionsPerAddress = 20;
    o.firstMessageSeconds = 3600;  // they stay for the whole match
    StartVirtual(o);
    const std::pair<const char*, std::vector<int>> floods[] = {
        {"127.0.0.2", {Port()}},
        {"127.0.0.3", {S().GamePort(0), S().GamePort(1)}},
        {"127.0.0.4", {S().NewsPort()}},
    };
    std::vector<std::unique_ptr<RawConn>> idle;
    for (const auto& [from, ports] : floods) {
        for (int i = 0; i < 20; ++i) {
            idle.push_back(std::make_unique<RawConn>(ports[i % ports.size()], from));
            ASSERT_TRUE(idle.back()->Connected());
        }
        Settle();
        RawConn refused(ports[0], from);
        EXPECT_TRUE(refused.Closed()) << from;
    }
    Settle();
    ASSERT_EQ(S().Connections(), 62u);

    const Creds creds = Register("ivy1");
    ASSERT_FALSE(creds.id.empty());
    DevClient game;
    const int seat = SitDown(game, AskRoom(creds, protocol::Encode(room::NormalRequest{})), creds);
    ASSERT_GE(seat, 0);
    EXPECT_TRUE(StepUntil(game, seat, D::GAME_DONE, 5, 20000));
    EXPECT_EQ(S().Connections(), 63u) << "every idle socket is still held";
}

TEST_F(DevServerResources, OutOfDescriptorsAListenerRestsAndThenTakesPlayersAgain) {
    StartVirtual(Virtual());
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    // A few descriptors above the lowest free one, then every one of them
    // taken by a connection the server has yet to accept.
    const int lowest = ::dup(0);
    ::close(lowest);
    rlimit low = old;
    low.rlim_cur = static_cast<rlim_t>(lowest + 16);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<std::unique_ptr<RawConn>> waiting;
    for (int i = 0; i < 64; ++i) {
        auto c = std::make_unique<RawConn>(Port());
        if (!c->Connected()) break;
        waiting.push_back(std::move(c));
    }
    Settle();
    Settle();
    EXPECT_TRUE(LogHas("accept: Too many open files"));
    EXPECT_TRUE(LogHas("rests for 250 ms"));

    waiting.clear();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &old), 0);
    Advance(250);
    DevClient player(Port());
    player.Send(protocol::keepalive::KeepAlive{});
    EXPECT_TRUE(NothingMoreThan(player));
}

}  // namespace
}  // namespace devtest
