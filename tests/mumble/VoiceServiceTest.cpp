// The voice-and-text back end on a real voice server, through the wrapper the
// game uses. Frames run on the engine's virtual clock, paced to real time so
// the connections' deadlines mean what they say; every wait is bounded.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <thread>

#include "devserver/VoiceHost.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "mumble/ChannelToken.h"
#include "mumble/Connection.h"
#include "mumble/MumbleVoiceService.h"
#include "tests/devserver/TestVoiceHost.h"
#include "tests/voice/VoiceFixture.h"
#include "voice/MatchVoice.h"
#include "voice/PlaybackRing.h"
#include "voice/SignalMicrophone.h"
#include "voice/VoiceChatManager.h"

using namespace std::chrono_literals;
using Cap = VoiceChatManager::ChatCapability;

namespace {

constexpr const char* kMatch = "room-7";
constexpr const char* kNight = "room-7_2";

struct Player {
    std::unique_ptr<mumble::MumbleVoiceService> service;
    std::unique_ptr<VoiceChatManager> voice;
    qvtest::EventLog events;
    std::vector<std::string> notConnected;
    std::vector<voice::TextMessage> texts;
    std::string secret;
    voice::PlaybackRing* playback = nullptr;  // what the sound card would play

    // The loudest sample of the next `frames` frames the card would take.
    float Loudest(int frames) {
        std::vector<float> out(static_cast<size_t>(frames) * voice::kFrameSamples);
        if (playback) playback->Read(out, voice::kVoiceRate);
        float m = 0;
        for (float x : out) m = std::max(m, std::fabs(x));
        return m;
    }

    bool LoggedIn() const { return voice->State() == voice::LoginState::LoggedIn; }
    voice::ChannelSessionPtr Channel(const std::string& name) const {
        for (auto& c : voice->ActiveChannels())
            if (c->Channel().name == name) return c;
        return nullptr;
    }
    bool Connected(const std::string& name) const {
        auto c = Channel(name);
        return c && c->ChannelState() == voice::ConnectionState::Connected &&
               c->TextState() == voice::ConnectionState::Connected;
    }
    bool Has(const std::string& line) const { return events.Has(line); }
};

class MumbleBackEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!qvtest::TestVoiceHost::Installed()) GTEST_SKIP() << "murmurd is not installed";
        ASSERT_TRUE(voice_.Start()) << voice_.Host()->Error();
        server_ = voice_.Host();
        address_ = "127.0.0.1:" + std::to_string(server_->Port());
    }
    void TearDown() override {
        players_.clear();
        admin_.reset();
        voice_.Stop();
    }

    // The match's two channels, made by an administrator as the game server
    // makes them, without access rules.
    void MakeChannels() {
        mumble::Options o;
        o.host = "127.0.0.1";
        o.port = server_->Port();
        o.username = "SuperUser";
        o.password = server_->SuperUserPassword();
        admin_ = std::make_unique<mumble::Connection>(o);
        admin_->Start(engine_.clock().Time());
        ASSERT_TRUE(Until([&] { return admin_->IsReady(); }));
        ASSERT_TRUE(admin_->CreateChannel(mumble::kRootChannel, kMatch, false));
        ASSERT_TRUE(admin_->CreateChannel(mumble::kRootChannel, kNight, false));
        ASSERT_TRUE(Until([&] {
            return admin_->FindChannel(mumble::kRootChannel, kMatch) &&
                   admin_->FindChannel(mumble::kRootChannel, kNight);
        }));
    }

    Player& Add(std::shared_ptr<voice::MicrophoneSource> mic, const std::string& secret,
                const std::string& address = {}, double joinSeconds = 10) {
        auto p = std::make_unique<Player>();
        p->secret = secret;
        mumble::VoiceBackEndConfig c;
        c.accountSecret = [raw = p.get()] { return raw->secret; };
        c.microphone = std::move(mic);
        c.keepHeardAudio = true;
        c.joinSeconds = joinSeconds;
        c.setPlayback = [raw = p.get()](voice::PlaybackRing* ring) { raw->playback = ring; };
        p->service = std::make_unique<mumble::MumbleVoiceService>(engine_, c);
        voice::VoiceSettings s;
        s.serverAddress = address.empty() ? address_ : address;
        p->voice = std::make_unique<VoiceChatManager>(engine_, *p->service, s);
        p->events.Attach(*p->voice);
        p->voice->showNotConnected = [raw = p.get()](const std::string& key) {
            raw->notConnected.push_back(key);
        };
        p->voice->OnTextMessageLogReceivedEvent.Subscribe(
            [raw = p.get()](const std::string&, const voice::TextMessage& m) {
                raw->texts.push_back(m);
            });
        players_.push_back(std::move(p));
        return *players_.back();
    }
    Player& Silent(const std::string& secret, double joinSeconds = 10) {
        auto mic = std::make_shared<voice::FakeMicrophone>();
        mic->devices.clear();
        return Add(mic, secret, {}, joinSeconds);
    }

    // Logs in and joins the match channel, as the match does.
    bool Join(Player& p, const std::string& display, const std::string& account) {
        p.voice->Login(display, account);
        if (!Until([&] { return p.LoggedIn(); })) return false;
        p.voice->JoinChannel(kMatch, voice::ChannelType::NonPositional, Cap::TextAndAudio, true);
        return Until([&] { return p.Connected(kMatch); });
    }

    // Runs frames until `done` holds or the real-time bound passes.
    bool Until(const std::function<bool()>& done, std::chrono::seconds limit = 20s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            engine_.RunFrame(0.02);
            if (admin_) {
                admin_->Poll(engine_.clock().Time());
                while (admin_->NextEvent()) {
                }
            }
            if (done()) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(20ms);
        }
    }

    std::uint32_t AdminSeesIn(const std::string& user) const {
        for (const auto& [s, u] : admin_->Users())
            if (u.name == user) return u.channel;
        return ~0u;
    }

    engine::Engine engine_;
    qvtest::TestVoiceHost voice_{"mvs"};
    devserver::VoiceHost* server_ = nullptr;
    std::string address_;
    std::unique_ptr<mumble::Connection> admin_;
    std::vector<std::unique_ptr<Player>> players_;
};

}  // namespace

