// The development server as the voice server's authority, against a real
// voice server on loopback: players are plain voice clients presenting the
// tokens their account secrets make. Waiting for the voice server polls with
// a generous real-time bound; the authority's and the clients' clock stands
// still unless a test moves it.
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "VirtualClock.h"
#include "devserver/VoiceAuthority.h"
#include "devserver/VoiceHost.h"
#include "mumble/ChannelToken.h"
#include "mumble/Connection.h"
#include "mumble/VoiceText.h"
#include "replay/Record.h"
#include "tests/devserver/TestVoiceHost.h"

namespace devtest {
namespace {

using namespace std::chrono_literals;
using devserver::VoiceAuthority;
using devserver::VoiceMember;
using mumble::Event;
using mumble::kRootChannel;

struct Voice {
    mumble::Connection c;
    std::vector<Event> events;
    explicit Voice(mumble::Options o) : c(std::move(o)) {}
    bool Saw(Event::Kind k, const std::function<bool(const Event&)>& also = {}) const {
        return std::any_of(events.begin(), events.end(),
                           [&](const Event& e) { return e.kind == k && (!also || also(e)); });
    }
    int Count(Event::Kind k) const {
        return static_cast<int>(std::count_if(events.begin(), events.end(),
                                              [&](const Event& e) { return e.kind == k; }));
    }
    std::uint32_t Channel() const {
        const mumble::User* me = c.FindUser(c.Session());
        return me ? me->channel : kRootChannel;
    }
    bool HeardFrom(const Voice& other) const {
        return Saw(Event::Kind::Voice,
                   [&](const Event& e) { return e.voice.session == other.c.Session(); });
    }
    bool TextFrom(const Voice& other, const std::string& text) const {
        return Saw(Event::Kind::Text, [&](const Event& e) {
            return e.session == other.c.Session() && e.text == text;
        });
    }
};

// A real voice server, the voice clients of a test, and what is logged.
class VoiceLive {
  protected:
    bool StartVoiceServer() {
        voice_ = std::make_unique<qvtest::TestVoiceHost>("voice-auth");
        const bool started = voice_->Start();
        host_ = voice_->Host();
        return started;
    }
    void StopVoiceServer() {
        voices_.clear();
        host_ = nullptr;
        voice_.reset();
    }

    // A player's voice client: its name and the tokens it presents.
    Voice& Join(const std::string& name, std::vector<std::string> tokens, int port = 0) {
        mumble::Options o;
        o.host = "127.0.0.1";
        o.port = port ? port : host_->Port();
        o.username = name;
        o.tokens = std::move(tokens);
        voices_.push_back(std::make_unique<Voice>(o));
        voices_.back()->c.Start(now_);
        return *voices_.back();
    }

    // Polls everything until `done` holds or the bound passes.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = 30s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            PollOnce();
            for (auto& v : voices_) {
                v->c.Poll(now_);
                while (auto e = v->c.NextEvent()) v->events.push_back(std::move(*e));
            }
            if (done()) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(2ms);
        }
    }
    bool Ready(Voice& v) {
        return PumpUntil(
                   [&] { return v.c.IsReady() || v.c.GetState() == mumble::State::Closed; }) &&
               v.c.IsReady();
    }
    // Asks to enter `channel`; true when it got in, false on a denial.
    bool Enter(Voice& v, std::uint32_t channel) {
        const int denied = v.Count(Event::Kind::Denied);
        if (!v.c.JoinChannel(channel)) return false;
        EXPECT_TRUE(PumpUntil(
            [&] { return v.Channel() == channel || v.Count(Event::Kind::Denied) > denied; }));
        return v.Channel() == channel;
    }
    // One Opus frame, to the channel it sits in (target 0) or a whisper target.
    static bool Say(Voice& v, std::uint8_t target = 0) {
        mumble::VoicePacket p;
        p.target = target;
        p.sequence = 1;
        p.opus = {0x08, 0x13, 0x37};
        return v.c.SendVoice(p);
    }
    // What `from` sent before this has reached `to` once `to` has the text
    // sent after it to `channel` (the voice server handles a client's
    // messages in order, and writes to each client in order).
    bool Barrier(Voice& from, Voice& to, std::uint32_t channel) {
        const std::string mark = "mark " + std::to_string(++marks_);
        return from.c.SendTextToChannel(channel, mark) &&
               PumpUntil([&] { return to.TextFrom(from, mark); });
    }

