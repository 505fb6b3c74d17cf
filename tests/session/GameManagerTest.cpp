/*
 * Drives a whole client, with fake ads, audio and platform services, and checks what the game
 * manager does at start-up, on messages, on lost connections and at shutdown. Tests step the
 * client with Frame, Frames and Wait. Messages reach the manager through the link's PacketQueue,
 * either put there by Receive or sent by a FakeServer over a socket. Socket traffic takes its own
 * time, so tests with a server wait for connections, frames or queued replies before they go on.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "client/MatchHost.h"
#include "engine/Log.h"
#include "match/MatchHost.h"
#include "net/Define.h"
#include "protocol/Lobby.h"
#include "protocol/Login.h"
#include "session/FakeServer.h"
#include "session/LoadingScreenPanel.h"
#include "session/MainPanel.h"
#include "session/PopUpConPanel.h"
#include "session/PopUpConnectionLostPanel.h"
#include "session/RegisterPanel.h"
#include "session/TestClient.h"
#include "ui/PopUpNoticePanel.h"

using namespace qvtest;
namespace Define = FTServerCore::Define;

namespace {

FTServerCore::FPacket Custom(const std::string& text) {
    auto p = Msg({Define::FT_NOTICE, Define::NOTICE_CUSTOM});
    p.AddStr8(text);
    return p;
}

std::string NoticeText(TestClient& c) {
    return c.gm->popUpNoticePanel->NoticeText->text;
}

const std::vector<std::uint8_t> kAlive = {0xAA, 0x55, 0x01, 0x00, 0xFE, 0x55, 0xAA};

// Counts how often the kAlive bytes occur in a raw stream. The search restarts one byte after the
// start of each match, so no copy is counted twice; an empty stream gives 0.
size_t CountAlive(const std::vector<std::uint8_t>& raw) {
    size_t n = 0;
    for (auto it = raw.begin();
         (it = std::search(it, raw.end(), kAlive.begin(), kAlive.end())) != raw.end(); ++it)
        ++n;
    return n;
}

}  // namespace

TEST(GameManager, ConstructionSetsInstanceAndBuildsInactiveScreensAndPopUps) {
    TestClient c;
    EXPECT_EQ(GameManager::gm, c.gm.get());
    for (const char* path : {"registerPanel", "mainPanel", "popUpNoticePanel", "popUpConPanel",
                             "popUpConnectionLostPanel", "LoadingScreen"}) {
        ui::Node* n = c.Find(path);
        ASSERT_NE(n, nullptr) << path;
        EXPECT_FALSE(n->active()) << path;
    }
    // Pop-ups are drawn after (above) the screens.
    const auto& kids = c.engine->canvas().children();
    // Gives a node's place among the canvas's direct children, where a lower index is drawn
    // earlier and lies underneath. A node that is not a direct child gets the number of children.
    auto index = [&](ui::Node* n) {
        return std::find_if(kids.begin(), kids.end(), [&](auto& k) { return k.get() == n; }) -
               kids.begin();
    };
    EXPECT_LT(index(c.gm->mainPanel), index(c.gm->popUpConPanel));
    EXPECT_LT(index(c.gm->registerPanel), index(c.gm->popUpNoticePanel));
    // Only the manager goes here; the engine and its canvas live on. The manager itself therefore
    // has to clear the static pointer and take its screens off the canvas.
    c.gm.reset();
    EXPECT_EQ(GameManager::gm, nullptr);
    EXPECT_EQ(c.engine->canvas().Find("mainPanel"), nullptr);
}

// With no saved account there is nobody to sign in, so the first frame opens registration, not the
// connecting pop-up. ServerLobby is created all the same, so a non-null pointer does not mean a
// connection.
TEST(GameManager, HeadlessClientWithEmptyPrefsShowsRegisterPanel) {
    TestClient c;
    c.Frame();
    EXPECT_TRUE(c.ads->initialized);
    EXPECT_TRUE(c.platform->screenKeptOn);
    ASSERT_NE(c.gm->link.ServerLobby, nullptr);
    EXPECT_FALSE(c.gm->link.ServerLobby->IsConnected());
    EXPECT_EQ(c.gm->navigator.curPanel, static_cast<ui::Panel*>(c.gm->registerPanel));
    EXPECT_TRUE(c.ActiveInTree("registerPanel"));
    EXPECT_FALSE(c.ActiveInTree("popUpConPanel"));
}

TEST(GameManager, SavedAccountShowsConnectingPopUpAndSignsIn) {
    FakeServer server;
    TestClient c(server.port(), {{"UserID", "id-1"}, {"UserHash", "h-1"}});
    c.Frame();
    EXPECT_TRUE(c.ActiveInTree("popUpConPanel"));
    EXPECT_EQ(c.gm->navigator.curPanel, nullptr);
    ASSERT_TRUE(server.WaitFrames(0, 1));
    // Reading moves through the packet, so the calls must follow the wire order: category,
    // sub-code, then id and hash.
    FTServerCore::FPacket p(server.Frames(0)[0]);
    EXPECT_EQ(p.ReadByte(), Define::FT_LOGIN);
    EXPECT_EQ(p.ReadByte(), Define::LOGIN_SIGNIN);
    EXPECT_EQ(p.ReadStr16(), "id-1");
    EXPECT_EQ(p.ReadStr16(), "h-1");
}

// The two prefs act on separate sources: isSoundOpen mutes gameAudio, isMusicOpen mutes
// audioSource. The click follows the game sound, so it plays at volume 0 in the first client and
// at 0.7 in the second, where only the music is off.
TEST(GameManager, SoundPrefsMuteSourcesAndEveryButtonClicks) {
    {
        TestClient c(1, {{"isSoundOpen", "close"}});
        EXPECT_TRUE(c.gm->sounds.gameAudio.Mute());
        EXPECT_FALSE(c.gm->sounds.audioSource.Mute());
        c.Frame();
        c.audio->TakePlayed();
        ASSERT_TRUE(c.gm->registerPanel->btnAppleLogin->Click());
        // The click still goes out, silent, when the game sound is off.
        ASSERT_FALSE(c.audio->Voices().empty());
        EXPECT_EQ(c.audio->Voices().back().clip, "btnClick");
        EXPECT_EQ(c.audio->Voices().back().volume, 0.0f);
    }
    TestClient c(1, {{"isMusicOpen", "close"}});
    EXPECT_FALSE(c.gm->sounds.gameAudio.Mute());
    EXPECT_TRUE(c.gm->sounds.audioSource.Mute());
    // Buttons of inactive screens got the sound as well.
    c.gm->popUpConnectionLostPanel->Visit([](ui::Node& n) {
        if (auto* b = dynamic_cast<ui::Button*>(&n)) {
            EXPECT_GE(b->ListenerCount(), 2u) << n.Path();
        }
    });
    c.gm->popUpNoticePanel->Notice("x");
    c.gm->popUpNoticePanel->btnClose->Click();
    ASSERT_FALSE(c.audio->Voices().empty());
    EXPECT_EQ(c.audio->Voices().back().clip, "btnClick");
    EXPECT_FLOAT_EQ(c.audio->Voices().back().volume, 0.7f);
}

// All three messages are queued before a frame runs. If one frame handled two of them, the first
// pass of the loop would already find "second" on show.
TEST(GameManager, MessagesAreHandledOnePerFrameInOrder) {
    TestClient c;
    c.Frame();
    c.Receive(Custom("first"));
    c.Receive(Custom("second"));
    c.Receive(Custom("third"));
    for (const char* want : {"first", "second", "third"}) {
        c.Frame();
        EXPECT_EQ(NoticeText(c), want);
    }
    EXPECT_TRUE(c.gm->link.PacketQueue.Empty());
}

TEST(GameManager, UnknownCategoryIsTakenOffAndIgnored) {
    TestClient c;
    c.Frame();
    int calls = 0;
    c.gm->link.SetHandler(42, [&](FTServerCore::FPacket&) { ++calls; });
    // Category 9 has no handler, 42 has one. The first frame spends its turn on the 9, so the
    // queue goes from 2 to 1 and calls stays 0; the second frame reaches the 42.
    c.Receive({9, 1, 2, 3});
    c.Receive({42, 7});
    c.Frame();
    EXPECT_EQ(c.gm->link.PacketQueue.Size(), 1u);
    EXPECT_FALSE(c.ActiveInTree("popUpNoticePanel"));
    EXPECT_EQ(calls, 0);
    c.Frame();
    EXPECT_EQ(calls, 1);
    // A removed handler makes its category unknown again.
    c.gm->link.SetHandler(42, nullptr);
    c.Receive({42, 7});
    c.Frame();
    EXPECT_EQ(calls, 1);
}

TEST(GameManager, FailingMessageIsDroppedWithOneLogLineAndTheNextIsHandled) {
    TestClient c;
    c.Frame();
    // The manager has to catch what a handler throws; the exception's own text ends up quoted in
    // the log line.
    c.gm->link.SetHandler(42,
                          [](FTServerCore::FPacket&) { throw std::out_of_range("seat 12 of 10"); });
    // The length byte promises 5 characters but one follows, so reading fails before a notice can
    // be shown.
    c.Receive({Define::FT_NOTICE, Define::NOTICE_CUSTOM, 5, 'a'});  // text cut short
    c.Receive({42, 3});
    c.Receive(std::vector<std::uint8_t>{Define::FT_NOTICE});  // no sub-code at all
    c.Receive(Custom("after"));
    engine::LogCapture log;
    // Three frames use up the three bad messages, one log line each. The valid notice, queued
    // fourth, is still waiting, so the pop-up stays inactive until one more frame.
    c.Frames(3);
    ASSERT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(log.Lines()[0], "dropped notice message 6: failed on 'text'");
    EXPECT_EQ(log.Lines()[1], "dropped category 42 message 3: failed on 'seat 12 of 10'");
    EXPECT_EQ(log.Lines()[2], "dropped notice message (none): failed on 'sub-code'");
    EXPECT_FALSE(c.ActiveInTree("popUpNoticePanel"));
    c.Frame();
    EXPECT_EQ(NoticeText(c), "after");
}

// The waits add up to 11.0, 19.5 and 20.5 seconds. One keep-alive has gone out at the first two
// points and two at the last, which with the sign-in makes 2, 2 and 3 sent frames.
TEST(GameManager, ElevenSecondsAfterSignInExactlyOneKeepAliveOnTheLobby) {
    FakeServer server;
    TestClient c(server.port(), {{"UserID", "id-1"}, {"UserHash", "h-1"}});
    c.Frame();
    ASSERT_TRUE(c.gm->link.ServerLobby->IsConnected());
    // Answered, the sign-in leaves a connection that stays.
    ASSERT_TRUE(server.WaitFrames(0, 1));
    ASSERT_TRUE(server.Send(0, protocol::Encode(protocol::login::SignIn{
                                   .result = Define::SUCCESS, .version = Define::VERSION})));
    ASSERT_TRUE(server.Send(0, protocol::Encode(protocol::lobby::Done{})));
    ASSERT_TRUE(c.WaitQueued(2));  // both answered before the clock moves on
    c.Wait(11.0);
    ASSERT_TRUE(server.WaitFrames(0, 2));
    EXPECT_EQ(c.gm->link.ServerLobby->SentFrames(), 2u);  // Sign in, then one keep-alive
    EXPECT_EQ(server.Frames(0)[1], std::vector<std::uint8_t>{Define::FT_ALIVETIMER});
    EXPECT_EQ(CountAlive(server.Raw(0)), 1u);
    // The next one is due ten seconds later.
    c.Wait(8.5);
    EXPECT_EQ(c.gm->link.ServerLobby->SentFrames(), 2u);
    c.Wait(1.0);
    EXPECT_EQ(c.gm->link.ServerLobby->SentFrames(), 3u);
}

// Eleven seconds are enough for a keep-alive on a live connection, but here no frame is sent. A
// connection that never came up does not count as lost either, so the disconnected flag stays
// down.
TEST(GameManager, NoKeepAliveOnAConnectionThatIsDown) {
    TestClient c;  // nobody listens: the lobby never comes up
    c.Frame();
    c.Wait(11.0);
    EXPECT_EQ(c.gm->link.ServerLobby->SentFrames(), 0u);
    EXPECT_FALSE(c.gm->link.disconnected.load());
}

TEST(GameManager, LostConnectionShowsPopUpAndLeavesNoScreen) {
    FakeServer server;
    TestClient c(server.port(), {{"UserID", "id-1"}, {"UserHash", "h-1"}});
    c.Frame();
    // This answer goes straight into the client's queue without passing through the server. The
    // real socket stays open beside it, to be closed below.
    c.Receive({Define::FT_LOGIN, Define::LOGIN_SIGNIN, Define::SUCCESS, 16, 0, 0, 0});
    c.Wait(0.5);
    ASSERT_EQ(c.gm->navigator.curPanel, static_cast<ui::Panel*>(c.gm->mainPanel));
    bool matchReset = false;
    c.gm->hooks.onMatchConnectionLost = [&] { matchReset = true; };
    // The sockets keep no diagnostic worth showing: the line is emptied.
    c.Find<ui::Text>("popUpConnectionLostPanel/Error")->text = "stale";

    // The server must have accepted connection 0 before it can close it, and the client may
    // believe itself connected a little earlier.
    ASSERT_TRUE(server.WaitConnections(1));
    server.Close(0);
    ASSERT_TRUE(c.WaitDisconnected());
    // The flag is already raised; this frame lowers it and shows the pop-up. The main panel takes
    // longer to leave, so curPanel is checked only after another half second.
    c.Frame();
    EXPECT_FALSE(c.gm->link.disconnected.load());
    EXPECT_TRUE(c.ActiveInTree("popUpConnectionLostPanel"));
    EXPECT_EQ(c.Find<ui::Text>("popUpConnectionLostPanel/Error")->text, "");
    EXPECT_FALSE(matchReset);  // only a match or the role wheel resets the match screen
    c.Wait(0.5);
    EXPECT_EQ(c.gm->navigator.curPanel, nullptr);
    EXPECT_FALSE(c.gm->mainPanel->active());

    // Reconnect signs in again on a new connection.
    ASSERT_TRUE(c.Find<ui::Button>("popUpConnectionLostPanel/btnReConnect")->Click());
    EXPECT_FALSE(c.ActiveInTree("popUpConnectionLostPanel"));
    // Reconnecting makes the server's second connection, index 1. In its first frame, byte 0 is
    // the category and byte 1 the sub-code.
    ASSERT_TRUE(server.WaitFrames(1, 1));
    EXPECT_EQ(server.Frames(1)[0][1], Define::LOGIN_SIGNIN);
}

TEST(GameManager, ADroppedConnectionIsLoggedOnceWithWhereAndWhy) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;  // sent before the close; empty: none
        const char* why;
    };
    for (const Case& k : {Case{"closed", {}, "lost: closed by the server"},
                          Case{"framing", {0x00, 0x01}, "lost: framing error"}}) {
        SCOPED_TRACE(k.name);
        FakeServer server;
        TestClient c(server.port(), {{"UserID", "id-1"}, {"UserHash", "h-1"}});
        c.Frame();
        ASSERT_TRUE(server.WaitConnections(1));
        engine::LogCapture log;
        // With no bytes the server closes the connection. Otherwise it sends bytes that break the
        // framing and does not close, so it is the client that gives up the connection.
        if (k.bytes.empty())
            server.Close(0);
        else
            ASSERT_TRUE(server.SendRaw(0, k.bytes));
        ASSERT_TRUE(c.WaitDisconnected());
        // Extra frames give a repeated log line the chance to appear before the lines are counted.
        c.Frames(3);
        const std::string where =
            "lobby connection to 127.0.0.1:" + std::to_string(server.port()) + " " + k.why;
        EXPECT_EQ(std::count_if(log.Lines().begin(), log.Lines().end(),
                                [&](const std::string& l) { return l.find(where) == 0; }),
                  1)
            << (log.Lines().empty() ? "" : log.Lines().back());
    }
}

TEST(GameManager, LostConnectionDuringMatchResetsMatchScreen) {
    TestClient c;
    c.Frame();
    // A bare panel in the GamePanel slot is enough to count as a match on show; no real match
    // screen has to be built.
    auto& game = c.gm->AddScreen<ui::Panel>("gamePanel", *c.engine);
    c.gm->navigator.PanelSlot<GamePanel>() = &game;
    c.gm->navigator.OpenPanel(&game, false);
    c.Wait(0.5);
    int resets = 0;
    c.gm->hooks.onMatchConnectionLost = [&] { ++resets; };
    c.gm->link.disconnected = true;
    c.Frame();
    EXPECT_EQ(resets, 1);
    c.Frame();
    EXPECT_EQ(resets, 1);  // raised once, shown once
}

TEST(GameManager, ReConnectWithoutSavedAccountOpensRegistrationAndExitQuits) {
    TestClient c;
    c.Frame();
    // Leaves no current screen, so that registerPanel being current further down can only come
    // from ReConnect.
    c.gm->navigator.OpenPanel(nullptr, false);
    c.Wait(0.5);
    c.gm->link.disconnected = true;
    c.Frame();
    c.gm->ReConnect();
    c.Wait(0.5);
    EXPECT_EQ(c.gm->navigator.curPanel, static_cast<ui::Panel*>(c.gm->registerPanel));
    EXPECT_FALSE(c.platform->quitRequested);
    c.gm->link.disconnected = true;
    c.Frame();
    ASSERT_TRUE(c.gm->popUpConnectionLostPanel->btnExitGame->Click());
    EXPECT_TRUE(c.platform->quitRequested);
}

TEST(GameManager, AdsFailureNoticeClosesStuckWheelOnClose) {
    TestClient c;
    // The load stays open until FinishLoads(false), so the start-up frame passes without a result
    // and the failure falls in a frame of its own.
    c.ads->holdLoads = true;  // the first advertisement is still loading
    c.Frame();
    int closed = 0;
    c.gm->hooks.closeStuckWheelAds = [&] { ++closed; };
    c.ads->FinishLoads(false);
    c.Frame();
    EXPECT_TRUE(c.ActiveInTree("popUpNoticePanel"));
    EXPECT_EQ(NoticeText(c), c.gm->GetText("IDS_ADSFAILEDTOLOAD"));
    c.Frame();  // read once: no second notice
    // The hook belongs to closing the notice, not to showing it, so it has not run after two
    // frames with the notice up.
    EXPECT_EQ(closed, 0);
    c.gm->popUpNoticePanel->Close();
    EXPECT_EQ(closed, 1);
}

TEST(GameManager, QuitClosesBothConnections) {
    FakeServer lobby, game;
    TestClient c(lobby.port(), {{"UserID", "id-1"}, {"UserHash", "h-1"}});
    c.Frame();
    // Start-up here makes only the lobby connection, so the test adds the game connection itself,
    // wired to the link's own queue and loss flag.
    c.gm->link.ServerGame = std::make_unique<FTServerCore::FSocket>(
        "127.0.0.1", game.port(), c.gm->link.PacketQueue, c.gm->link.disconnected);
    ASSERT_TRUE(c.gm->link.ServerGame->Connect());
    // Both servers must have accepted before the manager goes, or there might be no connection 0
    // whose closing could be awaited.
    ASSERT_TRUE(lobby.WaitConnections(1));
    ASSERT_TRUE(game.WaitConnections(1));
    c.gm.reset();
    EXPECT_TRUE(lobby.WaitClosed(0));
    EXPECT_TRUE(game.WaitClosed(0));
}

// Two clients in one process, as the end-to-end tests run them: the match
// screen's one-shot sounds play on the client whose host it was given, not
// on whichever client was built last.
TEST(GameManager, MatchHostSoundsPlayOnTheirOwnClient) {
    TestClient first;
    TestClient second;
    auto host = match::HostOn(*first.gm);
    // Drops whatever start-up may have played, so the lists below can hold only the one-shot.
    first.audio->TakePlayed();
    second.audio->TakePlayed();
    host->PlayOneShot("voteCast");
    EXPECT_EQ(first.audio->TakePlayed(), std::vector<std::string>{"voteCast"});
    EXPECT_TRUE(second.audio->TakePlayed().empty());
}

TEST(GameManager, EveryScreenAndPopUpShowsAndEveryButtonTapsOnAFreshClient) {
    TestClient c;
    c.Frame();
    // The panels are collected before the first tap, because a tap may add or remove canvas
    // children and upset a loop over them.
    std::vector<ui::Panel*> panels;
    for (const auto& child : c.engine->canvas().children())
        if (auto* p = dynamic_cast<ui::Panel*>(child.get())) panels.push_back(p);
    ASSERT_GE(panels.size(), 6u);
    for (ui::Panel* p : panels) {
        p->SetActive(true);
        // By path: a tap may build a screen's tiles again (a shop tab), and
        // a button gone since is skipped.
        std::vector<std::string> buttons;
        p->Visit([&](ui::Node& n) {
            if (dynamic_cast<ui::Button*>(&n) != nullptr) buttons.push_back(n.Path());
        });
        for (const std::string& path : buttons) {
            // An earlier tap may have closed this panel, so it is shown again before each button.
            p->SetActive(true);
            auto* b = dynamic_cast<ui::Button*>(c.engine->canvas().Find(path));
            if (b == nullptr) continue;
            EXPECT_NO_THROW(b->Click()) << path;
            c.Frames(2);
        }
        c.Wait(0.6);
    }
    // Whatever notice the taps left is a real text, not a key without a text.
    const std::string& last = c.Find<ui::Text>("popUpNoticePanel/NoticeText")->text;
    EXPECT_FALSE(last.empty());
    // rfind from position 0 looks only at the start: it gives 0 for a text that begins with IDS_
    // and npos for others.
    EXPECT_NE(last.rfind("IDS_", 0), 0u) << last;
}
