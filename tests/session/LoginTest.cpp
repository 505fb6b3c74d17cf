/*
 * Follows an account from sign-in, registration or a social token to the screens, saved prefs and
 * packets that result. A successful account reply saves the id and hash and leads to a sign-in on
 * a fresh connection, and a token kept from a social attempt is then sent as a link behind it.
 * Tests about screens put replies in the queue with Receive; tests about traffic use a FakeServer
 * and tell the steps apart by connection number. There each reply must be queued before the frame
 * meant to handle it.
 */
#include <gtest/gtest.h>

#include "engine/Log.h"
#include "net/Define.h"
#include "protocol/Login.h"
#include "session/FakeServer.h"
#include "session/LoadingScreenPanel.h"
#include "session/MainPanel.h"
#include "session/PopUpConPanel.h"
#include "session/RegisterPanel.h"
#include "session/SocialLogins.h"
#include "session/TestClient.h"
#include "ui/PopUpNoticePanel.h"

using namespace qvtest;
namespace Define = FTServerCore::Define;
using FTServerCore::FPacket;

namespace {

// Prefs of a client that already has an account; with them the first frame starts a sign-in
// instead of opening registration.
const std::vector<std::pair<std::string, std::string>> kSaved = {{"UserID", "id-1"},
                                                                 {"UserHash", "h-1"}};

// A refused sign-in carries no version: nullopt leaves it out.
FPacket SignInReply(std::uint8_t result, std::optional<int32_t> version) {
    return protocol::Encode(
        protocol::login::SignIn{.result = result, .version = version.value_or(0)});
}

// The result is fixed at SUCCESS. Failed replies carry no id or hash and are written out byte by
// byte in the tests.
FPacket AccountReply(std::uint8_t sub, const std::string& id, const std::string& hash) {
    const protocol::login::Register reply{.result = Define::SUCCESS, .id = id, .hash = hash};
    FPacket p = protocol::Encode(reply);
    p.Packet[1] = sub;  // LOGIN_REGISTER and LOGIN_SOCIAL answer alike
    return p;
}

// Decodes the whole payload and compares all fields at once, the device details against the fake
// platform's values. The check on Remaining then rules out extra bytes behind the last field.
void ExpectSignIn(const std::vector<std::uint8_t>& payload, const std::string& id,
                  const std::string& hash, const engine::FakePlatform& platform) {
    FPacket p(payload);
    EXPECT_EQ(protocol::Decode<protocol::login::SignInRequest>(p),
              (protocol::login::SignInRequest{.id = id,
                                              .hash = hash,
                                              .deviceId = platform.deviceId,
                                              .reserved = "",
                                              .deviceModel = platform.model,
                                              .operatingSystem = platform.os}));
    EXPECT_EQ(p.Remaining(), 0u);
}

}  // namespace

TEST(Login, SignInReplyVersion16OpensMainMenuUnderTheLoadingScreen) {
    FakeServer server;  // the connecting pop-up waits for a lobby that is there
    TestClient c(server.port(), kSaved);
    // The hooks only count, so the test can tell that each ran exactly once for one sign-in.
    int reminders = 0, emotes = 0;
    c.gm->hooks.scheduleReminders = [&] { ++reminders; };
    c.gm->hooks.loadEmoteBar = [&] { ++emotes; };
    c.Frame();
    ASSERT_TRUE(c.ActiveInTree("popUpConPanel"));
    c.Receive(SignInReply(Define::SUCCESS, Define::VERSION));
    c.Frame();
    EXPECT_FALSE(c.ActiveInTree("popUpConPanel"));
    // One frame after the reply, the menu is already active beneath the loading screen, whose text
    // stays hidden. The navigator's current panel is checked only after the wait further down,
    // when the slide is over.
    EXPECT_TRUE(c.ActiveInTree("mainPanel"));
    EXPECT_TRUE(c.ActiveInTree("LoadingScreen"));
    EXPECT_FALSE(c.gm->LoadingScreen->txtLoading->active());
    EXPECT_EQ(reminders, 1);
    EXPECT_EQ(emotes, 1);
    c.Wait(0.3);
    EXPECT_EQ(c.gm->navigator.curPanel, static_cast<ui::Panel*>(c.gm->mainPanel));
}