    virtual void PollOnce() {}

    std::unique_ptr<qvtest::TestVoiceHost> voice_;
    devserver::VoiceHost* host_ = nullptr;  // the test's own voice server, when it runs one
    std::vector<std::unique_ptr<Voice>> voices_;
    double now_ = 0;
    int marks_ = 0;
};

// The authority driven directly, with rooms the test makes up.
class VoiceAuthorityTest : public ::testing::Test, public VoiceLive {
  protected:
    void SetUp() override {
        if (!qvtest::TestVoiceHost::Installed()) GTEST_SKIP() << "murmurd is not installed";
        ASSERT_TRUE(StartVoiceServer()) << host_->Error();
        devserver::VoiceAuthorityOptions o;
        o.endpoint = [this]() -> std::optional<devserver::VoiceEndpoint> {
            if (endpointOverride_) return endpointOverride_;
            if (!host_ || !host_->Running()) return std::nullopt;
            return devserver::VoiceEndpoint{host_->Host(), host_->Port(),
                                            host_->SuperUserPassword()};
        };
        o.log = [this](const std::string& l) { log_.push_back(l); };
        auth_ = std::make_unique<VoiceAuthority>(o);
    }
    void TearDown() override {
        auth_.reset();
        StopVoiceServer();
    }
    void PollOnce() override {
        if (host_) host_->Poll();
        auth_->Poll(now_);
    }

    // A player of room channel `channel`: its member entry and its tokens.
    struct Player {
        VoiceMember member;
        std::vector<std::string> tokens;
    };
    static Player P(const std::string& name, const std::string& channel, bool night = false) {
        const std::string secret = "secret of " + name;
        Player p;
        p.member = {name, mumble::ChannelToken(secret, channel),
                    mumble::ChannelToken(secret, channel + "_2"), night};
        p.tokens = {p.member.matchToken, p.member.nightToken};
        return p;
    }
    void Set(int room, const std::string& channel, const std::vector<Player>& players) {
        std::vector<VoiceMember> m;
        for (const Player& p : players) m.push_back(p.member);
        auth_->SetRoom(room, channel, m);
    }
    // Until the room's channels exist and its rules are sent.
    bool Settled(int room) {
        return PumpUntil([&] {
            return auth_->Ready() && auth_->MatchChannel(room) && auth_->NightChannel(room) &&
                   auth_->Pending(room) == 0;
        });
    }
    int LogCount(const std::string& part) const {
        return static_cast<int>(std::count_if(log_.begin(), log_.end(), [&](const std::string& l) {
            return l.find(part) != std::string::npos;
        }));
    }
    void ExpectNoSecretLogged(const std::vector<Player>& players) {
        for (const std::string& l : log_) {
            for (const Player& p : players) {
                EXPECT_EQ(l.find(p.member.matchToken), std::string::npos) << l;
                EXPECT_EQ(l.find(p.member.nightToken), std::string::npos) << l;
            }
            if (host_) {
                EXPECT_EQ(l.find(host_->SuperUserPassword()), std::string::npos) << l;
            }
        }
    }

    std::unique_ptr<VoiceAuthority> auth_;
    std::optional<devserver::VoiceEndpoint> endpointOverride_;
    std::vector<std::string> log_;
};

