// Against a real voice server on loopback. Waiting for the server is polling
// with a generous real-time bound; the connections' own clock stands still
// unless a test moves it, so no deadline of theirs fires while the server is
// slow.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <thread>

#include "devserver/VoiceHost.h"
#include "engine/Log.h"
#include "mumble/Connection.h"
#include "tests/devserver/TestVoiceHost.h"

using namespace mumble;
using namespace std::chrono_literals;

namespace {

struct Client {
    Connection c;
    std::vector<Event> events;
    explicit Client(Options o) : c(std::move(o)) {}
    bool Saw(Event::Kind k, const std::function<bool(const Event&)>& also = {}) const {
        return std::any_of(events.begin(), events.end(),
                           [&](const Event& e) { return e.kind == k && (!also || also(e)); });
    }
};

class MumbleLive : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!qvtest::TestVoiceHost::Installed()) GTEST_SKIP() << "murmurd is not installed";
        ASSERT_TRUE(voice_.Start()) << voice_.Host()->Error();
        server_ = voice_.Host();
    }
    void TearDown() override {
        clients_.clear();
        voice_.Stop();
    }

    Client& Connect(const std::string& name, const std::string& password,
                    const std::string& pin = "") {
        Options o;
        o.host = "127.0.0.1";
        o.port = server_->Port();
        o.username = name;
        o.password = password;
        o.pinnedSha256 = pin;
        clients_.push_back(std::make_unique<Client>(o));
        clients_.back()->c.Start(now_);
        return *clients_.back();
    }

    // Polls every client until `done` holds or the bound passes.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = 30s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            for (auto& cl : clients_) {
                cl->c.Poll(now_);
                while (auto e = cl->c.NextEvent()) cl->events.push_back(std::move(*e));
            }
            if (done()) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(2ms);
        }
    }

    bool LogIn(Client& a) {
        return PumpUntil([&] { return a.c.IsReady() || a.c.GetState() == State::Closed; }) &&
               a.c.IsReady();
    }

    const std::string& AdminPassword() const { return server_->SuperUserPassword(); }

    qvtest::TestVoiceHost voice_{"mumble"};
    devserver::VoiceHost* server_ = nullptr;
    std::vector<std::unique_ptr<Client>> clients_;
    double now_ = 0;
};

std::uint32_t SessionOf(const Connection& c, const std::string& name) {
    for (const auto& [s, u] : c.Users())
        if (u.name == name) return s;
    return 0;
}

}  // namespace

TEST_F(MumbleLive, TwoClientsMeetTalkAndHearEachOther) {
    engine::LogCapture log;
    Client& admin = Connect("SuperUser", AdminPassword());
    Client& bob = Connect("bob", "");
    ASSERT_TRUE(LogIn(admin));
    ASSERT_TRUE(LogIn(bob));
    ASSERT_TRUE(PumpUntil([&] {
        return SessionOf(admin.c, "bob") == bob.c.Session() &&
               SessionOf(bob.c, "SuperUser") == admin.c.Session();
    }));

    // Text both ways in the root channel.
    ASSERT_TRUE(admin.c.SendTextToChannel(kRootChannel, "day one"));
    ASSERT_TRUE(PumpUntil([&] {
        return bob.Saw(Event::Kind::Text, [&](const Event& e) {
            return e.text == "day one" && e.session == admin.c.Session();
        });
    }));
    ASSERT_TRUE(bob.c.SendTextToChannel(kRootChannel, "hello back"));
    ASSERT_TRUE(PumpUntil([&] {
        return admin.Saw(Event::Kind::Text, [&](const Event& e) { return e.text == "hello back"; });
    }));

    // A channel made, joined, and the other moved into it.
    ASSERT_TRUE(admin.c.CreateChannel(kRootChannel, "match-1", false));
    ASSERT_TRUE(
        PumpUntil([&] { return admin.c.FindChannel(kRootChannel, "match-1").has_value(); }));
    const std::uint32_t room = *admin.c.FindChannel(kRootChannel, "match-1");
    ASSERT_TRUE(admin.c.JoinChannel(room));
    ASSERT_TRUE(admin.c.MoveUser(bob.c.Session(), room));
    ASSERT_TRUE(PumpUntil([&] {
        const User* a = bob.c.FindUser(admin.c.Session());
        const User* b = bob.c.FindUser(bob.c.Session());
        return a && b && a->channel == room && b->channel == room;
    }));

    // One Opus frame from one arrives whole at the other (from the guest:
    // the server never lets SuperUser speak).
    VoicePacket v;
    v.sequence = 42;
    v.opus = {0x08, 0x13, 0x37, 0xC0, 0xFF, 0x00, 0x7A};
    ASSERT_TRUE(bob.c.SendVoice(v));
    ASSERT_TRUE(PumpUntil([&] { return admin.Saw(Event::Kind::Voice); }));
    const auto heard = std::find_if(admin.events.begin(), admin.events.end(),
                                    [](const Event& e) { return e.kind == Event::Kind::Voice; });
    EXPECT_EQ(heard->voice.session, bob.c.Session());
    EXPECT_EQ(heard->voice.sequence, 42);
    EXPECT_EQ(heard->voice.opus, v.opus);

    for (const auto& line : log.Lines())
        EXPECT_EQ(line.find(AdminPassword()), std::string::npos) << line;
}