TEST(Login, SignInReplyVersion17ShowsOnlyTheNewVersionNotice) {
    TestClient c(1, kSaved);
    int emotes = 0;
    c.gm->hooks.loadEmoteBar = [&] { ++emotes; };
    c.Frame();
    // One above the client's own version, so 17 where the client has 16. The result is still
    // SUCCESS: the version alone keeps the menu shut.
    c.Receive(SignInReply(Define::SUCCESS, Define::VERSION + 1));
    c.Frame();
    // Gives a wrongly started screen change time to show before the checks that nothing opened.
    c.Wait(0.3);
    EXPECT_TRUE(c.ActiveInTree("popUpNoticePanel"));
    EXPECT_EQ(c.gm->popUpNoticePanel->NoticeText->text, c.gm->GetText("IDS_NEWVERSION"));
    EXPECT_EQ(c.gm->navigator.curPanel, nullptr);
    EXPECT_FALSE(c.ActiveInTree("mainPanel"));
    EXPECT_FALSE(c.ActiveInTree("LoadingScreen"));
    EXPECT_FALSE(c.ActiveInTree("popUpConPanel"));
    EXPECT_EQ(emotes, 0);
}

TEST(Login, RefusedSignInKeepsTheSavedAccountAndOpensRegistration) {
    TestClient c(1, kSaved);
    c.Frame();
    c.Receive(SignInReply(Define::FAILED, std::nullopt));
    c.Frame();
    c.Wait(0.3);
    EXPECT_EQ(c.gm->popUpNoticePanel->NoticeText->text, c.gm->GetText("IDS_COULDNTACCESS"));
    EXPECT_EQ(c.gm->navigator.curPanel, static_cast<ui::Panel*>(c.gm->registerPanel));
    EXPECT_FALSE(c.ActiveInTree("popUpConPanel"));
    // A refusal must not erase the account: both prefs are read back unchanged although
    // registration is now open.
    EXPECT_EQ(c.engine->prefs().GetString("UserID"), "id-1");
    EXPECT_EQ(c.engine->prefs().GetString("UserHash"), "h-1");
}

TEST(Login, ReminderFailureIsOnlyLogged) {
    TestClient c(1, kSaved);
    // A hook that throws stands for a platform without the service. The menu must open all the
    // same, with the exception's text in the log as the only trace.
    c.gm->hooks.scheduleReminders = [] { throw std::runtime_error("no notification service"); };
    c.Frame();
    c.Receive(SignInReply(Define::SUCCESS, Define::VERSION));
    engine::LogCapture log;
    c.Frame();
    EXPECT_TRUE(log.Contains("no notification service"));
    EXPECT_TRUE(c.ActiveInTree("mainPanel"));
}

TEST(Login, AccountReplyWithAnEmptyIdOrHashOpensRegistration) {
    TestClient c;
    c.Frame();
    // Clears registration away first; otherwise it would still be on show from the start and prove
    // nothing about the reply.
    c.gm->navigator.OpenPanel(nullptr, false);
    c.Wait(0.3);
    c.Receive(AccountReply(Define::LOGIN_SOCIAL, "id-9", ""));
    c.Frame();
    EXPECT_EQ(c.gm->navigator.curPanel, static_cast<ui::Panel*>(c.gm->registerPanel));
    // The id was saved although the hash came empty, so an id alone must not be taken for a usable
    // account.
    EXPECT_EQ(c.engine->prefs().GetString("UserID"), "id-9");
}