TEST_F(MumbleBackEnd, TwoPlayersWriteAndHearEachOtherInTheMatchChannel) {
    engine::LogCapture log;
    MakeChannels();
    Player& ana = Add(std::make_shared<voice::SignalMicrophone>(engine_.clock(), 440.0), "sa");
    Player& bob = Silent("sb");
    ASSERT_TRUE(Join(ana, "Ana4", "Ana-11"));
    ASSERT_TRUE(Join(bob, "Bob7", "Bob-12"));
    ASSERT_TRUE(Until([&] { return ana.Has("+Bob-12@room-7") && bob.Has("+Ana-11@room-7"); }));
    EXPECT_EQ(AdminSeesIn("Ana4"), *admin_->FindChannel(mumble::kRootChannel, kMatch));

    // Text both ways, each line with its sender; the sender's own line is in
    // its own log too, as the others see it.
    ASSERT_EQ(ana.voice->SendTextMessage("hi <b>Bob</b> {0}"),
              VoiceChatManager::TextMessageState::Sent);
    ASSERT_TRUE(Until([&] { return bob.Has("text Ana4: hi <b>Bob</b> {0}"); }));
    EXPECT_EQ(bob.texts.back().sender.name, "Ana-11");
    EXPECT_TRUE(ana.Has("text Ana4: hi <b>Bob</b> {0}"));
    bob.voice->SendTextMessage("hello Ana");
    ASSERT_TRUE(Until([&] { return ana.Has("text Bob7: hello Ana"); }));
    EXPECT_EQ(ana.texts.back().sender.name, "Bob-12");

    // The presence message arrives as one, never as chat.
    const voice::ChannelId match = bob.Channel(kMatch)->Channel();
    bob.voice->SendTextMessage("<Bob7:Seeking>", &match, "MatchStatus:Seeking", "blank");
    ASSERT_TRUE(Until(
        [&] { return !ana.texts.empty() && ana.texts.back().applicationStanzaNamespace.size(); }));
    EXPECT_EQ(ana.texts.back().applicationStanzaNamespace, "MatchStatus:Seeking");
    EXPECT_EQ(ana.texts.back().applicationStanzaBody, "blank");

    // Ana's tone reaches Bob decoded at its pitch, and lights her seat.
    ASSERT_TRUE(Until([&] {
        for (const auto& h : bob.service->Heard())
            if (h.displayName == "Ana4" && h.framesDecoded >= 60) return true;
        return false;
    }));
    const auto heard = bob.service->Heard();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_NEAR(heard[0].dominantHz, 440.0, 10.0);
    EXPECT_GE(heard[0].framesReceived, heard[0].framesDecoded / 2);
    EXPECT_TRUE(bob.Has("speak Ana-11@room-7"));
    EXPECT_TRUE(ana.service->Heard().empty());  // Bob has no microphone

    // Bob hears Ana through his speakers until he mutes her for himself; her
    // seat still shows her talking.
    // Nobody read the ring yet: it holds the first frames and refused the
    // rest. Once read it takes the new ones.
    const auto fresh = [&] {
        bob.Loudest(8);
        for (int i = 0; i < 3; ++i) Until([&] { return true; });
        return bob.Loudest(2);
    };
    EXPECT_GT(fresh(), 0.1f);
    voice::ParticipantPtr anaAtBob;
    for (auto& p : bob.Channel(kMatch)->Participants())
        if (p->Account().displayName == "Ana4") anaAtBob = p;
    ASSERT_TRUE(anaAtBob);
    anaAtBob->SetLocalMute(true);
    const auto decoded = bob.service->Heard()[0].framesDecoded;
    EXPECT_EQ(fresh(), 0.0f);
    EXPECT_GT(bob.service->Heard()[0].framesDecoded, decoded);
    EXPECT_TRUE(anaAtBob->SpeechDetected());
    anaAtBob->SetLocalMute(false);

    // Muted input sends nothing more.
    ana.voice->MuteInputDevices(true);
    ASSERT_TRUE(Until([&] { return bob.Has("quiet Ana-11@room-7"); }));

    for (const auto& line : log.Lines())
        for (const std::string& secret : {mumble::ChannelToken("sa", kMatch),
                                          mumble::ChannelToken("sa", kNight), std::string("sb")})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

// Transmitting into the night channel moves the player there on the server;
// it stays a participant of the match channel for itself and the others.
TEST_F(MumbleBackEnd, TheNightMovesTheTransmissionIntoTheNightChannel) {
    MakeChannels();
    Player& ana = Silent("sa");
    Player& bob = Silent("sb");
    ASSERT_TRUE(Join(ana, "Ana4", "Ana-11"));
    ASSERT_TRUE(Join(bob, "Bob7", "Bob-12"));
    ana.voice->JoinChannel(kNight, voice::ChannelType::NonPositional, Cap::TextAndAudio, false);
    ASSERT_TRUE(Until([&] { return ana.Connected(kNight); }));
    EXPECT_TRUE(ana.Channel(kMatch)->IsTransmitting());

    ana.voice->SetTransmittingSession(ana.Channel(kNight));
    const std::uint32_t night = *admin_->FindChannel(mumble::kRootChannel, kNight);
    ASSERT_TRUE(Until([&] { return AdminSeesIn("Ana4") == night; }));
    EXPECT_TRUE(ana.Channel(kNight)->IsTransmitting());
    ASSERT_TRUE(Until([&] { return ana.Has("+Ana-11@room-7_2"); }));
    EXPECT_TRUE(ana.Connected(kMatch));
    EXPECT_FALSE(ana.Has("-Ana-11@room-7"));
    EXPECT_FALSE(bob.Has("-Ana-11@room-7"));

    // At night a line goes to the night channel, which the day player does
    // not read; one written to the match channel still reaches it. The
    // server keeps one sender's messages in order.
    ana.voice->SendTextMessage("night words");
    const voice::ChannelId match = ana.Channel(kMatch)->Channel();
    ana.voice->SendTextMessage("day words", &match);
    ASSERT_TRUE(Until([&] { return bob.Has("text Ana4: day words"); }));
    EXPECT_FALSE(bob.Has("text Ana4: night words"));
    EXPECT_TRUE(ana.Has("text Ana4: night words"));

    ana.voice->SetTransmittingSession(ana.Channel(kMatch));
    const std::uint32_t day = *admin_->FindChannel(mumble::kRootChannel, kMatch);
    ASSERT_TRUE(Until([&] { return AdminSeesIn("Ana4") == day; }));
    EXPECT_TRUE(ana.Connected(kNight));
    EXPECT_FALSE(bob.Has("-Ana-11@room-7"));
}

// The server's own rules decide who enters: a channel closed to all but one
// player's token, its rule arriving after both asked to join, lets that
// player in on a later try and keeps the other out until its join gives up.
TEST_F(MumbleBackEnd, OnlyTheTokenTheRulesNameGetsIn) {
    engine::LogCapture log;
    MakeChannels();
    const std::uint32_t match = *admin_->FindChannel(mumble::kRootChannel, kMatch);
    mumble::Acl acl;
    acl.channel = match;
    acl.inheritAcls = false;
    mumble::AclEntry none;
    none.group = "all";
    none.deny = mumble::perm::Enter | mumble::perm::Speak | mumble::perm::TextMessage;
    acl.entries.push_back(none);
    ASSERT_TRUE(admin_->SetAcl(acl));

    Player& ana = Silent("secret-of-ana", 6);
    Player& eve = Silent("secret-of-eve", 6);
    for (auto [p, name] : {std::pair{&ana, "Ana4"}, std::pair{&eve, "Eve5"}}) {
        p->voice->Login(name, std::string(name) + "-1");
        ASSERT_TRUE(Until([&] { return p->LoggedIn(); }));
        p->voice->JoinChannel(kMatch, voice::ChannelType::NonPositional, Cap::TextAndAudio, true);
    }
    ASSERT_TRUE(Until([&] { return log.Contains("request refused by the server"); }));
    EXPECT_FALSE(ana.Connected(kMatch));

    mumble::AclEntry player;
    player.group = "#" + mumble::ChannelToken("secret-of-ana", kMatch);
    player.grant = none.deny;
    acl.entries.push_back(player);
    ASSERT_TRUE(admin_->SetAcl(acl));
    ASSERT_TRUE(Until([&] { return ana.Connected(kMatch); }));
    EXPECT_EQ(AdminSeesIn("Ana4"), match);
    ASSERT_TRUE(Until([&] { return log.Contains("Could not connect to voice channel"); }));
    EXPECT_FALSE(eve.Connected(kMatch));
    EXPECT_TRUE(eve.voice->ActiveChannels().empty());
    EXPECT_NE(AdminSeesIn("Eve5"), match);
    for (const auto& line : log.Lines())
        EXPECT_EQ(line.find(mumble::ChannelToken("secret-of-ana", kMatch)), std::string::npos);
}

// The match's own voice steps on the server: signed in when seated, the
// match channel joined, presence sent and ignored, chat shown with its
// sender, a night role's night channel joined and transmitted into at night.
TEST_F(MumbleBackEnd, TheMatchVoiceStepsPlayThroughTheServer) {
    MakeChannels();
    struct Seat {
        std::unique_ptr<MatchVoice> voice;
        std::vector<std::string> chat, lines;
        std::map<int, bool> speaking;
        bool night = false;
    };
    auto seat = [&](const std::string& secret, std::shared_ptr<voice::MicrophoneSource> mic) {
        auto s = std::make_unique<Seat>();
        mumble::VoiceBackEndConfig c;
        c.accountSecret = [secret] { return secret; };
        c.microphone = std::move(mic);
        voice::VoiceSettings settings;
        settings.serverAddress = address_;
        s->voice = std::make_unique<MatchVoice>(
            engine_, std::make_unique<mumble::MumbleVoiceService>(engine_, c), settings);
        Seat* raw = s.get();
        s->voice->host.receivedChat = [raw](const std::string& sender, const std::string& text) {
            raw->chat.push_back(sender + ": " + text);
        };
        s->voice->host.showChatLine = [raw](const std::string& t) { raw->lines.push_back(t); };
        s->voice->host.isNight = [raw] { return raw->night; };
        s->voice->host.seatOf = [](const std::string& name) {
            return name == "Ana4" ? 4 : name == "Bob7" ? 7 : -1;
        };
        s->voice->host.seatSpeaking = [raw](int i, bool on) { raw->speaking[i] = on; };
        s->voice->IsVoiceChat = true;
        return s;
    };
    auto none = std::make_shared<voice::FakeMicrophone>();
    none->devices.clear();
    auto ana = seat("sa", std::make_shared<voice::SignalMicrophone>(engine_.clock(), 500.0));
    auto bob = seat("sb", none);
    // Ana is a night role: her role comes before her login completes.
    ana->voice->LoginToVoiceService(kMatch, "Ana4", "Ana-11");
    ana->voice->JoinNightChannel();
    bob->voice->LoginToVoiceService(kMatch, "Bob7", "Bob-12");
    const std::uint32_t day = *admin_->FindChannel(mumble::kRootChannel, kMatch);
    const std::uint32_t night = *admin_->FindChannel(mumble::kRootChannel, kNight);
    ASSERT_TRUE(Until([&] { return AdminSeesIn("Ana4") == day && AdminSeesIn("Bob7") == day; }));

    // Joined on the server is not yet joined here: until then a line gets
    // the notice.
    ASSERT_TRUE(Until([&] { return bob->voice->SendText("good morning"); }));
    bob->lines.clear();
    ASSERT_TRUE(Until([&] { return ana->chat.size() == 1 && bob->chat.size() == 1; }));
    EXPECT_EQ(ana->chat[0], "Bob7: good morning");  // no presence line before it
    EXPECT_EQ(bob->chat[0], "Bob7: good morning");

    // Ana's voice lights her seat at Bob's.
    ASSERT_TRUE(Until([&] { return bob->speaking[4]; }));

    // Night: Ana talks in the night channel, Bob is not there to hear.
    ana->night = true;
    ana->voice->TransmitNight(true);
    ASSERT_TRUE(Until([&] { return AdminSeesIn("Ana4") == night; }));
    ASSERT_TRUE(Until([&] { return !bob->speaking[4]; }));
    EXPECT_TRUE(ana->voice->SendText("night plans"));
    ana->voice->TransmitNight(false);
    ASSERT_TRUE(Until([&] { return AdminSeesIn("Ana4") == day; }));
    ASSERT_TRUE(Until([&] { return bob->speaking[4]; }));
    EXPECT_EQ(bob->chat.size(), 1u);
    EXPECT_EQ(ana->chat.back(), "Ana4: night plans");
    EXPECT_TRUE(ana->lines.empty());
    EXPECT_TRUE(bob->lines.empty());
}

// A voice server that dies leaves a logout behind and the notice on sending,
// never a hang.
TEST_F(MumbleBackEnd, AServerKilledMidMatchLogsOutAndSendingGivesTheNotice) {
    MakeChannels();
    Player& ana = Add(std::make_shared<voice::SignalMicrophone>(engine_.clock(), 300.0), "sa");
    ASSERT_TRUE(Join(ana, "Ana4", "Ana-11"));
    admin_.reset();
    ::kill(server_->Pid(), SIGKILL);
    ASSERT_TRUE(Until([&] { return ana.voice->State() == voice::LoginState::LoggedOut; }));
    EXPECT_TRUE(ana.voice->ActiveChannels().empty());
    EXPECT_EQ(ana.voice->SendTextMessage("anyone?"), VoiceChatManager::TextMessageState::NotSent);
    EXPECT_EQ(ana.notConnected, std::vector<std::string>{"IDS_NOTCONNECTEDYET"});
    // The client goes on running frames.
    EXPECT_TRUE(Until([&] { return engine_.FrameCount() > 0; }));
}

// A login the server refuses, and one with nobody to answer, end logged out
// with the reason in the log; joining then does nothing.
TEST_F(MumbleBackEnd, ARefusedLoginEndsLoggedOut) {
    for (const auto& [display, address] :
         {std::pair<std::string, std::string>{"not a valid name!", ""},
          std::pair<std::string, std::string>{"Ana4", "127.0.0.1:1"},
          std::pair<std::string, std::string>{"Ana4", "no-port"}}) {
        SCOPED_TRACE(display + " at " + address);
        engine::LogCapture log;
        auto mic = std::make_shared<voice::FakeMicrophone>();
        Player& p = Add(mic, "s", address);
        p.voice->Login(display, "acct-1");
        ASSERT_TRUE(Until([&] { return log.Contains("voice login failed"); }));
        EXPECT_EQ(p.voice->State(), voice::LoginState::LoggedOut);
        EXPECT_FALSE(p.Has("in"));
        p.voice->JoinChannel(kMatch, voice::ChannelType::NonPositional, Cap::TextAndAudio, true);
        EXPECT_TRUE(log.Contains("Cannot join a channel when not logged in."));
    }
}
