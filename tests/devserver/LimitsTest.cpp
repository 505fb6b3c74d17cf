#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <thread>

#include "Fixture.h"
#include "devserver/Store.h"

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

    lobby.Send(room::NormalRequest{});
    auto reply = lobby.Expect(D::FT_ROOM, D::ROOM_NORMAL);
    ASSERT_TRUE(reply);
    DevClient game(S().GamePort(0));
    game.Send(login::GameOpen{.id = creds.id, .hash = creds.hash});
    ASSERT_TRUE(game.Expect(D::FT_GAME, D::GAME_MYINFO));

    std::mt19937 rng(12345);
    const std::uint8_t lobbyCats[] = {D::FT_LOGIN, D::FT_LOBBY, D::FT_ROOM, D::FT_SHOP,
                                      D::FT_FRIEND};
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
    lobby.Send(lobby::ProfileAboutRequest{.about = "alive"});
    // Random about texts were answered too; ours is the last.
    std::optional<Bytes> back;
    while ((back = lobby.Expect(D::FT_LOBBY, D::LOBBY_PROFILEABOUT, 30000)) &&
           Read(*back).ReadStr16() != "alive") {
    }
    EXPECT_TRUE(back);
    protocol::report::Report report{.seat = 0};  // its own seat: refused
    report.causes.fill(true);
    game.Send(report);
    EXPECT_TRUE(game.Expect(D::FT_NOTICE, D::NOTICE_REPORTFAIL, 30000));
    EXPECT_GT(S().MessagesDropped(), 0u);
}

TEST_F(DevServerLimits, ConnectionAndMessageRateAreCapped) {
    // The server's clock stands still unless the test moves it, so "one
    // second" is exactly the test's to decide.
    auto now = std::make_shared<std::atomic<std::int64_t>>(1000000);
    auto o = Defaults();
    o.maxConnections = 3;
    o.maxMessagesPerSecond = 20;
    o.clockMs = [now] { return now->load(); };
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

    auto about = [](const std::string& text) {
        return protocol::Encode(lobby::ProfileAboutRequest{.about = text});
    };
    // The sign-in was the first message of this second on `a`: 19 more are
    // answered, the rest of the second's messages are dropped.
    for (int i = 0; i < 200; ++i) a.Send(about("x" + std::to_string(i)));
    for (int spins = 0; S().MessagesDropped() < 181 && spins < 30000; ++spins) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(S().MessagesDropped(), 181u);
    EXPECT_TRUE(LogHas("messages a second"));
    // A second later the window opens again.
    *now += 1000;
    a.Send(about("last"));
    int answered = 0;
    std::optional<Bytes> m;
    while ((m = a.Expect(D::FT_LOBBY, D::LOBBY_PROFILEABOUT)) && Read(*m).ReadStr16() != "last")
        ++answered;
    ASSERT_TRUE(m) << "the message of the next second is answered";
    EXPECT_EQ(answered, 19);
}

TEST_F(DevServerLimits, AFloodOfRefusedConnectionsLogsAFewLinesAndTheCountOfTheRest) {
    auto now = std::make_shared<std::atomic<std::int64_t>>(1000000);
    auto o = Defaults();
    o.maxConnections = 1;
    o.clockMs = [now] { return now->load(); };
    Start(o);
    DevClient held(Port());
    for (int i = 0; i < 20; ++i) {
        DevClient refused(Port());
        EXPECT_TRUE(refused.ClosedByPeer());
    }
    EXPECT_EQ(LogCount("connection refused: limit"), 5);  // a burst's worth
    // A second later the next line says how many were left out.
    *now += 1000;
    DevClient late(Port());
    EXPECT_TRUE(late.ClosedByPeer());
    EXPECT_TRUE(LogHas("15 more 'connection refused' lines left out"));
}

// A room reply carries the game port as a signed 16-bit number.
TEST_F(DevServerLimits, GamePortsStayBelow32768) {
    auto o = Defaults();
    o.gameServers = 3;
    Start(o);
    std::set<int> ports;
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(S().GamePort(i), 0);
        EXPECT_LE(S().GamePort(i), 32767);
        ports.insert(S().GamePort(i));
    }
    EXPECT_EQ(ports.size(), 3u);

    // A lobby port whose game servers would pass the limit is refused before
    // anything is bound.
    for (const auto& [lobby, servers] : {std::pair{32767, 1}, std::pair{32000, 768}}) {
        auto bad = Defaults();
        bad.port = lobby;
        bad.gameServers = servers;
        devserver::Server s(bad);
        EXPECT_FALSE(s.Start()) << lobby;
        EXPECT_NE(s.Error().find("signed 16-bit"), std::string::npos) << s.Error();
        EXPECT_NE(s.Error().find("at most " + std::to_string(32767 - servers)), std::string::npos)
            << s.Error();
    }
}

}  // namespace
}  // namespace devtest

TEST(DevServerStore, TheDatabaseFilesAreTheOwnersAlone) {
    const std::string path = (std::filesystem::path(::testing::TempDir()) /
                              ("store-mode-" + std::to_string(::getpid()) + ".db"))
                                 .string();
    auto remove = [&] {
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ec);
    };
    remove();
    const mode_t old = ::umask(022);  // what a login shell usually has
    {
        devserver::Store store;
        ASSERT_TRUE(store.Open(path)) << store.Error();
        int files = 0;
        for (const char* suffix : {"", "-wal", "-shm"}) {
            struct stat st {};
            if (::stat((path + suffix).c_str(), &st) != 0) continue;
            ++files;
            EXPECT_EQ(st.st_mode & 0777, 0600u) << suffix;
        }
        EXPECT_GE(files, 2) << "the database and its write-ahead log";
    }
    ::umask(old);
    remove();
}

TEST(DevServerStore, AChangeInsideAnotherIsKeptOrUndoneWithIt) {
    devserver::Store store;
    ASSERT_TRUE(store.Open(":memory:")) << store.Error();
    devserver::Account a;
    a.nick = "nested";
    a.device = "d";
    ASSERT_TRUE(store.CreateAccount(a, "secret"));
    const int coins = a.coins, gems = a.gems;
    auto change = [&](bool commitOuter) {
        devserver::Account b = *store.Load(a.id);
        devserver::Transaction outer(store);
        b.coins += 5;
        EXPECT_TRUE(store.Save(b));
        {
            // A helper's own change, as the quest set-up makes inside a purchase.
            devserver::Transaction inner(store);
            b.gems += 7;
            EXPECT_TRUE(store.Save(b));
            EXPECT_TRUE(inner.Commit());
        }
        if (commitOuter) {
            EXPECT_TRUE(outer.Commit());
        }
    };
    change(false);  // the caller gives up: the helper's part goes too
    EXPECT_EQ(store.Load(a.id)->coins, coins);
    EXPECT_EQ(store.Load(a.id)->gems, gems);
    change(true);
    EXPECT_EQ(store.Load(a.id)->coins, coins + 5);
    EXPECT_EQ(store.Load(a.id)->gems, gems + 7);
}