TEST(Login, RegisterAndSocialFailures) {
    TestClient c;
    c.Frame();
    auto& reg = *c.gm->registerPanel;
    c.Wait(0.6);
    // Sent means the request was handed over, not that it was answered. The button stays locked
    // until a reply arrives, so one form cannot be sent twice.
    ASSERT_EQ(reg.Register("nick1"), RegisterPanel::Outcome::Sent);
    EXPECT_FALSE(reg.btnSignIn->interactable);
    c.Receive({Define::FT_LOGIN, Define::LOGIN_REGISTER, Define::FAILED});
    c.Frame();
    EXPECT_EQ(c.gm->popUpNoticePanel->NoticeText->text, "Server Error (Register)");
    // The failure has to undo both effects of sending: unlock the button and take the connecting
    // pop-up away. Otherwise the player could not try again.
    EXPECT_TRUE(reg.btnSignIn->interactable);
    EXPECT_FALSE(c.ActiveInTree("popUpConPanel"));

    // Result 3 is reported as an invalid token and leaves the form hidden. A plain FAILED, as in
    // the social test below, brings the form up instead.
    c.Receive({Define::FT_LOGIN, Define::LOGIN_SOCIAL, 3});
    c.Frame();
    EXPECT_EQ(c.gm->popUpNoticePanel->NoticeText->text, "Invalid Token");
    c.Wait(0.8);
    EXPECT_FLOAT_EQ(reg.SocialRegister->position.y, RegisterPanel::kHidden);
}

TEST(Login, RegisterThenSuccessSignsInOnANewConnectionWithoutLink) {
    FakeServer server;
    TestClient c(server.port());
    c.Frame();
    // The blanks around the name are trimmed: the server must read "Player1".
    c.Find<ui::TextInput>("registerPanel/txtNickName")->SetText("  Player1 ");
    ASSERT_TRUE(c.Find<ui::Button>("registerPanel/btnSignIn")->Click());
    EXPECT_TRUE(c.ActiveInTree("popUpConPanel"));
    ASSERT_TRUE(server.WaitFrames(0, 1));
    {
        FPacket p(server.Frames(0)[0]);
        EXPECT_EQ(p.ReadByte(), Define::FT_LOGIN);
        EXPECT_EQ(p.ReadByte(), Define::LOGIN_REGISTER);
        EXPECT_EQ(p.ReadStr16(), "Player1");
        EXPECT_EQ(p.ReadStr16(), c.platform->deviceId);
        EXPECT_EQ(p.ReadStr16(), "");
        EXPECT_EQ(p.Remaining(), 0u);
    }
    ASSERT_TRUE(server.Send(0, AccountReply(Define::LOGIN_REGISTER, "acc-7", "secret-hash-7")));
    // Sending from the server does not mean the client has received. Without this wait the next
    // frame could run on an empty queue.
    ASSERT_TRUE(c.WaitQueued(1));
    c.Frame();
    EXPECT_EQ(c.engine->prefs().GetString("UserID"), "acc-7");
    EXPECT_EQ(c.engine->prefs().GetString("UserHash"), "secret-hash-7");
    // The reply makes the client sign in on a new connection, number 1, and drop number 0, which
    // carried the registration.
    ASSERT_TRUE(server.WaitConnections(2));
    ASSERT_TRUE(server.WaitFrames(1, 1));
    ExpectSignIn(server.Frames(1)[0], "acc-7", "secret-hash-7", *c.platform);
    EXPECT_TRUE(server.WaitClosed(0));
    // The count carries on across the reconnect: one frame on each connection makes 2. A link
    // would have made it 3.
    EXPECT_EQ(c.gm->link.ServerLobby->SentFrames(),
              2u);  // Register, Sign in: no Link without a social sign-in
    // The connecting pop-up stays until the sign-in reply.
    EXPECT_TRUE(c.ActiveInTree("popUpConPanel"));
}