// Access rules set through the ACL message hold on the server: a channel
// closed to everyone but its members refuses a guest who asks to enter.
TEST_F(MumbleLive, AnAclClosesAChannelToOthers) {
    Client& admin = Connect("SuperUser", AdminPassword());
    Client& bob = Connect("bob", "");
    ASSERT_TRUE(LogIn(admin));
    ASSERT_TRUE(LogIn(bob));
    ASSERT_TRUE(admin.c.CreateChannel(kRootChannel, "day", false));
    ASSERT_TRUE(admin.c.CreateChannel(kRootChannel, "night", false));
    ASSERT_TRUE(PumpUntil([&] {
        return bob.c.FindChannel(kRootChannel, "day") && bob.c.FindChannel(kRootChannel, "night");
    }));
    const std::uint32_t day = *bob.c.FindChannel(kRootChannel, "day");
    const std::uint32_t night = *bob.c.FindChannel(kRootChannel, "night");
    Acl acl;
    acl.channel = night;
    acl.inheritAcls = false;
    AclEntry none;
    none.group = "all";
    none.deny = perm::Enter | perm::Speak | perm::TextMessage;
    acl.entries.push_back(none);
    ASSERT_TRUE(admin.c.SetAcl(acl));
    // The server takes the rules in order of arrival: a round trip after
    // them (a text) shows they are in place.
    ASSERT_TRUE(admin.c.SendTextToUser(bob.c.Session(), "rules set"));
    ASSERT_TRUE(PumpUntil([&] { return bob.Saw(Event::Kind::Text); }));
    ASSERT_TRUE(bob.c.JoinChannel(day));
    ASSERT_TRUE(PumpUntil([&] { return bob.c.FindUser(bob.c.Session())->channel == day; }));
    ASSERT_TRUE(bob.c.JoinChannel(night));
    ASSERT_TRUE(PumpUntil([&] { return bob.Saw(Event::Kind::Denied); }));
    EXPECT_EQ(bob.c.FindUser(bob.c.Session())->channel, day);
}

TEST_F(MumbleLive, AWrongPasswordIsRejected) {
    engine::LogCapture log;
    Client& eve = Connect("SuperUser", "not-the-password");
    ASSERT_TRUE(PumpUntil([&] { return eve.c.GetState() == State::Closed; }));
    ASSERT_TRUE(eve.Saw(Event::Kind::Rejected));
    EXPECT_EQ(eve.events.back().code, 3);  // wrong user password
    EXPECT_FALSE(eve.Saw(Event::Kind::Lost));
    EXPECT_FALSE(log.Contains("not-the-password"));
}

TEST_F(MumbleLive, AServerKilledMidSessionIsALostConnection) {
    Client& bob = Connect("bob", "");
    ASSERT_TRUE(LogIn(bob));
    // At once, as a crash would end it.
    ::kill(server_->Pid(), SIGKILL);
    ASSERT_TRUE(PumpUntil([&] { return bob.Saw(Event::Kind::Lost); }));
    EXPECT_EQ(bob.c.GetState(), State::Closed);
    EXPECT_FALSE(bob.c.SendTextToChannel(kRootChannel, "anyone?"));
}

TEST_F(MumbleLive, OnlyThePinnedCertificateIsTakenWhenOneIsPinned) {
    Client& first = Connect("bob", "");
    ASSERT_TRUE(LogIn(first));
    const std::string fingerprint = first.c.PeerFingerprint();
    ASSERT_EQ(fingerprint.size(), 64u);

    Client& wrong = Connect("mallory", "", std::string(64, '0'));
    ASSERT_TRUE(PumpUntil([&] { return wrong.c.GetState() == State::Closed; }));
    ASSERT_TRUE(wrong.Saw(Event::Kind::Lost, [](const Event& e) {
        return e.text.find("does not match the pinned fingerprint") != std::string::npos;
    }));

    Client& pinned = Connect("carol", "", fingerprint);
    EXPECT_TRUE(LogIn(pinned));
}

// The keep-alive and the silence bound run on the connection's clock.
TEST_F(MumbleLive, KeepAliveOnTheClockAndSilenceEndsTheSession) {
    Client& bob = Connect("bob", "");
    ASSERT_TRUE(LogIn(bob));
    EXPECT_EQ(bob.c.PingsSent(), 0u);
    now_ += 15;
    bob.c.Poll(now_);
    EXPECT_EQ(bob.c.PingsSent(), 1u);
    // The server answers the ping; its answer keeps the session alive.
    ASSERT_TRUE(PumpUntil([&] { return bob.c.IsReady(); }));
    // Thirty seconds of nothing at all, in one step of the clock.
    for (int i = 0; i < 5 && bob.c.IsReady(); ++i) {
        now_ += 31;
        bob.c.Poll(now_);
    }
    EXPECT_EQ(bob.c.GetState(), State::Closed);
    std::vector<Event> events;
    while (auto e = bob.c.NextEvent()) events.push_back(*e);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, Event::Kind::Lost);
}