TEST_F(VoiceAuthorityTest, OnlyTheRoomsPlayersEnterItsChannelNobodyMakesOneAndClosingRemovesThem) {
    const Player ana = P("ana0", "qv-AAAAAA"), bob = P("bob1", "qv-AAAAAA");
    const Player carl = P("carl0", "qv-BBBBBB");
    Set(1, "qv-AAAAAA", {ana, bob});
    Set(2, "qv-BBBBBB", {carl});
    ASSERT_TRUE(Settled(1));
    ASSERT_TRUE(Settled(2));
    const std::uint32_t c1 = *auth_->MatchChannel(1), c2 = *auth_->MatchChannel(2);

    Voice& a = Join(ana.member.name, ana.tokens);
    Voice& b = Join(bob.member.name, bob.tokens);
    Voice& c = Join(carl.member.name, carl.tokens);
    Voice& eve = Join("eve", {});
    for (Voice* v : {&a, &b, &c, &eve}) ASSERT_TRUE(Ready(*v));

    // Root is silent: nobody is heard there, not even in text.
    ASSERT_TRUE(a.c.SendTextToChannel(kRootChannel, "anyone at the root?"));
    ASSERT_TRUE(PumpUntil([&] { return a.Saw(Event::Kind::Denied); }));

    ASSERT_TRUE(Enter(a, c1));
    ASSERT_TRUE(Enter(b, c1));
    ASSERT_TRUE(Say(a));
    ASSERT_TRUE(PumpUntil([&] { return b.HeardFrom(a); }));
    ASSERT_TRUE(a.c.SendTextToChannel(c1, "day one"));
    ASSERT_TRUE(PumpUntil([&] { return b.TextFrom(a, "day one"); }));

    // Another room's player and a stranger stay out; the other room's own
    // player gets into that one.
    EXPECT_FALSE(Enter(c, c1));
    EXPECT_FALSE(Enter(eve, c1));
    EXPECT_TRUE(Enter(c, c2));
    EXPECT_FALSE(Enter(a, c2));

    // A stranger squatting a room's name before the room opens is refused;
    // so is a player making a channel inside its own room's.
    const int eveDenied = eve.Count(Event::Kind::Denied), anaDenied = a.Count(Event::Kind::Denied);
    ASSERT_TRUE(eve.c.CreateChannel(kRootChannel, "qv-CCCCCC", false));
    ASSERT_TRUE(a.c.CreateChannel(c1, "side room", true));
    ASSERT_TRUE(PumpUntil([&] {
        return eve.Count(Event::Kind::Denied) > eveDenied &&
               a.Count(Event::Kind::Denied) > anaDenied;
    }));
    ASSERT_TRUE(Barrier(a, b, c1));
    EXPECT_FALSE(b.c.FindChannel(kRootChannel, "qv-CCCCCC"));
    EXPECT_FALSE(b.c.FindChannel(c1, "side room"));
    // The room opens after all, on its own channel.
    Set(3, "qv-CCCCCC", {P("dan0", "qv-CCCCCC")});
    ASSERT_TRUE(Settled(3));

    // Closing a room removes both its channels; its players fall back to the root.
    auth_->CloseRoom(1);
    ASSERT_TRUE(PumpUntil([&] {
        return !b.c.FindChannel(kRootChannel, "qv-AAAAAA") &&
               !b.c.FindChannel(kRootChannel, "qv-AAAAAA_2");
    }));
    ASSERT_TRUE(
        PumpUntil([&] { return a.Channel() == kRootChannel && b.Channel() == kRootChannel; }));
    EXPECT_TRUE(b.c.FindChannel(kRootChannel, "qv-BBBBBB"));
    EXPECT_EQ(auth_->Pending(1), 0u);
    EXPECT_EQ(LogCount("logged in"), 1);
    ExpectNoSecretLogged({ana, bob, carl});
}

