// The game manager's voice operations on a client with the match screen,
// against an in-process voice server shared with a second player.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/GameManager.h"
#include "client/MatchHost.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "match/GamePanel.h"
#include "match/PlayerFrame.h"
#include "net/Define.h"
#include "protocol/Game.h"
#include "voice/InProcessVoiceService.h"
#include "voice/VoiceChatManager.h"

namespace D = FTServerCore::Define;
using FTServerCore::FPacket;
using Cap = VoiceChatManager::ChatCapability;

namespace {

// GAME_MYINFO (with the channel) or GAME_USERIN for a seated player.
template <typename M>
M Card(const std::string& nick, uint8_t seat, int32_t queue) {
    // M needs only the fields that the two messages share; channel and coins are added by the
    // caller. Nick, seat and queue also determine the voice names the tests expect: Ana at seat 4
    // with queue 12 is shown as Ana4 and logs in as Ana-12.
    M m;
    m.nick = nick;
    m.seat = seat;
    m.mask = 1, m.frame = 1, m.background = 2, m.tomb = 1;
    m.connected = true, m.dead = false;
    m.level = 7, m.exp = 30, m.levelExp = 100;
    m.rank = 2, m.bestRole = 5;
    m.winRatio = 55;
    m.nickQueue = queue;
    m.gift = 255;
    m.about = "hi";
    return m;
}

FPacket SeatMessage(bool mine, const std::string& nick, uint8_t seat, int32_t queue,
                    const std::string& channel = "room-7") {
    // The channel argument has no effect here, because only the local player's own message carries
    // one.
    if (!mine) return protocol::Encode(Card<protocol::game::UserIn>(nick, seat, queue));
    auto m = Card<protocol::game::MyInfo>(nick, seat, queue);
    m.channel = channel;
    m.coins = 500;
    return protocol::Encode(m);
}

FPacket RoomLogin(uint8_t voiceFlag) {
    return protocol::Encode(protocol::game::Login{.result = D::SUCCESS,
                                                  .code = "ABC123",
                                                  .roomType = D::ROOM_NORMAL,
                                                  .voice = voiceFlag != 0});
}

class VoiceGame : public ::testing::Test {
  protected:
    static constexpr const char* kKey = "game-voice-test-key";
    std::shared_ptr<voice::InProcessVoiceServer> server =
        std::make_shared<voice::InProcessVoiceServer>(kKey);
    // A plain pointer into the platform that the engine owns, kept so that tests can change the
    // microphone answer. It is valid only as long as the engine is.
    engine::FakePlatform* platform = nullptr;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<GameManager> gm;
    GamePanel* g = nullptr;
    // The other player at the table, on the same server.
    std::unique_ptr<voice::InProcessVoiceService> otherService;
    std::unique_ptr<VoiceChatManager> bob;

    static voice::VoiceSettings Settings() {
        voice::VoiceSettings s;
        s.tokenKey = kKey;
        return s;
    }

    VoiceGame() {
        engine::Backends b;
        auto p = std::make_unique<engine::FakePlatform>();
        // Taken before the move below, after which p is empty.
        platform = p.get();
        b.platform = std::move(p);
        engine = std::make_unique<engine::Engine>(engine::EngineConfig{}, std::move(b));
        ClientOptions o;
        o.serverPort = 1;
        o.voice = Settings();
        // Handing the client the same server that Bob uses is what lets the two meet in one
        // channel.
        o.voiceServer = server;
        gm = std::make_unique<GameManager>(*engine, o);
        // Reuses the panel if the slot already holds one; otherwise it is created and put into the
        // slot, so that the manager and the test work on the same object.
        g = dynamic_cast<GamePanel*>(gm->navigator.PanelSlot<GamePanel>());
        if (g == nullptr) {
            g = &gm->AddScreen<GamePanel>(match::HostOn(*gm), gm->tables);
            gm->navigator.PanelSlot<GamePanel>() = g;
        }
        // Needs the panel, so it comes after the lookup above.
        gm->ConnectVoice(*g);
        otherService = std::make_unique<voice::InProcessVoiceService>(server, *engine);
        // Bob is a bare wrapper without a game manager, so he sends no presence text and joins
        // only where a test tells him to.
        bob = std::make_unique<VoiceChatManager>(*engine, *otherService, Settings());
        Frames(1);
    }
    ~VoiceGame() override {
        // Both managers were built on the engine and must go before it.
        bob.reset();
        gm.reset();
        engine.reset();
    }