TEST(Login, SocialSignInWithoutAccountRegistersThenSignsInAndLinks) {
    FakeServer server;
    TestClient c(server.port());
    // The fake provider answers from this table: whether the sign-in succeeded, and the token it
    // gave.
    c.signIn->results[engine::SocialProviderKind::Facebook] = {true, "fb-token"};
    c.Frame();
    c.Wait(0.6);
    auto& reg = *c.gm->registerPanel;
    EXPECT_FLOAT_EQ(reg.SocialLogin->position.y, RegisterPanel::kShown);
    ASSERT_TRUE(c.Find<ui::Button>("registerPanel/SocialLogin/btnSigninFacebook")->Click());
    EXPECT_TRUE(reg.logoFacebook->active());
    EXPECT_FALSE(reg.logoGoogle->active());
    ASSERT_TRUE(server.WaitFrames(0, 1));
    {
        FPacket p(server.Frames(0)[0]);
        EXPECT_EQ(p.ReadByte(), Define::FT_LOGIN);
        EXPECT_EQ(p.ReadByte(), Define::LOGIN_SOCIAL);
        // The provider travels as one byte: 3 for Facebook here, 2 for Google in the tests below.
        EXPECT_EQ(p.ReadByte(), 3);
        EXPECT_EQ(p.ReadStr16(), "fb-token");
    }
    // FAILED here means that no account belongs to the token. The client keeps the token and swaps
    // the login buttons for the registration form.
    ASSERT_TRUE(server.Send(0, Msg({Define::FT_LOGIN, Define::LOGIN_SOCIAL, Define::FAILED})));
    ASSERT_TRUE(c.WaitQueued(1));
    c.Frame();
    c.Wait(0.6);
    EXPECT_FLOAT_EQ(reg.SocialLogin->position.y, RegisterPanel::kHidden);
    EXPECT_FLOAT_EQ(reg.SocialRegister->position.y, RegisterPanel::kShown);
    // The form's controls came up with the form.
    EXPECT_FLOAT_EQ(reg.txtNickName->position.y, RegisterPanel::kShown - 200);

    ASSERT_EQ(reg.Register("nick1"), RegisterPanel::Outcome::Sent);
    // This flow uses three connections: 0 for the social attempt, 1 for the registration, and 2
    // for the sign-in with the link behind it.
    ASSERT_TRUE(server.WaitFrames(1, 1));
    EXPECT_EQ(server.Frames(1)[0][1], Define::LOGIN_REGISTER);
    ASSERT_TRUE(server.Send(1, AccountReply(Define::LOGIN_REGISTER, "acc-8", "h-8")));
    ASSERT_TRUE(c.WaitQueued(1));
    c.Frame();
    // Waits for two frames, since the link follows the sign-in on the same connection and both are
    // read below.
    ASSERT_TRUE(server.WaitFrames(2, 2));
    const auto frames = server.Frames(2);
    ExpectSignIn(frames[0], "acc-8", "h-8", *c.platform);
    FPacket link(frames[1]);
    EXPECT_EQ(link.ReadByte(), Define::FT_LOBBY);
    EXPECT_EQ(link.ReadByte(), Define::LOBBY_LINK);
    EXPECT_EQ(link.ReadByte(), 3);
    EXPECT_EQ(link.ReadStr16(), "fb-token");
    EXPECT_EQ(link.Remaining(), 0u);
    // Sending the link uses the token up, so a later sign-in will not link it again.
    EXPECT_FALSE(c.gm->socialLogins->regToken.has_value());
}

TEST(Login, SocialSignInWithAccountSignsInAndCancelledSignInSendsNothing) {
    FakeServer server;
    TestClient c(server.port());
    c.Frame();
    // Cancelled (the fake has no result): nothing goes out.
    c.gm->registerPanel->SigninGoogle();
    // Even the cancelled attempt opened a connection, number 0, but sent nothing on it. The next
    // attempt therefore arrives as connection 1.
    ASSERT_TRUE(server.WaitConnections(1));
    EXPECT_EQ(c.gm->link.ServerLobby->SentFrames(), 0u);
    EXPECT_FALSE(c.gm->socialLogins->regToken.has_value());

    c.signIn->results[engine::SocialProviderKind::Google] = {true, "g-token"};
    c.gm->registerPanel->SigninGoogle();
    ASSERT_TRUE(server.WaitFrames(1, 1));
    // Byte 2 is the provider, behind the category and the sub-code.
    EXPECT_EQ(server.Frames(1)[0][2], 2);  // Google
    EXPECT_EQ(c.gm->socialLogins->regProvider, SocialProvider::Google);
    ASSERT_TRUE(server.Send(1, AccountReply(Define::LOGIN_SOCIAL, "acc-9", "h-9")));
    ASSERT_TRUE(c.WaitQueued(1));
    c.Frame();
    ASSERT_TRUE(server.WaitFrames(2, 1));
    ExpectSignIn(server.Frames(2)[0], "acc-9", "h-9", *c.platform);
    EXPECT_EQ(c.gm->link.ServerLobby->SentFrames(),
              2u);  // Social sign-in, Sign in: an account reply is no registration
}