// A room's listener enters its match channel and does nothing more there:
// not the night channel, no text, and a player losing a place does not put
// it out.
TEST_F(VoiceAuthorityTest, TheListenerEntersTheMatchChannelOnlyAndOnlyToListen) {
    const std::string room = "qv-LLLLLL";
    const Player ana = P("ana0", room, true), bob = P("bob1", room);
    const devserver::VoiceListener listener{"listener-x", "listener token"};
    auth_->SetRoom(1, room, {ana.member, bob.member}, listener);
    ASSERT_TRUE(Settled(1));
    const std::uint32_t day = *auth_->MatchChannel(1), night = *auth_->NightChannel(1);
    Voice& l = Join(listener.name, {listener.token});
    Voice& a = Join(ana.member.name, ana.tokens);
    Voice& stranger = Join("listener-y", {"another token"});
    for (Voice* v : {&l, &a, &stranger}) ASSERT_TRUE(Ready(*v));
    EXPECT_FALSE(Enter(stranger, day));
    ASSERT_TRUE(Enter(l, day));
    ASSERT_TRUE(Enter(a, day));
    ASSERT_TRUE(a.c.SendTextToChannel(day, "to the table"));
    ASSERT_TRUE(PumpUntil([&] { return l.TextFrom(a, "to the table"); }));
    const int denied = l.Count(Event::Kind::Denied);
    ASSERT_TRUE(l.c.SendTextToChannel(day, "from the listener"));
    ASSERT_TRUE(PumpUntil([&] { return l.Count(Event::Kind::Denied) > denied; }));
    EXPECT_FALSE(Enter(l, night));
    EXPECT_TRUE(Enter(a, night));
    ASSERT_TRUE(Enter(a, day));

    // Bob leaves the room: those no longer allowed are put out, the listener stays.
    auth_->SetRoom(1, room, {ana.member}, listener);
    ASSERT_TRUE(Settled(1));
    ASSERT_TRUE(Barrier(a, l, day));
    EXPECT_EQ(l.Channel(), day);
    EXPECT_FALSE(a.TextFrom(l, "from the listener"));
    // Without a listener the room's rules let it in no more, and it goes.
    auth_->SetRoom(1, room, {ana.member});
    ASSERT_TRUE(PumpUntil([&] { return l.Channel() == kRootChannel; }));
    EXPECT_FALSE(Enter(l, day));
    for (const std::string& line : log_) EXPECT_EQ(line.find(listener.token), std::string::npos);
}

