// Two real clients in one custom room: one creates it, the other joins with
// its code, both see each other seated, and text typed at the table reaches
// the other player through the voice-and-text service (the game server only
// seats them; match chat never passes through it).
#include "E2E.h"
#include "match/GamePanel.h"
#include "match/PlayerFrame.h"
#include "session/GameModePanel.h"

namespace e2e {
namespace {

class E2ECustomRoom : public E2ETest {
  protected:
    void SetUp() override {
        E2ETest::SetUp();
        auto o = Defaults();
        o.botWaitSeconds = 3600;  // the room waits for its second player
        StartServer(o);
    }

    std::unique_ptr<Client> SignedIn(const std::string& nick) {
        auto c = NewClient(Account(nick), voice_);
        EXPECT_TRUE(
            c->Until([&] { return c->OnScreen(c->gm->mainPanel) && !c->Shown("LoadingScreen"); }));
        EXPECT_TRUE(c->Ok("tap mainPanel/btnJoin"));
        EXPECT_TRUE(c->Until([&] { return c->OnScreen(c->gm->gameModePanel); }));
        c->Wait(1);  // the mode buttons slide in
        EXPECT_TRUE(c->Ok("tap gameModePanel/btnLobby"));
        return c;
    }
    static GamePanel& Game(Client& c) {
        return *static_cast<GamePanel*>(c.gm->navigator.Panel<GamePanel>());
    }
    // Frames both clients until `done` holds.
    bool Both(Client& a, Client& b, const std::function<bool()>& done) {
        for (int i = 0; i < kMaxFrames; ++i) {
            if (done()) return true;
            a.Frame();
            b.Frame();
            if (a.gm->link.PacketQueue.Empty() && b.gm->link.PacketQueue.Empty())
                std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return done();
    }

    std::shared_ptr<voice::InProcessVoiceServer> voice_ =
        std::make_shared<voice::InProcessVoiceServer>(voice::kDevelopmentTokenKey);
};

TEST_F(E2ECustomRoom, APlayerJoinsByCodeAndTheTableTalksThroughTheVoiceService) {
    auto host = SignedIn("hana");
    const std::string custom = "gameModePanel/FilterPanel/FilterCustom";
    ASSERT_TRUE(host->Until([&] { return host->Shown(custom); }));
    ASSERT_TRUE(host->Ok("tap " + custom + "/btnCreateCustom"));
    ASSERT_TRUE(host->Ok("tap gameModePanel/FilterPanel/FilterCustomCreate/btnCreateGame"));
    ASSERT_TRUE(
        host->Until([&] { return host->OnScreen(host->gm->navigator.Panel<GamePanel>()); }));
    // The room code shows on the match screen, as the server made it.
    ASSERT_TRUE(host->Until([&] { return host->Shown("gamePanel/btnCode"); }));
    const std::string code = host->Text("gamePanel/btnCode/txtCode");
    ASSERT_EQ(code.size(), 6u) << code;

    auto guest = SignedIn("gus1");
    ASSERT_TRUE(guest->Until([&] { return guest->Shown(custom); }));
    ASSERT_TRUE(guest->Ok("tap " + custom + "/btnJoinCustom"));
    std::string lower = code;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    ASSERT_TRUE(
        guest->Ok("type gameModePanel/FilterPanel/FilterCustomJoin/inputRoomCode " + lower));
    ASSERT_TRUE(guest->Ok("tap gameModePanel/FilterPanel/FilterCustomJoin/btnJoinGame"));
    ASSERT_TRUE(Both(*host, *guest,
                     [&] { return guest->OnScreen(guest->gm->navigator.Panel<GamePanel>()); }));

    // Each sees the other in the seat the server gave.
    GamePanel& h = Game(*host);
    GamePanel& g = Game(*guest);
    ASSERT_TRUE(Both(*host, *guest, [&] {
        if (h.model.self == 255 || g.model.self == 255) return false;
        PlayerFrame* gh = h.Seat(g.model.self);
        PlayerFrame* hg = g.Seat(h.model.self);
        return gh && hg && gh->txtName->text.find("gus1") != std::string::npos &&
               hg->txtName->text.find("hana") != std::string::npos;
    }));
    EXPECT_NE(h.model.self, g.model.self);

    // A line typed by the host reaches the guest's chat log.
    const std::string input = host->PathOf(*h.chatInput);
    ASSERT_TRUE(Both(*host, *guest, [&] { return voice_->Members("qv-" + code).size() == 2; }))
        << "both players join the room's text channel";
    ASSERT_TRUE(host->Ok("type " + input + " hello table"));
    ASSERT_TRUE(host->Ok("submit " + input));
    EXPECT_EQ(h.chatInput->text(), "");
    // Both logs get it, the sender's too.
    ASSERT_TRUE(Both(*host, *guest,
                     [&] {
                         return g.chatLog->text.find("hello table") != std::string::npos &&
                                h.chatLog->text.find("hello table") != std::string::npos;
                     }))
        << "guest: " << g.chatLog->text << "\nhost: " << h.chatLog->text;
}

}  // namespace
}  // namespace e2e
