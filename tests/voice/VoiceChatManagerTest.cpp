/*
 * Runs VoiceChatManager wrappers against an in-process voice server and checks what they raise,
 * log and leave on that server. A typical test makes players through the fixture, calls a wrapper,
 * steps engine frames, then compares the player's event lines, the captured log and the server's
 * member and text lists. Requests complete on later frames, so a check placed before Frames()
 * looks at the pending state and one after it at the result. Server fields such as loginDelay or
 * failConnect are set before the call they should affect. The secret tests build managers and
 * servers of their own, but still share the fixture's engine.
 */
#include <gtest/gtest.h>

#include <regex>

#include "engine/Log.h"
#include "voice/AccessToken.h"
#include "voice/VoiceFixture.h"

using namespace qvtest;
using voice::ConnectionState;
using voice::LoginState;
using Cap = VoiceChatManager::ChatCapability;
using Sent = VoiceChatManager::TextMessageState;

namespace {

// The empty subclasses give each group its own suite name in the test output. The fixture is
// constructed anew for every test, so logins, rooms and failure settings on the server do not
// carry over from one test to the next.
class VoiceLogin : public VoiceWorld {};
class VoiceChannels : public VoiceWorld {};
class VoiceText : public VoiceWorld {};
class VoiceTransmission : public VoiceWorld {};
class VoiceRestart : public VoiceWorld {};
class VoiceSecret : public VoiceWorld {};

// A service that is not the in-process one: it refuses to be given the
// development key.
class RemoteLikeService : public voice::VoiceService {
  public:
    // Clients still come from the wrapped service, so traffic reaches the same in-process server;
    // only the answer about the development key differs.
    explicit RemoteLikeService(voice::VoiceService& inner) : inner_(inner) {}
    std::unique_ptr<voice::VoiceClient> CreateClient() override { return inner_.CreateClient(); }
    bool AcceptsDevelopmentKey() const override { return false; }

  private:
    // Held by reference, so the wrapped service must outlive this object. The tests declare it
    // first for that reason.
    voice::VoiceService& inner_;
};

}  // namespace

TEST_F(VoiceLogin, StatesAdvanceOnLaterFramesAndLoggedInIsRaisedOnce) {
    auto a = Player();
    engine::LogCapture log;
    a->voice->Login("Ana4", "Ana-12");
    // Two states are compared: the session turns to LoggingIn inside the call, while the wrapper's
    // own LoginState follows only when a frame delivers the change.
    EXPECT_EQ(a->voice->LoginSession->State(), LoginState::LoggingIn);
    EXPECT_EQ(a->voice->LoginState, LoginState::LoggedOut);  // nothing is delivered inline
    EXPECT_TRUE(a->events.lines.empty());
    Frames();
    EXPECT_EQ(a->voice->LoginState, LoginState::LoggedIn);
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"voice: logging in", "voice: logged in as Ana4"}));
    EXPECT_EQ(a->events.Count("in"), 1u);
    EXPECT_TRUE(server->IsOnline("Ana-12"));
    EXPECT_EQ(a->voice->accountId().displayName, "Ana4");
    // The same adjustment is expected on the fresh client after RestartClient, so it has to be
    // applied per client and not just once per wrapper.
    EXPECT_EQ(a->voice->client()->OutputVolumeAdjustment(), 10);

    // Logging in again on a live session starts nothing new.
    a->voice->Login("Ana4", "Ana-12");
    Frames();
    EXPECT_EQ(a->events.Count("in"), 1u);
    // Counted on the server as well, because a second login could be accepted there without a
    // second "in" line showing up here.
    EXPECT_EQ(server->loginsAccepted, 1u);
}

TEST_F(VoiceLogin, EmptyUniqueIdBecomesARandomGuid) {
    auto a = Player();
    auto b = Player();
    a->voice->Login("Ana4", "");
    b->voice->Login("Bob1", "");
    Frames();
    // The pattern is that of a version 4 UUID in lower case: the third group starts with 4 and the
    // fourth with 8, 9, a or b. A value with the right length but other digits in those two places
    // does not match.
    const std::regex guid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    EXPECT_TRUE(std::regex_match(a->voice->accountId().name, guid)) << a->voice->accountId().name;
    // Two players of one process must get different ids, otherwise the server could not tell their
    // accounts apart.
    EXPECT_NE(a->voice->accountId().name, b->voice->accountId().name);
    EXPECT_EQ(a->voice->LoginState, LoginState::LoggedIn);
}