TEST_F(VoiceAuthorityTest, TheNightChannelHoldsOnlyTheNightRolesAgainstEveryWayIn) {
    const std::string ch = "qv-NIGHT1";
    Player ana = P("ana0", ch), bob = P("bob1", ch), cid = P("cid2", ch);
    Set(1, ch, {ana, bob, cid});
    ASSERT_TRUE(Settled(1));
    const std::uint32_t day = *auth_->MatchChannel(1), night = *auth_->NightChannel(1);

    Voice& a = Join(ana.member.name, ana.tokens);
    Voice& b = Join(bob.member.name, bob.tokens);
    Voice& c = Join(cid.member.name, cid.tokens);
    for (Voice* v : {&a, &b, &c}) ASSERT_TRUE(Ready(*v));
    // Before the roles are dealt, nobody is let in.
    EXPECT_FALSE(Enter(a, night));

    ana.member.night = bob.member.night = true;
    Set(1, ch, {ana, bob, cid});
    ASSERT_TRUE(Settled(1));
    ASSERT_TRUE(Enter(a, night));
    ASSERT_TRUE(Enter(b, night));
    ASSERT_TRUE(Enter(c, day));

    // The day player asks its way in three ways and is refused each time.
    EXPECT_FALSE(Enter(c, night));
    EXPECT_EQ(c.Channel(), day);
    ASSERT_TRUE(c.c.SetVoiceTarget(5, {}, night, false));
    ASSERT_TRUE(Say(c, 5));
    const int denied = c.Count(Event::Kind::Denied);
    ASSERT_TRUE(c.c.SendTextToChannel(night, "let me in"));
    // The refusal of the text shows the whisper before it was handled; a
    // round trip through the night then shows it was not passed on.
    ASSERT_TRUE(PumpUntil([&] { return c.Count(Event::Kind::Denied) > denied; }));
    ASSERT_TRUE(Barrier(a, b, night));
    ASSERT_TRUE(Barrier(b, a, night));
    for (Voice* v : {&a, &b}) {
        EXPECT_FALSE(v->HeardFrom(c));
        EXPECT_FALSE(v->TextFrom(c, "let me in"));
    }

    // What the night says stays in the night.
    ASSERT_TRUE(Say(a));
    ASSERT_TRUE(a.c.SendTextToChannel(night, "the ghost walks"));
    ASSERT_TRUE(PumpUntil([&] { return b.HeardFrom(a) && b.TextFrom(a, "the ghost walks"); }));
    ASSERT_TRUE(Barrier(a, c, day));
    EXPECT_FALSE(c.HeardFrom(a));
    EXPECT_FALSE(c.TextFrom(a, "the ghost walks"));

    // A player who loses its night role is put back in the match channel and
    // cannot come back; the other stays.
    ana.member.night = false;
    Set(1, ch, {ana, bob, cid});
    ASSERT_TRUE(PumpUntil([&] { return a.Channel() == day; }));
    EXPECT_FALSE(Enter(a, night));
    EXPECT_EQ(b.Channel(), night);
    // One who leaves the room is put out of the match channel too.
    Set(1, ch, {ana, bob});
    ASSERT_TRUE(PumpUntil([&] { return c.Channel() == kRootChannel; }));
    EXPECT_FALSE(Enter(c, day));
    EXPECT_EQ(a.Channel(), day);
    ExpectNoSecretLogged({ana, bob, cid});
}

TEST_F(VoiceAuthorityTest, AVoiceServerThatDiesIsWaitedForAtABoundedRateAndTakenBackWhenUp) {
    const std::string ch = "qv-DEATH1";
    const Player ana = P("ana0", ch);
    Set(1, ch, {ana});
    ASSERT_TRUE(Settled(1));
    const int deadPort = host_->Port();

    ::kill(host_->Pid(), SIGKILL);
    ASSERT_TRUE(PumpUntil([&] { return !auth_->Ready() && !host_->Running(); }));
    EXPECT_EQ(LogCount("lost the voice server"), 1);
    // While nothing listens there, two minutes of clock cost a handful of
    // quiet attempts; each Poll returns at once.
    endpointOverride_ = devserver::VoiceEndpoint{"127.0.0.1", deadPort, "stale"};
    const std::uint64_t before = auth_->Attempts();
    for (int i = 0; i < 120; ++i) {
        now_ += 1;
        ASSERT_TRUE(PumpUntil([] { return true; }));
    }
    EXPECT_GE(auth_->Attempts() - before, 3u);
    EXPECT_LE(auth_->Attempts() - before, 8u);
    EXPECT_EQ(LogCount("voice authority:"), 2);  // logged in, lost
    // The room changes meanwhile; its latest membership is what goes out.
    const Player bob = P("bob1", ch);
    Set(1, ch, {ana, bob});
    EXPECT_GT(auth_->Pending(1), 0u);

    // A new voice server (a new port, a new password) over the same folder,
    // which still holds the channels: they are taken again by name.
    endpointOverride_.reset();
    ASSERT_TRUE(host_->Start()) << host_->Error();
    // An attempt still under way at the dead port may fail first.
    for (int i = 0; i < 5 && !auth_->Ready(); ++i) {
        now_ += 31;
        PumpUntil([&] { return auth_->Ready(); }, 10s);
    }
    ASSERT_TRUE(Settled(1));
    EXPECT_EQ(auth_->Logins(), 2u);
    Voice& b = Join(bob.member.name, bob.tokens);
    ASSERT_TRUE(Ready(b));
    EXPECT_EQ(b.c.Channels().size(), 3u);  // the root and the room's two, no doubles
    EXPECT_TRUE(Enter(b, *auth_->MatchChannel(1)));
    EXPECT_EQ(LogCount("logged in"), 2);
    ExpectNoSecretLogged({ana, bob});
}