    void Frames(int n = 4) {
        for (int i = 0; i < n; ++i) engine->RunFrame(1.0 / 60.0);
    }
    void Wait(double seconds) {
        const double end = engine->clock().Time() + seconds - 1e-9;
        while (engine->clock().Time() < end) engine->RunFrame(1.0 / 60.0);
    }
    void Feed(const FPacket& msg) {
        // Works on a fresh packet, so the message itself stays unread. The leading byte is
        // consumed first, since the handler is called directly and starts behind it.
        FPacket p(msg.PayloadBytes());
        p.ReadByte();
        g->GamePacketHandler(p);
    }
    // Bob at seat 1 (in voice), the local player Ana at seat 4.
    void SeatBoth(uint8_t voiceFlag = 1) {
        // The order matters. The room login sets voice or text mode before the own card arrives,
        // because that card is what starts Ana's voice login and join. Bob is already in the
        // channel by then, so he comes first in the member list.
        Feed(RoomLogin(voiceFlag));
        Feed(SeatMessage(false, "Bob", 1, 9));
        // These names must agree with the card fed above, seat 1 and queue 9, or his speech and
        // text would not find their seat.
        bob->Login("Bob1", "Bob-9");
        Frames();
        bob->JoinChannel("room-7", voice::ChannelType::NonPositional,
                         voiceFlag ? Cap::TextAndAudio : Cap::TextOnly, true);
        Feed(SeatMessage(true, "Ana", 4, 12));
        Frames();
    }
    voice::ChannelSessionPtr Channel(const std::string& name) {
        for (auto& c : gm->matchVoice->voiceChatManager->ActiveChannels())
            if (c->Channel().name == name) return c;
        return nullptr;
    }
    std::string Chat() const { return g->chatLog->text; }
    float SpeakerAlpha(int seat) { return g->players[size_t(seat)]->speaker->color.a; }
};

}  // namespace

TEST_F(VoiceGame, MyInfoSignsInJoinsTheMatchChannelAndAnnouncesPresence) {
    // Starts before SeatBoth so that the connection lines and the whole login are captured.
    engine::LogCapture log;
    platform->micGranted = true;
    SeatBoth();
    EXPECT_TRUE(gm->matchVoice->IsVoiceChat);
    EXPECT_EQ(gm->matchVoice->VoiceChannelID, "room-7");
    EXPECT_TRUE(server->IsOnline("Ana-12"));
    EXPECT_EQ(gm->matchVoice->voiceChatManager->accountId().displayName, "Ana4");
    EXPECT_EQ(server->Members("room-7"), (std::vector<std::string>{"Bob1", "Ana4"}));
    auto match = Channel("room-7");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->AudioState(), voice::ConnectionState::Connected);
    EXPECT_TRUE(match->IsTransmitting());
    // Presence goes out once the own participant appears; nobody shows it.
    auto texts = server->Texts("room-7");
    // Exactly one text: Ana's presence. Indexing the list below depends on it.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].message, "<Ana4:Seeking>");
    EXPECT_EQ(texts[0].applicationStanzaNamespace, "MatchStatus:Seeking");
    EXPECT_EQ(texts[0].applicationStanzaBody, "blank");
    EXPECT_EQ(Chat().find("Seeking"), std::string::npos);
    EXPECT_TRUE(log.Contains("Bob-9 is connected"));
    EXPECT_TRUE(log.Contains("Ana-12 is connected"));
    // Both seats hold their participants.
    EXPECT_NE(g->players[1]->participant, nullptr);
    EXPECT_NE(g->players[4]->participant, nullptr);
    // Nobody sits at seat 2, so binding must not fill it with one of the two participants.
    EXPECT_EQ(g->players[2]->participant, nullptr);
    for (auto& line : log.Lines()) EXPECT_EQ(line.find(kKey), std::string::npos) << line;
}