TEST_F(VoiceLogin, FailedLoginsAreLoggedAndLeaveTheClientLoggedOut) {
    // Each row overwrites both server fields and the key, so no row inherits a failure from the
    // one before. In the second row only the wrapper's key changes; the server keeps kKey and
    // therefore rejects the signature.
    struct Case {
        const char* what;
        std::string failLogin;
        double loginDelay;
        std::string key;
        const char* logPart;
    } cases[] = {
        {"service error", "service unavailable", 0, kKey, "service unavailable"},
        {"another key", "", 0, "some-other-key", "access token rejected"},
        // The token lives 90 seconds; a login that takes longer is refused.
        {"token expired", "", 91, kKey, "access token expired"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        server->failLogin = c.failLogin;
        server->loginDelay = c.loginDelay;
        auto s = Settings();
        s.tokenKey = c.key;
        auto a = Player(s);
        engine::LogCapture log;
        a->voice->Login("Ana4", "Ana-12");
        // The wait must pass the server's delay before the outcome can be read. With a delay of 0
        // it runs 0.1 seconds of frames, with 91 it runs 91.1 seconds of engine time, just beyond
        // the token's lifetime.
        Wait(server->loginDelay + 0.1);
        EXPECT_TRUE(log.Contains(c.logPart));
        EXPECT_EQ(a->voice->LoginSession->State(), LoginState::LoggedOut);
        EXPECT_FALSE(a->events.Has("in"));
        EXPECT_FALSE(server->IsOnline("Ana-12"));
    }
    // Keeps the closing check independent of which row ran last.
    server->failLogin.clear();
    // Within the lifetime the same slow login goes through.
    server->loginDelay = 89;
    // Uses the default settings again, so the key matches the server's and only the delay of 89
    // seconds is left to test.
    auto a = Player();
    a->voice->Login("Ana4", "Ana-12");
    Wait(89.1);
    EXPECT_EQ(a->voice->LoginState, LoginState::LoggedIn);
}

TEST_F(VoiceLogin, LogoutRaisesLoggedOutOnceAndEndsTheSession) {
    auto a = Player();
    a->voice->Logout();  // no session yet: nothing happens
    EXPECT_FALSE(a->events.Has("out"));
    Seat(*a, "Ana4", "Ana-12");
    a->voice->Logout();
    // Unlike the login event, this one is raised inside Logout() before a frame has run. The
    // session state and the server's lists are checked only after Frames().
    EXPECT_EQ(a->events.Count("out"), 1u);
    a->voice->Logout();  // already logging out
    Frames();
    EXPECT_EQ(a->events.Count("out"), 1u);
    EXPECT_EQ(a->voice->LoginSession->State(), LoginState::LoggedOut);
    EXPECT_FALSE(server->IsOnline("Ana-12"));
    // The player was never told to leave the room, so logging out has to take it out of its
    // channels too.
    EXPECT_TRUE(server->Members("room1").empty());
}

TEST_F(VoiceChannels, TwoPlayersSeeEachOtherJoinAndLeave) {
    auto a = Player();
    auto b = Player();
    Seat(*a, "Ana4", "Ana-12");
    Seat(*b, "Bob1", "Bob-3");
    // Members lists display names in the order of joining, while the event lines carry the unique
    // ids.
    EXPECT_EQ(server->Members("room1"), (std::vector<std::string>{"Ana4", "Bob1"}));
    EXPECT_TRUE(a->events.Has("+Ana-12@room1"));
    EXPECT_TRUE(a->events.Has("+Bob-3@room1"));
    EXPECT_TRUE(b->events.Has("+Bob-3@room1"));
    // Bob joined second, so this line shows that a newcomer is also told about the members who
    // were there before.
    EXPECT_TRUE(b->events.Has("+Ana-12@room1"));
    auto ch = Channel(*a, "room1");
    ASSERT_TRUE(ch);
    EXPECT_EQ(ch->AudioState(), ConnectionState::Connected);
    EXPECT_EQ(ch->TextState(), ConnectionState::Connected);
    EXPECT_EQ(a->voice->TransmittingSession(), ch);
    int self = 0;
    // IsSelf() adds 0 or 1 per participant. With two people in the room the sum must be exactly 1,
    // which rules out both a missing own entry and a wrong mark on Bob.
    for (auto& p : ch->Participants()) self += p->IsSelf();
    EXPECT_EQ(self, 1);

    b->voice->DisconnectAllChannels();
    Frames();
    EXPECT_TRUE(a->events.Has("-Bob-3@room1"));
    EXPECT_EQ(server->Members("room1"), std::vector<std::string>{"Ana4"});
    // Leaving drops the channel session with its watchers.
    EXPECT_TRUE(b->voice->ActiveChannels().empty());
    EXPECT_EQ(b->voice->TransmittingSession(), nullptr);
}

TEST_F(VoiceChannels, JoiningTwiceWatchesOnceAndJoinNeedsALogin) {
    auto a = Player();
    engine::LogCapture log;
    // There is no login session yet, so the request is only logged and the later Seat starts from
    // a clean state.
    a->voice->JoinChannel("room1", voice::ChannelType::NonPositional, Cap::TextAndAudio, true);
    EXPECT_TRUE(log.Contains("Cannot join a channel when not logged in."));
    Seat(*a, "Ana4", "Ana-12");
    // Seat has already joined room1, which makes this the duplicate. If it attached a second set
    // of watchers, Bob's arrival below would be written twice.
    a->voice->JoinChannel("room1", voice::ChannelType::NonPositional, Cap::TextAndAudio, true);
    Frames();
    auto b = Player();
    Seat(*b, "Bob1", "Bob-3");
    EXPECT_EQ(a->events.Count("+Bob-3@room1"), 1u);
    // Leave and join again: the new channel session is watched once as well.
    a->voice->DisconnectAllChannels();
    Frames();
    a->voice->JoinChannel("room1", voice::ChannelType::NonPositional, Cap::TextAndAudio, true);
    Frames();
    // The count runs over the whole test: one line from Bob's arrival and one from Ana's new
    // session finding him there. Watchers left over from the old session would push it above 2.
    EXPECT_EQ(a->events.Count("+Bob-3@room1"), 2u);
    b->voice->SendTextMessage("hi");
    Frames();
    EXPECT_EQ(a->events.Count("text Bob1: hi"), 1u);
}

TEST_F(VoiceChannels, AFailedConnectIsLoggedWithTheServiceError) {
    auto a = Player();
    a->voice->Login("Ana4", "Ana-12");
    Frames();
    // Set after the login has completed, so the channel connect is the step that fails.
    server->failConnect = "channel full";
    engine::LogCapture log;
    a->voice->JoinChannel("room1", voice::ChannelType::NonPositional, Cap::TextAndAudio, true);
    Frames();
    EXPECT_TRUE(log.Contains("Could not connect to voice channel: channel full"));
    EXPECT_TRUE(server->Members("room1").empty());
    // The channel can be joined once the service lets it.
    server->failConnect.clear();
    a->voice->JoinChannel("room1", voice::ChannelType::NonPositional, Cap::TextAndAudio, true);
    Frames();
    EXPECT_EQ(server->Members("room1"), std::vector<std::string>{"Ana4"});
}

TEST_F(VoiceText, MessagesReachEveryMemberWithTheSendersDisplayName) {
    auto a = Player();
    auto b = Player();
    Seat(*a, "Ana4", "Ana-12");
    Seat(*b, "Bob1", "Bob-3");
    // Braces and angle brackets are in the text on purpose: it must arrive unchanged, without
    // being used as a format string or as markup.
    EXPECT_EQ(a->voice->SendTextMessage("{0} hello <b>"), Sent::Sent);
    // Sent is returned before anything is delivered. Calling back() relies on the list not being
    // empty, which holds because Seat has already produced an "in" line.
    EXPECT_TRUE(a->events.lines.back() != "text Ana4: {0} hello <b>");  // not inline
    Frames();
    EXPECT_TRUE(a->events.Has("text Ana4: {0} hello <b>"));  // the sender sees its own line
    EXPECT_TRUE(b->events.Has("text Ana4: {0} hello <b>"));
    auto texts = server->Texts("room1");
    ASSERT_EQ(texts.size(), 1u);
    // The stored message names the sender by unique id, whereas the event lines above show the
    // display name Ana4.
    EXPECT_EQ(texts[0].sender.name, "Ana-12");
    EXPECT_EQ(texts[0].applicationStanzaNamespace, "");

    // Presence text carries its namespace and body.
    voice::ChannelId room = a->voice->MakeChannelId("room1");
    EXPECT_EQ(a->voice->SendTextMessage("<Ana4:Seeking>", &room, "MatchStatus:Seeking", "blank"),
              Sent::Sent);
    Frames();
    // The variable holds a copy taken before the second message, so the list must be fetched again
    // to see it.
    texts = server->Texts("room1");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].applicationStanzaNamespace, "MatchStatus:Seeking");
    EXPECT_EQ(texts[1].applicationStanzaBody, "blank");
    // None of the sends above may have called the notice for a missing connection.
    EXPECT_TRUE(a->notConnected.empty());
}