// The development server itself with its voice server: a custom room of two
// players, as the client signs in to both.
class VoiceServerTest : public VirtualClockFixture, public VoiceLive {
  protected:
    void SetUp() override {
        if (!qvtest::TestVoiceHost::Installed()) GTEST_SKIP() << "murmurd is not installed";
        VirtualClockFixture::SetUp();
    }
    void TearDown() override {
        voices_.clear();
        VirtualClockFixture::TearDown();
        StopVoiceServer();
    }
    // The server on the real clock, with a voice server in a folder of its own.
    void StartWithVoice(double customBotWaitSeconds, double speed) {
        voice_ = std::make_unique<qvtest::TestVoiceHost>("voice-dev");
        auto o = Defaults();
        o.voice = voice_->Options();
        o.customBotWaitSeconds = customBotWaitSeconds;
        o.speed = speed;
        Start(o);
        ASSERT_NE(S().Voice(), nullptr) << S().VoiceError();
        voicePort_ = S().Voice()->Port();
    }
    // Two players sit down in a custom room; its match channel's name.
    std::string SeatTwo() {
        ana_ = Register("anna7");
        bob_ = Register("bobby7");
        const Bytes made = AskRoom(
            ana_, protocol::Encode(room::CustomRequest{.action = D::ROOM_CREATE, .voice = true}));
        auto r = Read(made);
        r.ReadStr16();
        r.ReadUInt16();
        const std::string code = r.ReadStr16();
        anaSeat_ = SitDown(anaGame_, made, ana_);
        const Bytes joined = AskRoom(
            bob_, protocol::Encode(room::CustomRequest{.action = D::ROOM_JOIN, .code = code}));
        bobSeat_ = SitDown(bobGame_, joined, bob_);
        EXPECT_GE(anaSeat_, 0);
        EXPECT_GE(bobSeat_, 0);
        return "qv-" + code;
    }
    // A voice client signed in as the client does: nick and seat, the tokens
    // of the room's two channels made from its account secret.
    Voice& JoinAs(const std::string& name, const Creds& who, const std::string& channel) {
        return Join(name,
                    {mumble::ChannelToken(who.hash, channel),
                     mumble::ChannelToken(who.hash, channel + "_2")},
                    voicePort_);
    }
    std::optional<std::uint32_t> Find(Voice& v, const std::string& name) {
        std::optional<std::uint32_t> id;
        PumpUntil([&] { return (id = v.c.FindChannel(kRootChannel, name)).has_value(); });
        return id;
    }
    // The role the game connection is dealt.
    static int RoleOf(DevClient& game) {
        while (auto m = game.Expect(D::FT_GAME, D::GAME_ROUND, 30000)) {
            if (m->size() >= 4 && (*m)[2] == D::TOUR_ROLE_ASSIGNED) return (*m)[3];
        }
        return -1;
    }

    int voicePort_ = 0;
    Creds ana_, bob_;
    DevClient anaGame_, bobGame_;
    int anaSeat_ = -1, bobSeat_ = -1;
};