TEST_F(VoiceGame, MissingMicrophonePermissionIsAskedForWithoutWaiting) {
    platform->micGranted = false;  // the fake answers "no"
    SeatBoth();
    // The login goes through within the few frames of SeatBoth even though the permission was
    // refused.
    EXPECT_TRUE(server->IsOnline("Ana-12"));
}

TEST_F(VoiceGame, TextRoomJoinsTheMatchChannelWithoutAudio) {
    // A flag of 0 makes the room text only, and Bob joins with the matching capability.
    SeatBoth(0);
    EXPECT_FALSE(gm->matchVoice->IsVoiceChat);
    auto match = Channel("room-7");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->AudioState(), voice::ConnectionState::Disconnected);
    EXPECT_EQ(match->TextState(), voice::ConnectionState::Connected);
    EXPECT_TRUE(g->voice.sendText("merhaba"));
    Frames();
    // Ana's own line reaches her chat by way of the server, which is why frames have to run after
    // sending.
    EXPECT_NE(Chat().find("merhaba"), std::string::npos);
}

TEST_F(VoiceGame, SpeechLightsTheSpeakersSeat) {
    SeatBoth();
    server->Speak("Bob-9", true);
    // The alpha is compared with exactly 1 and 0, so the speaker image gets 0.3 seconds of frames
    // to reach its final value.
    Wait(0.3);
    EXPECT_FLOAT_EQ(SpeakerAlpha(1), 1.0f);
    EXPECT_FLOAT_EQ(SpeakerAlpha(4), 0.0f);
    server->Speak("Bob-9", false);
    Wait(0.3);
    EXPECT_FLOAT_EQ(SpeakerAlpha(1), 0.0f);
}

TEST_F(VoiceGame, SeatBindingUsesTheLastDigitAndTheShownName) {
    Feed(RoomLogin(1));
    Feed(SeatMessage(false, "Ana", 9, 1));
    Feed(SeatMessage(false, "Ana1", 2, 2));
    Feed(SeatMessage(false, "Bob", 3, 3));
    // The last character gives the seat and the rest must equal the name there. "Ana12" means seat
    // 2 with name Ana1 and is found; "Ana2" fails because seat 2 holds Ana1, not Ana. A name
    // without a final digit, an empty one or a lone digit gives -1.
    struct Case {
        const char* display;
        int seat;
    } cases[] = {
        {"Ana9", 9}, {"Ana12", 2}, {"Ana2", -1}, {"Ana3", -1},  {"Bob3", 3},
        {"Bob", -1}, {"", -1},     {"9", -1},    {"Ana1x", -1},
    };
    for (auto& c : cases) EXPECT_EQ(gm->matchVoice->VoiceSeat(c.display), c.seat) << c.display;
}

TEST_F(VoiceGame, ReceivedTextBecomesAChatLineOnceAndUnchanged) {
    SeatBoth();
    // Computed with the panel's own conversion for seat 1, so the expectation follows if the
    // palette changes.
    const std::string colour =
        match::ChatLog::ReadableOnPanel(D::ColorHexFromColor(*D::SeatColor(1)));
    bob->SendTextMessage("a {0} b");
    Frames();
    EXPECT_NE(Chat().find("<color=" + colour + ">Bob </color>: "), std::string::npos) << Chat();
    EXPECT_NE(Chat().find("a {0} b"), std::string::npos);
    // The last sender and text are remembered; the next message is compared with this pair.
    EXPECT_EQ(gm->matchVoice->lastMsgU, "Bob-9");
    EXPECT_EQ(gm->matchVoice->lastMsg, "a {0} b");

    // The same text from the same sender twice in a row shows once ...
    const size_t before = Chat().size();
    // Length is compared instead of content, since the first copy is already in the chat and a
    // search would find it either way.
    bob->SendTextMessage("a {0} b");
    Frames();
    EXPECT_EQ(Chat().size(), before);
    // ... from another sender it shows, and a sender with no seat is white.
    auto carolService = std::make_unique<voice::InProcessVoiceService>(server, *engine);
    VoiceChatManager carol(*engine, *carolService, Settings());
    // The 7 points to a seat where nobody sits, so no seat colour applies. The text repeats Bob's,
    // but the sender differs, so it is not dropped.
    carol.Login("Carol7", "Carol-1");
    Frames();
    carol.JoinChannel("room-7", voice::ChannelType::NonPositional, Cap::TextAndAudio, true);
    Frames();
    carol.SendTextMessage("a {0} b");
    Frames();
    EXPECT_NE(Chat().find("<color=#FFFFFFFF>Carol </color>: "), std::string::npos) << Chat();
}

