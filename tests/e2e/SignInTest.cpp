// Registration, sign-in and keep-alive of the real client against the
// development server.
#include <algorithm>

#include "E2E.h"
#include "net/Define.h"
#include "protocol/Lobby.h"

namespace e2e {
namespace {

namespace D = FTServerCore::Define;

class E2ESignIn : public E2ETest {};

// The number in a server log line "connection N: ...".
int ConnectionOf(const std::string& line) {
    const auto at = line.find("connection ");
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 11);
}

TEST_F(E2ESignIn, AFreshClientShowsRegistrationAndConnectsToNobody) {
    auto c = NewClient();
    ASSERT_TRUE(c->Until([&] { return c->OnScreen(c->gm->registerPanel); }));
    c->Wait(1);  // the slide is over and nothing else comes
    EXPECT_TRUE(c->Shown("registerPanel"));
    EXPECT_FALSE(c->Shown("mainPanel"));
    EXPECT_EQ(c->Pref("UserID"), "");
    EXPECT_EQ(S().Connections(), 0u);
}

TEST_F(E2ESignIn, RegisteringANickSignsInOnANewConnectionAndOpensTheMainMenu) {
    auto c = NewClient();
    ASSERT_TRUE(c->Until([&] { return c->Shown("registerPanel"); }));
    ASSERT_TRUE(c->Ok("type registerPanel/txtNickName Kate42"));
    ASSERT_TRUE(c->Ok("tap registerPanel/btnSignIn"));
    ASSERT_TRUE(c->Until([&] { return c->OnScreen(c->gm->mainPanel); }));
    EXPECT_FALSE(c->Shown("registerPanel"));
    EXPECT_FALSE(c->Shown("popUpConPanel"));
    EXPECT_FALSE(c->Shown("popUpNoticePanel"));

    // The account the server made is the one the client keeps, and its
    // secret is what signs in.
    const std::string id = c->Pref("UserID");
    const std::string hash = c->Pref("UserHash");
    ASSERT_FALSE(id.empty());
    ASSERT_FALSE(hash.empty());
    auto a = Load(id);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->nick, "Kate42");
    bool secretOk = false;
    S().WithStore([&](devserver::Store& s) { secretOk = s.CheckSecret(id, hash); });
    EXPECT_TRUE(secretOk);

    // Register on one connection, Sign in on the next.
    const auto reg = LogLines(": registered Kate42");
    const auto sign = LogLines(": signed in Kate42");
    ASSERT_EQ(reg.size(), 1u);
    ASSERT_EQ(sign.size(), 1u);
    EXPECT_GT(ConnectionOf(sign[0]), ConnectionOf(reg[0]));
    ASSERT_TRUE(Eventually([&] { return S().Connections() == 1; }))
        << "the registration connection was closed for the new one";
}

TEST_F(E2ESignIn, ASavedAccountSignsInWithTheVersionTheServerSendsAndOpensTheMainMenu) {
    std::string id;
    auto c = NewClient(Account("ivan", &id));
    ASSERT_TRUE(c->Until([&] { return c->OnScreen(c->gm->mainPanel); }));
    EXPECT_FALSE(c->Shown("registerPanel"));
    EXPECT_FALSE(c->Shown("popUpConPanel"));
    // A newer server version would have shown the notice instead.
    EXPECT_FALSE(c->Shown("popUpNoticePanel"));
    EXPECT_EQ(LogLines(": signed in ivan").size(), 1u);
    EXPECT_EQ(c->Pref("UserID"), id);
}

TEST_F(E2ESignIn, AWrongSavedHashIsRefusedAndTheSavedAccountIsKept) {
    auto prefs = Account("olga");
    prefs[1].second = "not-the-secret";
    auto c = NewClient(prefs);
    ASSERT_TRUE(c->Until([&] { return c->Shown("popUpNoticePanel"); }));
    EXPECT_EQ(c->Text("popUpNoticePanel/NoticeText"), c->gm->GetText("IDS_COULDNTACCESS"));
    ASSERT_TRUE(c->Until([&] { return c->OnScreen(c->gm->registerPanel); }));
    EXPECT_FALSE(c->Shown("mainPanel"));
    EXPECT_EQ(c->Pref("UserHash"), "not-the-secret");
    EXPECT_EQ(LogLines("sign-in refused").size(), 1u);
}

TEST_F(E2ESignIn, KeepAliveReachesTheServerOnceEveryTenSeconds) {
    std::string id;
    auto c = NewClient(Account("kira", &id));
    ASSERT_TRUE(c->Until([&] { return c->OnScreen(c->gm->mainPanel); }));
    ASSERT_EQ(S().KeepAlives(), 0u);

    // Eleven virtual seconds after sign-in: one keep-alive has gone out.
    const double signedInAt = c->engine->clock().Time();
    while (c->engine->clock().Time() - signedInAt < 11) c->Frame();
    ASSERT_TRUE(Eventually([&] { return S().KeepAlives() >= 1; }));

    // A request sent after it on the same connection is answered only after
    // the server has read everything before it, so the count is final here.
    c->gm->link.SendLobby(protocol::Encode(protocol::lobby::ProfileShowRankRequest{.showRank = 1}));
    ASSERT_TRUE(Eventually([&] {
        auto a = Load(id);
        return a && a->showRank;
    }));
    EXPECT_EQ(S().KeepAlives(), 1u);

    // Ten more seconds: the second one, and the connection is still in use.
    while (c->engine->clock().Time() - signedInAt < 21.5) c->Frame();
    ASSERT_TRUE(Eventually([&] { return S().KeepAlives() >= 2; }));
    EXPECT_EQ(S().KeepAlives(), 2u);
    EXPECT_TRUE(LogLines("closed").empty());
    EXPECT_TRUE(c->gm->link.ServerLobby && c->gm->link.ServerLobby->IsConnected());
}

}  // namespace
}  // namespace e2e
