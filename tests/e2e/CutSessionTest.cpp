// A session cut short at every point, against scripted peers on loopback:
// whatever the server leaves unsaid, the client keeps running its frames and
// answering the driver, and the player ends where there is a way on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "E2E.h"
#include "match/GamePanel.h"
#include "net/Define.h"
#include "net/FSocket.h"
#include "net/LoopbackServer.h"
#include "protocol/Game.h"
#include "protocol/Lobby.h"
#include "protocol/Login.h"
#include "protocol/Notice.h"
#include "protocol/Room.h"
#include "session/FakeServer.h"
#include "session/PopUpConPanel.h"
#include "session/PopUpConnectionLostPanel.h"
#include "ui/PopUpNoticePanel.h"

namespace e2e {
namespace {

namespace D = FTServerCore::Define;
using Bytes = std::vector<std::uint8_t>;
using FTServerCore::FPacket;
using qvtest::FakeServer;

const std::vector<std::pair<std::string, std::string>> kSaved = {{"UserID", "id-1"},
                                                                 {"UserHash", "hash-1"}};
// Long enough for any deadline of the client, and for a slow machine's
// threads; a bound, never the expected time.
constexpr int kSettle = 60 * 40;

constexpr char kLost[] = "popUpConnectionLostPanel";
constexpr char kConnecting[] = "popUpConPanel";

FPacket SignedIn() {
    return protocol::Encode(protocol::login::SignIn{.result = D::SUCCESS, .version = D::VERSION});
}

void Frames(Client& c, int n) {
    for (int i = 0; i < n; ++i) c.Frame();
}

// What a lobby says to a saved account's sign-in.
std::vector<FPacket> LobbyReplies() {
    return {SignedIn(), protocol::Encode(protocol::lobby::CoinGem{.coin = 500, .gem = 7}),
            protocol::Encode(protocol::notice::Custom{.text = "welcome"}),
            protocol::Encode(protocol::lobby::Done{})};
}

Bytes Stream(const std::vector<FPacket>& messages) {
    Bytes out;
    for (const FPacket& m : messages) {
        const Bytes framed = m.Packet4Socket();
        out.insert(out.end(), framed.begin(), framed.end());
    }
    return out;
}

class CutSession : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::SetLogSink([this](std::string_view line) { logs_.emplace_back(line); });
    }
    void TearDown() override {
        if (HasFailure())
            for (const auto& l : logs_) std::cerr << "client: " << l << '\n';
        engine::SetLogSink(nullptr);
    }

    // Waits, without a frame, until the receive thread has seen the loss (and
    // so queued all it read before it). Bounded; the usual wait is a moment.
    static bool Raised(Client& c) {
        for (int i = 0; i < 20000 && !c.gm->link.disconnected.load(); ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        return c.gm->link.disconnected.load();
    }
    // Frames until connection `conn` of `server` has sent `n` frames.
    static bool Sent(Client& c, FakeServer& server, std::size_t conn, std::size_t n) {
        return c.Until([&] { return server.Frames(conn).size() >= n; }, kSettle);
    }
    // The player's way on at the end, as the driver reports it: the main menu
    // on its own, or the connection-lost pop-up with both of its buttons.
    static bool OnMainMenu(Client& c) {
        return c.OnScreen(c.gm->mainPanel) && !c.Shown(kLost) && !c.Shown(kConnecting);
    }
    static bool LostWithAWayOn(Client& c) {
        if (!c.Shown(kLost)) return false;
        for (const char* b : {"btnReConnect", "btnExitGame"}) {
            const json j = c.Get(std::string(kLost) + "/" + b);
            if (!j.value("activeInTree", false) || !j.value("interactable", false)) return false;
        }
        return !c.Shown(kConnecting);
    }
    // Reconnect from the lost pop-up against `lobby`, which answers in full
    // this time: the player reaches the main menu.
    static void ReconnectAndReachTheMainMenu(Client& c, FakeServer& lobby) {
        const std::size_t conn = lobby.Connections();
        ASSERT_TRUE(c.Ok(std::string("tap ") + kLost + "/btnReConnect"));
        EXPECT_TRUE(c.Shown(kConnecting));
        ASSERT_TRUE(c.Until([&] { return lobby.Frames(conn).size() >= 1; }, kSettle));
        for (const FPacket& m : LobbyReplies()) ASSERT_TRUE(lobby.Send(conn, m));
        EXPECT_TRUE(c.Until([&] { return OnMainMenu(c); }, kSettle));
    }

    std::vector<std::string> logs_;
};

// The sign-in's answer cut after every byte: each time the loss ends in the
// pop-up (over the main menu's slide-out or none), and its reconnect works.
TEST_F(CutSession, TheSignInAnswerCutAfterEveryByteEndsInAWayOn) {
    const Bytes stream = Stream(LobbyReplies());
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE("cut after byte " + std::to_string(cut));
        FakeServer lobby;
        Client c(lobby.port(), kSaved);
        ASSERT_TRUE(Sent(c, lobby, 0, 1));
        ASSERT_TRUE(lobby.SendRaw(0, Bytes(stream.begin(), stream.begin() + cut)));
        lobby.Close(0);
        const double before = c.engine->clock().Time();
        ASSERT_TRUE(c.Until([&] { return LostWithAWayOn(c); }, kSettle));
        EXPECT_GT(c.engine->clock().Time(), before);
        // Nothing from the lost connection waits to run behind the pop-up,
        // but the notice the server had said.
        Frames(c, 3);
        EXPECT_TRUE(c.gm->link.PacketQueue.Empty());
        EXPECT_TRUE(LostWithAWayOn(c));
        ReconnectAndReachTheMainMenu(c, lobby);
        if (HasFatalFailure()) return;
    }
}