TEST_F(VoiceGame, TextWhileTheChannelIsStillConnectingIsNotSent) {
    // Set before anyone joins. SeatBoth runs only eight frames, about 0.13 seconds, so the text
    // side is still connecting when Ana tries to send.
    server->textConnectDelay = 2;
    SeatBoth();
    EXPECT_FALSE(g->voice.sendText("too early"));
    EXPECT_NE(Chat().find(gm->GetText("IDS_NOTCONNECTEDYET")), std::string::npos);
    Frames();
    for (auto& t : server->Texts("room-7")) EXPECT_NE(t.message, "too early");
}

TEST_F(VoiceGame, NightChannelOnlyForRolesOneToThree) {
    for (uint8_t role = 1; role <= 9; ++role) {
        SCOPED_TRACE(int(role));
        SeatBoth();
        Feed(protocol::Encode(
            protocol::game::Round{.tour = D::TOUR_ROLE_ASSIGNED, .countdown = 5, .role = role}));
        Frames();
        // Roles 1, 2 and 3 expect the second channel, whose name is the match channel's with "_2"
        // added; 4 to 9 must not get one.
        const bool night = role <= 3;
        EXPECT_EQ(Channel("room-7_2") != nullptr, night);
        // Bob never joins the night channel in this test, so Ana is its only possible member.
        EXPECT_EQ(server->Members("room-7_2").size(), night ? 1u : 0u);
        // The flag marks a night join that is still waiting for the login. Here the login was
        // complete before the role arrived, so nothing is left waiting.
        EXPECT_FALSE(gm->matchVoice->Join_2);
        // The next match starts from a clean voice session.
        gm->matchVoice->voiceChatManager->LogoutAndRestart();
        // Bob has to start over as well, because SeatBoth logs him in again on the next pass.
        bob->RestartClient();
        Frames();
    }
}

TEST_F(VoiceGame, RoleBeforeTheLoginCompletesJoinsTheNightChannelRightAfter) {
    server->loginDelay = 1;
    Feed(RoomLogin(1));
    Feed(SeatMessage(true, "Ana", 4, 12));
    // No frame has run since the own card, so the login is certainly pending when the role
    // arrives. The join cannot happen yet and is only noted in Join_2.
    Feed(protocol::Encode(protocol::game::Round{
        .tour = D::TOUR_ROLE_ASSIGNED, .countdown = 5, .role = D::ROLE_HAND}));
    EXPECT_TRUE(gm->matchVoice->Join_2);
    EXPECT_EQ(Channel("room-7_2"), nullptr);
    // Passes the login delay of 1 second and leaves 0.2 seconds for both channel joins.
    Wait(1.2);
    EXPECT_FALSE(gm->matchVoice->Join_2);
    EXPECT_EQ(server->Members("room-7"), std::vector<std::string>{"Ana4"});
    EXPECT_EQ(server->Members("room-7_2"), std::vector<std::string>{"Ana4"});
}

