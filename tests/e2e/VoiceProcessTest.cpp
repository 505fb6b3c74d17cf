// Three players, each a program of its own as on three machines: the
// development server with its voice server, and three headless clients that
// play one custom voice room through it. They write to each other, hear each
// other's microphones, and at night the one who is not of the night roles
// neither reads nor hears what the night channel carries, because the voice
// server's access rules keep it out, not because its client is polite.
//
// Every wait is bounded in real time: these programs talk through real
// servers. The clients run their frames at real time (`until`, `pace`), all
// three at once, since a client runs no frames between two commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "mumble/ChannelToken.h"
#include "mumble/Connection.h"
#include "tests/e2e/VoiceTable.h"

namespace e2e {
namespace {

// The player outside the night as a modified client would play it: its own
// account secret (read from its stored preferences, as a program on its
// machine could) gives it its own tokens for both channels, and it asks to
// enter the night channel and listens there.
class Spy {
  public:
    Spy(int voicePort, const std::string& secret, const std::string& channel)
        : conn_(Options(voicePort, secret, channel)), night_(channel + "_2") {
        conn_.Start(Now());
    }
    void Poll() {
        conn_.Poll(Now());
        while (auto e = conn_.NextEvent()) {
            if (e->kind == mumble::Event::Kind::Voice) ++voice;
            if (e->kind == mumble::Event::Kind::Text) texts.push_back(e->text);
            if (e->kind == mumble::Event::Kind::Denied) ++denied;
        }
    }
    bool Ready() const { return conn_.IsReady(); }
    // Asks to enter the night channel; false when there is none to ask for.
    bool EnterNight() {
        const auto id = conn_.FindChannel(mumble::kRootChannel, night_);
        return id && conn_.JoinChannel(*id);
    }
    std::string ChannelNames() const {
        std::string names;
        for (const auto& [id, c] : conn_.Channels()) names += c.name + " ";
        return names;
    }
    bool InNight() const {
        const auto id = conn_.FindChannel(mumble::kRootChannel, night_);
        const mumble::User* me = conn_.FindUser(conn_.Session());
        return id && me && me->channel == *id;
    }

    int voice = 0, denied = 0;
    std::vector<std::string> texts;

  private:
    static double Now() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    static mumble::Options Options(int port, const std::string& secret, const std::string& c) {
        mumble::Options o;
        o.host = "127.0.0.1";
        o.port = port;
        o.username = "spy";
        o.tokens = {mumble::ChannelToken(secret, c), mumble::ChannelToken(secret, c + "_2")};
        return o;
    }
    mumble::Connection conn_;
    std::string night_;
};

class VoiceProcesses : public VoiceTable {
  protected:
    // A fixed deal: with this seed the host draws a night role and the
    // second guest does not. The room takes its bots 25 real seconds after
    // it opens, time for the guests to join and the table to talk.
    void SetUp() override { StartServer("voice-processes", 2, 25, 4); }
};

TEST_F(VoiceProcesses, ATableTalksAndTheNightChannelKeepsItsSecrets) {
    Player& host = Join("hana", 440);
    Player& gus = Join("gus1", 660);
    Player& cem = Join("cem1", 880);
    const std::vector<Player*> all{&host, &gus, &cem};
    for (Player* p : all) ToCustomRooms(*p);

    // The host opens a voice room; the guests come in with its code.
    const std::string shownCode = SitDown(host, {&gus, &cem});
    ASSERT_FALSE(shownCode.empty());
    // Time for every client to sign in to the voice server and be let into
    // the room's channel, once the game server has seated it.
    All(all, "pace 4");

    // Text both ways: a line from the host and one from a guest reach all.
    host.Do("type " + kChat + " hello from hana");
    host.Do("submit " + kChat);
    gus.Do("type " + kChat + " hello from gus");
    gus.Do("submit " + kChat);
    All(all, "pace 2");
    for (Player* p : all) {
        const std::string log = p->Text(kLog);
        EXPECT_NE(log.find("hello from hana"), std::string::npos) << p->nick << ": " << log;
        EXPECT_NE(log.find("hello from gus"), std::string::npos) << p->nick << ": " << log;
    }

    // Every player sits down muted; each turns the microphone on, and each
    // hears the others at their own pitch.
    for (Player* p : all) p->Do("tap " + kMic);
    All(all, "pace 3");
    for (const auto& [listener, speaker, hz] : std::vector<std::tuple<Player*, Player*, double>>{
             {&gus, &host, 440}, {&cem, &host, 440}, {&host, &gus, 660}, {&host, &cem, 880}}) {
        const auto [frames, pitch] = listener->HeardOf(speaker->nick);
        EXPECT_GE(frames, 50u) << listener->nick << " of " << speaker->nick;
        EXPECT_NEAR(pitch, hz, 15) << listener->nick << " of " << speaker->nick;
    }

    // The bots sit down and the match is dealt; each player reads its role.
    const auto [inNight, outside] = NightAndOutside(all);
    ASSERT_TRUE(inNight && outside) << "the deal of this seed no longer seats a night role and "
                                       "another role among the three players: pick another seed";

    // The outside player's modified client, signed in beside it.
    // The match channel is named after the room's code, as the game server shows it.
    const std::string channel = "qv-" + shownCode;
    const std::string secret = outside->Stored("UserHash");
    ASSERT_FALSE(secret.empty());
    Spy spy(voicePort_, secret, channel);
    for (int i = 0; i < 20 && !spy.Ready(); ++i) {
        All(all, "pace 0.5");
        spy.Poll();
    }
    ASSERT_TRUE(spy.Ready());

    // Night: the night player talks and writes into the night channel, and
    // the spy asks to be let in.
    // Waited for in short steps, so the spy's connection is kept up meanwhile.
    const auto nightFell = [&] {
        for (Player* p : all)
            if (p->Text("gamePanel/midNotice").find("Night falls over the town") ==
                std::string::npos)
                return false;
        return true;
    };
    for (int i = 0; i < 240 && !nightFell(); ++i) {
        All(all, "pace 0.5");
        spy.Poll();
    }
    ASSERT_TRUE(nightFell());
    spy.Poll();
    All(all, "pace 1");
    spy.Poll();
    const int voiceBefore = spy.voice;
    ASSERT_TRUE(spy.EnterNight()) << "no night channel " << channel << "_2 to ask for among "
                                  << spy.ChannelNames();
    const std::uint64_t sentBefore = inNight->Sent();
    const std::uint64_t heardBefore = outside->HeardOf(inNight->nick).first;
    inNight->Do("type " + kChat + " a secret of the night");
    inNight->Do("submit " + kChat);
    for (int i = 0; i < 6; ++i) {
        All(all, "pace 0.5");
        spy.Poll();
    }
    EXPECT_GE(inNight->Sent(), sentBefore + 100) << "the night player talked into the night";
    EXPECT_NE(inNight->Text(kLog).find("a secret of the night"), std::string::npos);
    // A frame or two in flight at the move is all the day may still get.
    EXPECT_LE(outside->HeardOf(inNight->nick).first, heardBefore + 2);
    EXPECT_EQ(outside->Text(kLog).find("a secret of the night"), std::string::npos);
    // The server kept the spy out: refused, outside, and nothing of the night reached it.
    EXPECT_GE(spy.denied, 1);
    EXPECT_FALSE(spy.InNight());
    EXPECT_LE(spy.voice, voiceBefore + 2);
    for (const std::string& t : spy.texts) EXPECT_EQ(t.find("secret"), std::string::npos) << t;

    All(all, "quit");
}

}  // namespace
}  // namespace e2e