// The lobby accepts and never says a word: the connecting pop-up offers a
// retry meanwhile, and the sign-in's deadline ends in the lost pop-up.
TEST_F(CutSession, ASilentLobbyEndsInThePopUpAfterTheDeadlineAndTheRetryWorksMeanwhile) {
    FakeServer lobby;
    Client c(lobby.port(), kSaved);
    ASSERT_TRUE(Sent(c, lobby, 0, 1));
    c.Wait(ServerLink::kAnswerSeconds / 2);
    EXPECT_TRUE(c.Shown(kConnecting));
    EXPECT_STREQ(c.gm->link.Awaiting(), "sign-in");
    // Starting over is a new connection and a new sign-in on it.
    ASSERT_TRUE(c.Ok(std::string("tap ") + kConnecting + "/btnReConnect"));
    ASSERT_TRUE(Sent(c, lobby, 1, 1));
    ASSERT_TRUE(lobby.WaitClosed(0));
    EXPECT_TRUE(c.Shown(kConnecting));
    c.Wait(ServerLink::kAnswerSeconds - 0.5);
    EXPECT_TRUE(c.Shown(kConnecting));
    EXPECT_FALSE(c.Shown(kLost));
    c.Wait(1);
    EXPECT_TRUE(LostWithAWayOn(c));
    ASSERT_TRUE(lobby.WaitClosed(1));
    ReconnectAndReachTheMainMenu(c, lobby);
}

// A lobby that takes the sign-in but never ends its profile: the loading
// screen does not stay for ever, the deadline ends in the lost pop-up.
TEST_F(CutSession, AProfileThatNeverEndsEndsInThePopUpAfterTheDeadline) {
    FakeServer lobby;
    Client c(lobby.port(), kSaved);
    ASSERT_TRUE(Sent(c, lobby, 0, 1));
    ASSERT_TRUE(lobby.Send(0, SignedIn()));
    ASSERT_TRUE(lobby.Send(0, protocol::Encode(protocol::lobby::CoinGem{.coin = 5, .gem = 1})));
    ASSERT_TRUE(c.Until([&] { return c.Shown("LoadingScreen"); }, kSettle));
    EXPECT_STREQ(c.gm->link.Awaiting(), "lobby's profile");
    c.Wait(ServerLink::kAnswerSeconds - 0.5);
    EXPECT_TRUE(c.Shown("LoadingScreen"));
    c.Wait(1);
    EXPECT_TRUE(LostWithAWayOn(c));
    EXPECT_FALSE(c.Shown("LoadingScreen"));
    ReconnectAndReachTheMainMenu(c, lobby);
}