TEST(Login, LinkModeSendsLinkOnTheSignedInConnection) {
    FakeServer server;
    TestClient c(server.port(), kSaved);
    c.signIn->results[engine::SocialProviderKind::Google] = {true, "g-token"};
    c.Frame();
    ASSERT_TRUE(server.WaitFrames(0, 1));
    // With true the token links to the account already signed in. It goes out at once as the
    // second frame of connection 0, with no new connection and no token kept for later.
    c.gm->socialLogins->LoginGoogle(true);
    ASSERT_TRUE(server.WaitFrames(0, 2));
    EXPECT_EQ(server.Connections(), 1u);
    FPacket link(server.Frames(0)[1]);
    EXPECT_EQ(link.ReadByte(), Define::FT_LOBBY);
    EXPECT_EQ(link.ReadByte(), Define::LOBBY_LINK);
    EXPECT_EQ(link.ReadByte(), 2);
    EXPECT_EQ(link.ReadStr16(), "g-token");
    EXPECT_FALSE(c.gm->socialLogins->regToken.has_value());
}

TEST(Login, TheHashIsNeverLoggedOrShown) {
    FakeServer server;
    // Declared outside the block, so it also catches what is logged while the client is being torn
    // down.
    engine::LogCapture log;
    {
        TestClient c(server.port());
        c.Frame();
        c.gm->registerPanel->Register("nick1");
        ASSERT_TRUE(server.WaitFrames(0, 1));
        // The marker inside the hash is what the checks below search for, so even a partly printed
        // hash is found if it contains that piece.
        server.Send(0, AccountReply(Define::LOGIN_REGISTER, "acc-7", "hash-XYZZY"));
        ASSERT_TRUE(c.WaitQueued(1));
        c.Frame();
        ASSERT_TRUE(server.WaitFrames(1, 1));
        // Connection 1 carried the sign-in after registration. Reconnecting signs in with the
        // saved hash as connection 2, one more path on which it could leak into a text.
        server.Close(1);  // lost connection, reconnect, sign in again
        ASSERT_TRUE(c.WaitDisconnected());
        c.Frame();
        c.gm->ReConnect();
        ASSERT_TRUE(server.WaitFrames(2, 1));
        c.Receive(SignInReply(Define::FAILED, std::nullopt));
        c.Receive({Define::FT_LOGIN, Define::LOGIN_SIGNIN});  // malformed: logged
        // Two replies are queued and one is handled per frame, so three frames cover both with one
        // to spare.
        c.Frames(3);
        // Walks the whole canvas, hidden panels included, because text left in a closed pop-up
        // would show the next time it opens.
        c.engine->canvas().Visit([](ui::Node& n) {
            if (auto* t = dynamic_cast<ui::Text*>(&n)) {
                EXPECT_EQ(t->text.find("XYZZY"), std::string::npos) << n.Path();
            }
            if (auto* t = dynamic_cast<ui::TextInput*>(&n)) {
                EXPECT_EQ(t->text().find("XYZZY"), std::string::npos);
            }
        });
    }
    // Without any log line the loop below would pass without checking a thing.
    EXPECT_FALSE(log.Lines().empty());
    for (const auto& line : log.Lines()) EXPECT_EQ(line.find("XYZZY"), std::string::npos) << line;
}
