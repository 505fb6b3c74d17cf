// Two real clients in one custom voice room of a development server that
// runs its voice server: the game server seats them and opens the room's
// channels to them, and chat and voice travel through the voice server. The
// frames here keep to real time, as the voice server does.
#include <random>

#include "E2E.h"
#include "app/DesktopClient.h"
#include "match/GamePanel.h"
#include "mumble/MumbleVoiceService.h"
#include "session/GameModePanel.h"
#include "tests/devserver/TestVoiceHost.h"
#include "voice/SignalMicrophone.h"

namespace e2e {
namespace {

class E2EVoiceServer : public E2ETest {
  protected:
    void SetUp() override {
        if (!qvtest::TestVoiceHost::Installed()) GTEST_SKIP() << "murmurd is not installed";
        E2ETest::SetUp();
        auto o = Defaults();
        o.botWaitSeconds = 3600;  // the room waits for its second player
        o.voice = voice_.Options();
        StartServer(o);
        ASSERT_NE(S().Voice(), nullptr) << S().VoiceError();
    }
    void TearDown() override { E2ETest::TearDown(); }

    struct Player {
        std::unique_ptr<Client> c;
        std::shared_ptr<mumble::MumbleVoiceService*> service =
            std::make_shared<mumble::MumbleVoiceService*>(nullptr);
    };
    Player SignedIn(const std::string& nick, double toneHz) {
        Player p;
        const int voicePort = S().Voice()->Port();
        auto made = p.service;
        p.c = NewClient(
            Account(nick), nullptr, [voicePort, toneHz, made](ClientOptions& o, engine::Engine& e) {
                o.voiceHost = "127.0.0.1";
                o.voicePort = voicePort;
                if (toneHz > 0)
                    o.microphone = std::make_shared<voice::SignalMicrophone>(e.clock(), toneHz);
                app::UseVoiceServer(o, nullptr, made);
            });
        Client& c = *p.c;
        EXPECT_TRUE(
            c.Until([&] { return c.OnScreen(c.gm->mainPanel) && !c.Shown("LoadingScreen"); }));
        EXPECT_TRUE(c.Ok("tap mainPanel/btnJoin"));
        EXPECT_TRUE(c.Until([&] { return c.OnScreen(c.gm->gameModePanel); }));
        c.Wait(1);  // the mode buttons slide in
        EXPECT_TRUE(c.Ok("tap gameModePanel/btnLobby"));
        return p;
    }
    static GamePanel& Game(Client& c) {
        return *static_cast<GamePanel*>(c.gm->navigator.Panel<GamePanel>());
    }
    // Frames both clients at real time until `done` holds, a minute at most.
    static bool Both(Client& a, Client& b, const std::function<bool()>& done) {
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < 60 * 60; ++i) {
            if (done()) return true;
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
            a.Frame();
            b.Frame();
        }
        return done();
    }

    qvtest::TestVoiceHost voice_{"e2e-voice"};
};

TEST_F(E2EVoiceServer, TheTableWritesAndHearsThroughTheVoiceServer) {
    Player host = SignedIn("hana", 440);
    Client& h = *host.c;
    const std::string custom = "gameModePanel/FilterPanel/FilterCustom";
    ASSERT_TRUE(h.Until([&] { return h.Shown(custom); }));
    ASSERT_TRUE(h.Ok("tap " + custom + "/btnCreateCustom"));
    // A room made here is a voice room unless the player picks text.
    h.Wait(1);
    ASSERT_TRUE(h.Ok("tap gameModePanel/FilterPanel/FilterCustomCreate/btnCreateGame"));
    ASSERT_TRUE(h.Until([&] { return h.OnScreen(h.gm->navigator.Panel<GamePanel>()); }));
    ASSERT_TRUE(h.Until([&] { return h.Shown("gamePanel/btnCode"); }));
    std::string code = h.Text("gamePanel/btnCode/txtCode");
    ASSERT_EQ(code.size(), 6u) << code;
    for (char& ch : code) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));

    Player guest = SignedIn("gus1", 0);
    Client& g = *guest.c;
    ASSERT_TRUE(g.Until([&] { return g.Shown(custom); }));
    ASSERT_TRUE(g.Ok("tap " + custom + "/btnJoinCustom"));
    ASSERT_TRUE(g.Ok("type gameModePanel/FilterPanel/FilterCustomJoin/inputRoomCode " + code));
    ASSERT_TRUE(g.Ok("tap gameModePanel/FilterPanel/FilterCustomJoin/btnJoinGame"));
    ASSERT_TRUE(Both(h, g, [&] { return g.OnScreen(g.gm->navigator.Panel<GamePanel>()); }));
    GamePanel& hp = Game(h);
    GamePanel& gp = Game(g);

    // Both join the match channel the game server opened to them: then a
    // line is sent, not answered with the notice.
    const auto joined = [](Client& c) {
        for (auto& ch : c.gm->matchVoice->voiceChatManager->ActiveChannels())
            if (ch->TextState() == voice::ConnectionState::Connected) return true;
        return false;
    };
    ASSERT_TRUE(Both(h, g, [&] { return joined(h) && joined(g); }));

    // Text both ways, each shown in both logs.
    const std::string hostInput = h.PathOf(*hp.chatInput), guestInput = g.PathOf(*gp.chatInput);
    ASSERT_TRUE(h.Ok("type " + hostInput + " hello table"));
    ASSERT_TRUE(h.Ok("submit " + hostInput));
    ASSERT_TRUE(g.Ok("type " + guestInput + " hello host"));
    ASSERT_TRUE(g.Ok("submit " + guestInput));
    ASSERT_TRUE(Both(
        h, g,
        [&] {
            for (const std::string& line : {std::string("hello table"), std::string("hello host")})
                if (gp.chatLog->text.find(line) == std::string::npos ||
                    hp.chatLog->text.find(line) == std::string::npos)
                    return false;
            return true;
        }))
        << "guest: " << gp.chatLog->text << "\nhost: " << hp.chatLog->text;

    // Every player sits down muted; the host turns the microphone on and the
    // guest hears the tone.
    ASSERT_TRUE(h.Ok("tap " + h.PathOf(*hp.micButton)));
    ASSERT_TRUE(Both(h, g, [&] {
        if (!*guest.service) return false;
        for (const auto& s : (*guest.service)->Heard())
            if (s.framesDecoded >= 60) return true;
        return false;
    }));
    const auto heard = (*guest.service)->Heard();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].displayName.rfind("hana", 0), 0u) << heard[0].displayName;
    EXPECT_NEAR(heard[0].dominantHz, 440, 10);
}

}  // namespace
}  // namespace e2e