TEST_F(VoiceText, WhatCannotBeSentSaysSoAndSendsNothing) {
    auto a = Player();
    // Not logged in, no channel.
    EXPECT_EQ(a->voice->SendTextMessage("hi"), Sent::NotSent);
    // The wrapper passes a text key, not a translated sentence, to the callback that the fixture
    // stores here.
    EXPECT_EQ(a->notConnected, std::vector<std::string>{"IDS_NOTCONNECTEDYET"});
    EXPECT_EQ(a->voice->SendTextMessage(""),
              Sent::NotSent);  // without a channel even empty text says so

    // Text still connecting.
    server->textConnectDelay = 1.0;
    Seat(*a, "Ana4", "Ana-12");
    ASSERT_EQ(Channel(*a, "room1")->TextState(), ConnectionState::Connecting);
    EXPECT_EQ(a->voice->SendTextMessage("hi"), Sent::NotSent);
    // Three notices so far: "hi" and the empty text without a channel, then "hi" while connecting.
    EXPECT_EQ(a->notConnected.size(), 3u);
    Wait(1.1);
    // The connection is checked before the text. The same empty string gave NotSent above and
    // gives Empty now that the channel is connected, this time without a notice.
    EXPECT_EQ(a->voice->SendTextMessage(""), Sent::Empty);
    EXPECT_EQ(a->notConnected.size(), 3u);
    EXPECT_EQ(a->voice->SendTextMessage("hi"), Sent::Sent);
    Frames();
    EXPECT_EQ(server->Texts("room1").size(), 1u);

    // A channel that was never joined.
    voice::ChannelId other = a->voice->MakeChannelId("elsewhere");
    EXPECT_EQ(a->voice->SendTextMessage("hi", &other), Sent::NotSent);

    // The service refusing a send is logged.
    server->failSend = "rate limited";
    engine::LogCapture log;
    // Sent means that the message was handed over, not that the service took it. The refusal comes
    // on a later frame and shows only in the log, while the room keeps its single text.
    EXPECT_EQ(a->voice->SendTextMessage("again"), Sent::Sent);
    Frames();
    EXPECT_TRUE(log.Contains("SendTextMessage failed with exception rate limited"));
    EXPECT_EQ(server->Texts("room1").size(), 1u);
}