// A lobby whose handshake is never answered: the frames go on, the driver
// answers, and after the connect deadline the lost pop-up shows. The back
// key gives up on the connecting pop-up, and quits from the lost one.
TEST_F(CutSession, AnUnansweredHandshakeNeverStopsTheFramesAndEndsInThePopUp) {
    nettest::FullBacklog lobby;
    ASSERT_TRUE(lobby.Ok());
    Client c(lobby.Port(), kSaved);
    c.Frame();
    ASSERT_TRUE(c.gm->link.ServerLobby->IsConnecting()) << "the backlog was not full";
    EXPECT_TRUE(c.Shown(kConnecting));
    c.Wait(FTServerCore::FSocket::kConnectSeconds - 0.5);
    EXPECT_TRUE(c.Shown(kConnecting));
    c.Wait(1);
    EXPECT_TRUE(LostWithAWayOn(c));

    // Again, given up with the back key before the deadline.
    ASSERT_TRUE(c.Ok(std::string("tap ") + kLost + "/btnReConnect"));
    c.Frame();
    ASSERT_TRUE(c.gm->link.ServerLobby->IsConnecting());
    ASSERT_TRUE(c.Ok("key back"));
    Frames(c, 2);
    EXPECT_TRUE(LostWithAWayOn(c));
    EXPECT_FALSE(c.platform->QuitRequested());
    ASSERT_TRUE(c.Ok("key back"));
    Frames(c, 2);
    EXPECT_TRUE(c.platform->QuitRequested());
}

// A session through the hand-over to a game server, cut after every message
// (the connection that carried it closed at once, nothing said after it),
// and once not at all.
TEST_F(CutSession, TheSessionCutAfterEveryMessageEndsInAWayOn) {
    struct Step {
        bool game;  // said by the game server, else by the lobby
        FPacket message;
    };
    const auto steps = [](int gamePort) {
        return std::vector<Step>{
            {false, SignedIn()},
            {false, protocol::Encode(protocol::lobby::Done{})},
            {false, protocol::Encode(
                        protocol::room::Normal{"127.0.0.1", static_cast<std::uint16_t>(gamePort)})},
            {true, protocol::Encode(protocol::game::Login{
                       .result = D::SUCCESS, .code = "R1", .roomType = D::ROOM_NORMAL})},
            {true, protocol::Encode(protocol::game::Start{})},
        };
    };
    for (int cut = 0; cut <= 5; ++cut) {
        SCOPED_TRACE(cut == 5 ? std::string("not cut")
                              : "cut after message " + std::to_string(cut));
        FakeServer lobby;
        FakeServer game;
        Client c(lobby.port(), kSaved);
        ASSERT_TRUE(Sent(c, lobby, 0, 1));
        const auto script = steps(game.port());
        for (int i = 0; i < static_cast<int>(script.size()); ++i) {
            const Step& s = script[static_cast<std::size_t>(i)];
            if (s.game && game.Connections() == 0) {
                // The client goes over once it has read the room reply.
                ASSERT_TRUE(Sent(c, game, 0, 1));
            }
            if (!s.game && s.message.Packet[0] == D::FT_ROOM) {
                ASSERT_TRUE(c.Until([&] { return OnMainMenu(c); }, kSettle));
                c.gm->link.SendLobby(protocol::Encode(protocol::room::NormalRequest{}));
                ASSERT_TRUE(Sent(c, lobby, 0, 2));
            }
            FakeServer& server = s.game ? game : lobby;
            ASSERT_TRUE(server.Send(0, s.message));
            if (i == cut) {
                server.Close(0);
                break;
            }
        }
        if (cut == 5) {
            EXPECT_TRUE(
                c.Until([&] { return c.OnScreen(c.gm->navigator.Panel<GamePanel>()); }, kSettle));
            continue;
        }
        ASSERT_TRUE(c.Until([&] { return LostWithAWayOn(c); }, kSettle));
        Frames(c, 30);  // the screen behind has slid away
        EXPECT_EQ(c.gm->navigator.curPanel, nullptr);
        ReconnectAndReachTheMainMenu(c, lobby);
        if (HasFatalFailure()) return;
    }
}