TEST_F(VoiceServerTest, PlayersGetTheirChannelsTheNightByRoleAndTheMatchOutlivesVoice) {
    StartWithVoice(1.0, 10);
    const std::string channel = SeatTwo();
    const Creds eve = Register("evie7");
    Voice& a = JoinAs("anna7" + std::to_string(anaSeat_), ana_, channel);
    Voice& b = JoinAs("bobby7" + std::to_string(bobSeat_), bob_, channel);
    Voice& e = JoinAs("eve", eve, channel);
    for (Voice* v : {&a, &b, &e}) ASSERT_TRUE(Ready(*v));
    const auto day = Find(a, channel), night = Find(a, channel + "_2");
    ASSERT_TRUE(day && night);
    // The channel may show before its rules do: the players ask until let in.
    ASSERT_TRUE(PumpUntil([&] { return Enter(a, *day); }));
    ASSERT_TRUE(PumpUntil([&] { return Enter(b, *day); }));
    EXPECT_FALSE(Enter(e, *day));

    // Bots fill the room, the match starts and the roles are dealt.
    const int anaRole = RoleOf(anaGame_), bobRole = RoleOf(bobGame_);
    ASSERT_GT(anaRole, 0);
    ASSERT_GT(bobRole, 0);
    const auto isNight = [](int role) {
        return role == D::ROLE_GHOST || role == D::ROLE_HAND || role == D::ROLE_POLITICIAN;
    };
    for (auto [v, role] : {std::pair{&a, anaRole}, std::pair{&b, bobRole}}) {
        if (isNight(role)) {
            // The rules may reach the voice server a moment after the role.
            EXPECT_TRUE(PumpUntil([&] { return Enter(*v, *night); }));
        } else {
            EXPECT_FALSE(Enter(*v, *night)) << "role " << role;
        }
    }

    // The voice server dies mid-match: the match goes on, the loss is logged once.
    const pid_t pid = S().Voice()->Pid();
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ASSERT_TRUE(PumpUntil([&] { return a.Saw(Event::Kind::Lost); }));
    ASSERT_TRUE(anaGame_.Expect(D::FT_GAME, D::GAME_ROUND, 30000));
    EXPECT_GE(S().Rooms(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return LogHas("voice authority: lost the voice server"); }));
    EXPECT_EQ(LogCount("voice authority: lost"), 1);
    // The room's chat recorder lost it too: one line, and it does not try again.
    ASSERT_TRUE(PumpUntil([&] { return LogHas("chat recorder of " + channel + ": lost"); }));
    EXPECT_EQ(LogCount("chat recorder of"), 1);
    ASSERT_TRUE(anaGame_.Expect(D::FT_GAME, D::GAME_ROUND, 30000));
    for (const Creds& c : {ana_, bob_, eve}) EXPECT_FALSE(LogHas(c.hash));
}

TEST_F(VoiceServerTest, ARoomThatClosesTakesItsChannelsAlong) {
    StartWithVoice(180, 1000);
    const std::string channel = SeatTwo();
    Voice& a = JoinAs("anna7" + std::to_string(anaSeat_), ana_, channel);
    ASSERT_TRUE(Ready(a));
    ASSERT_TRUE(Find(a, channel));
    ASSERT_TRUE(Find(a, channel + "_2"));
    anaGame_.Close();
    bobGame_.Close();
    ASSERT_TRUE(PumpUntil([&] {
        return !a.c.FindChannel(kRootChannel, channel) &&
               !a.c.FindChannel(kRootChannel, channel + "_2");
    }));
    EXPECT_EQ(S().Rooms(), 0u);
}