TEST_F(VoiceText, TextOnlyChannelCarriesTextWithoutAudio) {
    auto a = Player();
    auto b = Player();
    // Seat cannot be used here because it joins with audio. The tuples carry plain pointers, so a
    // and b keep ownership of the players.
    for (auto [p, d, u] :
         {std::tuple{a.get(), "Ana4", "Ana-12"}, std::tuple{b.get(), "Bob1", "Bob-3"}}) {
        p->voice->Login(d, u);
        Frames();
        p->voice->JoinChannel("room1", voice::ChannelType::NonPositional, Cap::TextOnly, true);
        Frames();
    }
    auto ch = Channel(*a, "room1");
    EXPECT_EQ(ch->AudioState(), ConnectionState::Disconnected);
    EXPECT_EQ(ch->TextState(), ConnectionState::Connected);
    // Bob is marked as speaking before the frames run, so the missing speak line at the end is due
    // to the channel having no audio and not to silence.
    server->Speak("Bob-3", true);
    EXPECT_EQ(a->voice->SendTextMessage("text only"), Sent::Sent);
    Frames();
    EXPECT_TRUE(b->events.Has("text Ana4: text only"));
    EXPECT_FALSE(a->events.Has("speak Bob-3@room1"));
}

TEST_F(VoiceTransmission, SpeechIsHeardOnlyInTheTransmittingChannelAndNotWhileMuted) {
    auto a = Player();
    auto b = Player();
    Seat(*a, "Ana4", "Ana-12");
    Seat(*b, "Bob1", "Bob-3");
    for (auto* p : {a.get(), b.get()}) {
        // The last argument decides whether the new channel takes over transmission; with false
        // the first one keeps it.
        p->voice->JoinChannel("room1_2", voice::ChannelType::NonPositional, Cap::TextAndAudio,
                              false);
    }
    Frames();
    // Joining the night channel without a switch keeps transmitting into the match channel.
    EXPECT_EQ(a->voice->TransmittingSession()->Channel().name, "room1");

    server->Speak("Ana-12", true, 0.7);
    Frames();
    EXPECT_TRUE(b->events.Has("speak Ana-12@room1"));
    EXPECT_FALSE(b->events.Has("speak Ana-12@room1_2"));
    EXPECT_TRUE(a->events.Has("speak Ana-12@room1"));  // the own seat lights too

    // Ana is still marked as speaking, so the switch alone must end her speech in room1 and start
    // it in room1_2, with no new Speak call.
    a->voice->SetTransmittingSession(Channel(*a, "room1_2"));
    Frames();
    EXPECT_TRUE(b->events.Has("quiet Ana-12@room1"));
    EXPECT_TRUE(b->events.Has("speak Ana-12@room1_2"));
    EXPECT_EQ(a->voice->TransmittingSession()->Channel().name, "room1_2");
    a->voice->SetTransmittingSession(nullptr);  // none: nothing changes
    EXPECT_EQ(a->voice->TransmittingSession()->Channel().name, "room1_2");

    a->voice->MuteInputDevices(true);
    EXPECT_TRUE(a->voice->InputDevicesMuted());
    Frames();
    EXPECT_TRUE(b->events.Has("quiet Ana-12@room1_2"));
    // Cleared so that the comparison below is exact: unmuting must yield one line, in the
    // transmitting channel only. Speech resumes because the server still has Ana speaking.
    b->events.lines.clear();
    a->voice->MuteInputDevices(false);
    Frames();
    EXPECT_EQ(b->events.lines, std::vector<std::string>{"speak Ana-12@room1_2"});
}