// A room request, or the opening message to the game server, that is never
// answered ends in the lost pop-up too; reconnect signs in to the lobby again.
TEST_F(CutSession, AnUnansweredRoomRequestOrGameOpeningEndsInThePopUp) {
    for (bool gameAnswers : {false, true}) {
        SCOPED_TRACE(gameAnswers ? "the game server is silent" : "the lobby is silent");
        FakeServer lobby;
        FakeServer game;
        Client c(lobby.port(), kSaved);
        ASSERT_TRUE(Sent(c, lobby, 0, 1));
        for (const FPacket& m : LobbyReplies()) ASSERT_TRUE(lobby.Send(0, m));
        ASSERT_TRUE(c.Until([&] { return OnMainMenu(c); }, kSettle));
        c.gm->link.SendLobby(protocol::Encode(protocol::room::NormalRequest{}));
        ASSERT_TRUE(Sent(c, lobby, 0, 2));
        if (gameAnswers) {
            ASSERT_TRUE(lobby.Send(0, protocol::Encode(protocol::room::Normal{
                                          "127.0.0.1", static_cast<std::uint16_t>(game.port())})));
            ASSERT_TRUE(Sent(c, game, 0, 1));
            EXPECT_STREQ(c.gm->link.Awaiting(), "game sign-in");
        } else {
            EXPECT_STREQ(c.gm->link.Awaiting(), "room request");
        }
        c.Wait(ServerLink::kAnswerSeconds + 0.5);
        EXPECT_TRUE(LostWithAWayOn(c));
        ReconnectAndReachTheMainMenu(c, lobby);
        if (HasFatalFailure()) return;
    }
}

// What a lost connection had queued never runs: the lobby's coins stay, the
// match's table stays shut behind the pop-up; the notice the server sent
// before it closed is still shown, over the pop-up.
TEST_F(CutSession, ALostConnectionsQueuedMessagesAreDroppedButItsLastNotice) {
    FakeServer lobby;
    FakeServer game;
    Client c(lobby.port(), kSaved);
    ASSERT_TRUE(Sent(c, lobby, 0, 1));
    for (const FPacket& m : LobbyReplies()) ASSERT_TRUE(lobby.Send(0, m));
    ASSERT_TRUE(c.Until([&] { return OnMainMenu(c) && c.gm->link.PacketQueue.Empty(); }, kSettle));
    ASSERT_TRUE(c.Ok("tap popUpNoticePanel/btnClose"));  // the welcome
    const auto coins = c.gm->account.profile.Coin;

    // The lobby: coins, a notice, more coins, then gone, all before a frame.
    ASSERT_TRUE(lobby.Send(0, protocol::Encode(protocol::lobby::CoinGem{.coin = 9999, .gem = 1})));
    ASSERT_TRUE(lobby.Send(0, protocol::Encode(protocol::notice::Custom{.text = "closing"})));
    ASSERT_TRUE(lobby.Send(0, protocol::Encode(protocol::lobby::CoinGem{.coin = 8888, .gem = 1})));
    lobby.Close(0);
    ASSERT_TRUE(Raised(c));
    Frames(c, 5);
    EXPECT_EQ(c.gm->account.profile.Coin, coins);
    EXPECT_TRUE(c.Shown("popUpNoticePanel"));
    EXPECT_EQ(c.gm->popUpNoticePanel->NoticeText->text, "closing");
    EXPECT_TRUE(LostWithAWayOn(c));
    const auto& order = c.engine->canvas().children();
    auto at = [&](const ui::Node* n) {
        for (std::size_t i = 0; i < order.size(); ++i)
            if (order[i].get() == n) return i;
        return order.size();
    };
    EXPECT_GT(at(c.gm->popUpNoticePanel), at(c.gm->popUpConnectionLostPanel));

    // The match: seated, then a message that opens the table again, then gone.
    ReconnectAndReachTheMainMenu(c, lobby);
    c.gm->link.SendLobby(protocol::Encode(protocol::room::NormalRequest{}));
    const std::size_t conn = lobby.Connections() - 1;
    ASSERT_TRUE(Sent(c, lobby, conn, 2));
    ASSERT_TRUE(lobby.Send(conn, protocol::Encode(protocol::room::Normal{
                                     "127.0.0.1", static_cast<std::uint16_t>(game.port())})));
    ASSERT_TRUE(Sent(c, game, 0, 1));
    const FPacket login = protocol::Encode(
        protocol::game::Login{.result = D::SUCCESS, .code = "R1", .roomType = D::ROOM_NORMAL});
    ASSERT_TRUE(game.Send(0, login));
    auto* table = c.gm->navigator.Panel<GamePanel>();
    ASSERT_TRUE(c.Until([&] { return c.OnScreen(table); }, kSettle));
    ASSERT_TRUE(game.Send(0, login));
    ASSERT_TRUE(game.Send(0, protocol::Encode(protocol::game::Start{})));
    game.Close(0);
    ASSERT_TRUE(Raised(c));
    Frames(c, 60);
    EXPECT_TRUE(LostWithAWayOn(c));
    EXPECT_EQ(c.gm->navigator.curPanel, nullptr);
    EXPECT_FALSE(table->ActiveInTree());
}

}  // namespace
}  // namespace e2e