// The table's chat goes into the match's record: what the players write to
// the match channel, with their seats and times on the match's timeline, and
// nothing of the night channel, of presence messages or of a name that is no
// seat's. The recorder sits in the match channel deaf and mute.
TEST_F(VoiceServerTest, TheRecordHoldsTheTablesChatAndNothingOfTheNight) {
    StartWithVoice(1.0, 150);
    const std::string channel = SeatTwo();
    Change(ana_.id, [](devserver::Account& a) { a.chalices = 1; });
    Voice& a = JoinAs("anna7" + std::to_string(anaSeat_), ana_, channel);
    Voice& b = JoinAs("bobby7" + std::to_string(bobSeat_), bob_, channel);
    // Ana's second device: her tokens under a name that is no seat's.
    Voice& phone = JoinAs("anna-phone", ana_, channel);
    for (Voice* v : {&a, &b, &phone}) ASSERT_TRUE(Ready(*v));
    const auto day = Find(a, channel), night = Find(a, channel + "_2");
    ASSERT_TRUE(day && night);
    for (Voice* v : {&a, &b, &phone}) ASSERT_TRUE(PumpUntil([&] { return Enter(*v, *day); }));

    // Ana spends her chalice on the Ghost: she is of the night.
    int anaRole = -1;
    while (auto m = anaGame_.Expect(D::FT_GAME, D::GAME_ROUND, 30000)) {
        if (m->size() >= 3 && (*m)[2] == D::TOUR_ROLE_ASSIGNING)
            anaGame_.Send(game::ChaliceRequest{.chalice = D::ROLE_GHOST});
        if (m->size() >= 4 && (*m)[2] == D::TOUR_ROLE_ASSIGNED) {
            anaRole = (*m)[3];
            break;
        }
    }
    ASSERT_EQ(anaRole, D::ROLE_GHOST);
    ASSERT_TRUE(PumpUntil([&] { return Enter(a, *night); }));

    // The recorder sits in the match channel, deaf and mute, under a name
    // that ends in no digit.
    const mumble::User* recorder = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        for (const auto& [session, u] : b.c.Users())
            if (u.name.rfind("qv-record-", 0) == 0 && u.channel == *day) recorder = &u;
        return recorder && recorder->selfDeaf && recorder->selfMute;
    }));
    EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(recorder->name.back())));

    // Each line is waited for at the other player before the next is written,
    // with a pause, so the server hears them apart and in this order.
    const auto chat = [](const std::string& text) {
        return mumble::EncodeChatText({text, "", ""});
    };
    const auto say = [&](Voice& from, std::uint32_t to, const std::string& wire, Voice& at) {
        ASSERT_TRUE(from.c.SendTextToChannel(to, wire));
        ASSERT_TRUE(PumpUntil([&] { return at.TextFrom(from, wire); })) << wire;
        const auto pause = std::chrono::steady_clock::now() + 60ms;
        PumpUntil([&] { return std::chrono::steady_clock::now() >= pause; });
    };
    say(a, *day, chat("hi & <b>all</b>"), b);
    say(b, *day, chat("hello anna"), phone);
    say(a, *day, mumble::EncodeChatText({"<anna7:Seeking>", "MatchStatus:Seeking", "blank"}), b);
    say(phone, *day, chat("from the phone"), b);
    const std::string secret = chat("a secret of the night");
    ASSERT_TRUE(a.c.SendTextToChannel(*night, secret));
    // Written from the night channel to the table: a table line.
    say(a, *day, chat("back to the table"), b);
    EXPECT_FALSE(b.TextFrom(a, secret));

    ASSERT_TRUE(anaGame_.Expect(D::FT_GAME, D::GAME_DONE, 120000)) << "the match did not end";
    std::optional<std::string> bytes;
    S().WithStore([&](devserver::Store& s) {
        const auto list = s.RecordsOf(ana_.id);
        if (!list.empty()) bytes = s.RecordFor(ana_.id, list[0].id);
    });
    ASSERT_TRUE(bytes);
    const auto rec = replay::Decode(*bytes, "the stored record");
    ASSERT_TRUE(rec);
    const std::vector<std::pair<int, std::string>> want{
        {anaSeat_, "hi & <b>all</b>"}, {bobSeat_, "hello anna"}, {anaSeat_, "back to the table"}};
    ASSERT_EQ(rec->chat.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(rec->chat[i].seat, want[i].first) << i;
        EXPECT_EQ(rec->chat[i].text, want[i].second) << i;
        if (i > 0) {
            EXPECT_GT(rec->chat[i].ms, rec->chat[i - 1].ms) << i;
        }
    }
    for (const Creds& c : {ana_, bob_}) EXPECT_FALSE(LogHas(c.hash));
    EXPECT_EQ(LogCount("chat recorder"), 0);
}

}  // namespace
}  // namespace devtest