TEST_F(VoiceTransmission, AudioGoingDownSilencesEveryParticipant) {
    auto a = Player();
    auto b = Player();
    Seat(*a, "Ana4", "Ana-12");
    Seat(*b, "Bob1", "Bob-3");
    server->Speak("Bob-3", true);
    Frames();
    ASSERT_TRUE(a->events.Has("speak Bob-3@room1"));
    // Drops the speak line and everything before it, so the quiet lines checked below can only
    // come from the audio going down.
    a->events.lines.clear();
    bool done = false;
    // The callback writes to a local by reference, so the frames that deliver it must run before
    // the test returns.
    Channel(*a, "room1")->BeginSetAudioConnected(false, false, [&](const std::string&) {
        done = true;
    });
    Frames();
    EXPECT_TRUE(done);
    EXPECT_TRUE(a->events.Has("quiet Bob-3@room1"));
    // Ana never spoke, yet a quiet line is expected for her too: silence is raised for each
    // participant, not just for those who were talking.
    EXPECT_TRUE(a->events.Has("quiet Ana-12@room1"));
    // Text stays, so the channel does too.
    ASSERT_TRUE(Channel(*a, "room1"));
    EXPECT_EQ(Channel(*a, "room1")->TextState(), ConnectionState::Connected);
}

TEST_F(VoiceRestart, RestartDropsTheLoginAndAFreshClientWorks) {
    auto a = Player();
    auto b = Player();
    Seat(*a, "Ana4", "Ana-12");
    Seat(*b, "Bob1", "Bob-3");
    a->voice->RestartClient();
    // Everything on the wrapper's side is reset within the call, before a frame runs. The server
    // and the other player learn of it only after Frames().
    EXPECT_EQ(a->voice->LoginSession, nullptr);
    EXPECT_EQ(a->voice->LoginState, LoginState::LoggedOut);
    EXPECT_EQ(a->voice->accountId().name, "");
    EXPECT_TRUE(a->voice->ActiveChannels().empty());
    EXPECT_TRUE(a->voice->client()->IsInitialized());
    EXPECT_EQ(a->voice->client()->OutputVolumeAdjustment(), 10);
    Frames();
    EXPECT_FALSE(server->IsOnline("Ana-12"));
    EXPECT_TRUE(b->events.Has("-Ana-12@room1"));
    // Nothing of the old client reaches the wrapper afterwards.
    a->events.lines.clear();
    // Bob is still in room1, so the room has a live message that the dropped client would have
    // received.
    b->voice->SendTextMessage("still there?");
    Frames();
    EXPECT_TRUE(a->events.lines.empty());

    Seat(*a, "Ana7", "Ana-12");
    // The same unique id may log in again with another display name. Bob comes first now because
    // Ana's place was given up and she joined anew.
    EXPECT_EQ(server->Members("room1"), (std::vector<std::string>{"Bob1", "Ana7"}));
}