TEST_F(VoiceGame, AliveGhostTalksOnlyToTheNightAtNightAndIsSilencedByDay) {
    SeatBoth();
    // Bob listens in the night channel too, without moving his transmission, so he can witness in
    // which of the two channels Ana is heard.
    bob->JoinChannel("room-7_2", voice::ChannelType::NonPositional, Cap::TextAndAudio, false);
    // The role is written to the model directly, so no role message starts the night join; it is
    // called by hand on the next line.
    g->model.selfRole = D::ROLE_GHOST;
    gm->matchVoice->JoinNightChannel();
    Frames();
    g->MuteButton();  // the player turns the microphone on
    ASSERT_FALSE(g->isMuted);

    g->model.tour = D::TOUR_DARK;
    // Despite the argument, a living ghost in the dark is not muted: its transmission is moved to
    // the night channel instead.
    g->MuteForce(true);
    EXPECT_FALSE(gm->matchVoice->voiceChatManager->InputDevicesMuted());
    EXPECT_EQ(gm->matchVoice->voiceChatManager->TransmittingSession()->Channel().name, "room-7_2");
    std::vector<std::string> heard;
    bob->OnSpeechDetectedEvent.Subscribe(
        [&](const std::string& u, const voice::ChannelId& c, bool v) {
            if (u == "Ana-12") heard.push_back(c.name + (v ? " on" : " off"));
        });
    server->Speak("Ana-12", true);
    Frames();
    // The exact match also proves that nothing was heard in room-7.
    EXPECT_EQ(heard, std::vector<std::string>{"room-7_2 on"});

    heard.clear();
    g->model.tour = D::TOUR_BRIGHT;
    // The same call as before; only the tour has changed. By day it mutes the devices and moves
    // transmission back to the match channel.
    g->MuteForce(true);
    EXPECT_TRUE(gm->matchVoice->voiceChatManager->InputDevicesMuted());
    EXPECT_EQ(gm->matchVoice->voiceChatManager->TransmittingSession()->Channel().name, "room-7");
    Frames();
    // Ana is still marked as speaking on the server, but being muted she only ends in the night
    // channel and does not start in room-7.
    EXPECT_EQ(heard, std::vector<std::string>{"room-7_2 off"});
}

TEST_F(VoiceGame, HealerIsMutedAtNightWhateverItsButtonSays) {
    SeatBoth();
    g->model.selfRole = D::ROLE_HEALER;
    // The button is switched on first, so the mute found below can only come from MuteForce.
    g->MuteButton();
    ASSERT_FALSE(g->isMuted);
    g->model.tour = D::TOUR_DARK;
    g->MuteForce(true);
    EXPECT_TRUE(gm->matchVoice->voiceChatManager->InputDevicesMuted());
    // A healer has no night channel to be moved to, so transmission stays where it was.
    EXPECT_EQ(gm->matchVoice->voiceChatManager->TransmittingSession()->Channel().name, "room-7");
}

TEST_F(VoiceGame, LogoutAndRestartLeavesTheTableAndStopsListening) {
    SeatBoth();
    std::vector<std::string> left;
    bob->OnParticipantRemovedEvent.Subscribe(
        [&](const std::string& u, const voice::ChannelId&, const voice::ParticipantPtr&) {
            left.push_back(u);
        });
    ASSERT_TRUE(gm->matchVoice->voiceChatManager->HasLogin());
    gm->matchVoice->voiceChatManager->LogoutAndRestart();
    // The wrapper reports the logout at once, before a frame has run; Bob sees Ana leave only
    // after the frames below.
    EXPECT_FALSE(gm->matchVoice->voiceChatManager->HasLogin());
    EXPECT_EQ(gm->matchVoice->voiceChatManager->State(), voice::LoginState::LoggedOut);
    Frames();
    EXPECT_EQ(left, std::vector<std::string>{"Ana-12"});
    EXPECT_FALSE(server->IsOnline("Ana-12"));
    // The restart also removes the game's subscriptions. They have to be connected again before
    // the next match can receive voice events.
    EXPECT_EQ(gm->matchVoice->voiceChatManager->OnUserLoggedInEvent.Count(), 0u);
    EXPECT_EQ(gm->matchVoice->voiceChatManager->OnTextMessageLogReceivedEvent.Count(), 0u);
    EXPECT_EQ(gm->matchVoice->voiceChatManager->OnParticipantAddedEvent.Count(), 0u);
    // A message from the table no longer reaches the chat.
    const std::string chat = Chat();
    bob->SendTextMessage("anyone?");
    Frames();
    EXPECT_EQ(Chat(), chat);
}