TEST_F(VoiceSecret, TheTokenKeyAndTokensNeverReachTheLog) {
    const std::string key = "s3cr3t-k3y-value";
    // A separate server with its own key is used, on the fixture's engine so that Frames() still
    // drives it. The fixture's server takes no part.
    auto own = std::make_shared<voice::InProcessVoiceServer>(key);
    voice::InProcessVoiceService svc(own, engine);
    engine::LogCapture log;
    {
        // The managers live in an inner scope so that they are destroyed while the log is still
        // being captured, which brings anything logged on the way out into the search below.
        voice::VoiceSettings s;
        s.tokenKey = key;
        VoiceChatManager a(engine, svc, s);
        VoiceChatManager b(engine, svc, Settings());  // a wrong key: every token fails
        own->failConnect = "";
        a.Login("Ana4", "Ana-12");
        b.Login("Bob1", "Bob-3");
        Frames();
        a.JoinChannel("room1", voice::ChannelType::NonPositional, Cap::TextAndAudio, true);
        b.JoinChannel("room1", voice::ChannelType::NonPositional, Cap::TextAndAudio, true);
        Frames();
        // Makes the next send fail, since a failed send is logged and that line must not quote the
        // message.
        own->failSend = "nope";
        a.SendTextMessage(key);  // even a player pasting the key into chat is not logged
        Frames();
        a.RestartClient();
        a.Logout();
    }
    // Without this, an empty capture would let the search loop pass without having looked at
    // anything.
    ASSERT_FALSE(log.Lines().empty());
    voice::TokenClaims probe{"quorvix", "login", "", "", 0, 0};
    std::string signaturePart = voice::MakeToken(probe, key);
    for (auto& line : log.Lines()) {
        EXPECT_EQ(line.find(key), std::string::npos) << line;
        EXPECT_EQ(line.find("eyJ"), std::string::npos) << line;  // no encoded token payload
    }
    // Confirms that both paths really ran: the login with the right key was accepted and the one
    // with the wrong key was not.
    EXPECT_EQ(own->loginsAccepted, 1u);
}

TEST_F(VoiceSecret, UnconfiguredSettingsAreReportedByNameOnly) {
    // The first two rows use identical settings and differ only in the service, which shows that
    // the development key is reported just where the service does not accept it. The last four
    // break one field each on the in-process service.
    struct Case {
        const char* what;
        std::function<void(voice::VoiceSettings&)> change;
        bool remote;
        bool reported;
    } cases[] = {
        {"defaults, in-process", [](voice::VoiceSettings&) {}, false, false},
        {"development key, real service", [](voice::VoiceSettings&) {}, true, true},
        {"own key, real service", [](voice::VoiceSettings& s) { s.tokenKey = "k-123"; }, true,
         false},
        {"empty key", [](voice::VoiceSettings& s) { s.tokenKey.clear(); }, false, true},
        {"empty server", [](voice::VoiceSettings& s) { s.serverAddress.clear(); }, false, true},
        {"empty domain", [](voice::VoiceSettings& s) { s.domain.clear(); }, false, true},
        {"empty issuer", [](voice::VoiceSettings& s) { s.tokenIssuer.clear(); }, false, true},
    };
    RemoteLikeService remote(service);
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from default settings and not from the fixture's Settings(), which would replace
        // the development key.
        voice::VoiceSettings s;
        c.change(s);
        engine::LogCapture log;
        // The capture begins before construction because the report is made there; no login is
        // needed. The cast gives both branches of the conditional a common type, as the two
        // service classes differ.
        VoiceChatManager m(engine, c.remote ? static_cast<voice::VoiceService&>(remote) : service,
                           s);
        EXPECT_EQ(log.Contains("must be replaced"), c.reported);
        for (auto& line : log.Lines())
            EXPECT_EQ(line.find(voice::kDevelopmentTokenKey), std::string::npos);
    }
    // The development key signs nothing for a real service, so its login fails.
    auto devServer = std::make_shared<voice::InProcessVoiceServer>(voice::kDevelopmentTokenKey);
    // This server is given the development key itself, so a token signed with it would match. The
    // login must therefore fail because the service answers that it does not accept that key.
    voice::InProcessVoiceService inner(devServer, engine);
    RemoteLikeService real(inner);
    VoiceChatManager m(engine, real, voice::VoiceSettings{});
    m.Login("Ana4", "Ana-12");
    Frames();
    EXPECT_EQ(m.LoginSession->State(), LoginState::LoggedOut);
    EXPECT_EQ(devServer->loginsAccepted, 0u);
}
