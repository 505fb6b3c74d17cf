// The settings screen against the development server, driven as a player
// drives it: a name change paid with coins, a Google account linked with a
// development token and unlinked, and a log out that leaves the phone at the
// registration screen with no secret kept.
#include "E2E.h"
#include "devserver/Nick.h"
#include "settings/SettingsPanel.h"

namespace e2e {
namespace {

class E2ESettings : public E2ETest {};

TEST_F(E2ESettings, ANameChangeALinkAndALogOutAsTheServerAnswersThem) {
    std::string id;
    auto prefs = Account("sage", &id);
    S().WithStore([&](devserver::Store& s) {
        auto a = s.Load(id);
        ASSERT_TRUE(a);
        a->coins = 16000;
        ASSERT_TRUE(s.Save(*a));
    });
    auto c = NewClient(prefs);
    ASSERT_TRUE(
        c->Until([&] { return c->OnScreen(c->gm->mainPanel) && !c->Shown("LoadingScreen"); }));
    ASSERT_TRUE(c->Ok("tap mainPanel/btnSettings"));
    ASSERT_TRUE(c->Until([&] { return c->Shown("settingsPanel"); }));

    ASSERT_TRUE(c->Ok("tap settingsPanel/btnAccount"));
    ASSERT_TRUE(c->Ok("type settingsPanel/account/rowNick/txtNewNick  Sage2 "));
    ASSERT_TRUE(c->Ok("tap settingsPanel/account/rowNick/btnChangeNick"));
    ASSERT_TRUE(c->Until([&] { return c->gm->account.profile.Nick == "Sage2"; }));
    EXPECT_EQ(c->gm->account.profile.Coin, 1000);
    EXPECT_EQ(c->Text("mainPanel/txtPlayerName"),
              devserver::NickLong("Sage2", c->gm->account.profile.NickQueue));
    EXPECT_EQ(Load(id)->nick, "Sage2");
    EXPECT_EQ(Load(id)->coins, 1000);
    // Now the balance does not cover another: refused on the phone.
    ASSERT_TRUE(c->Ok("type settingsPanel/account/rowNick/txtNewNick Sage3"));
    ASSERT_TRUE(c->Ok("tap settingsPanel/account/rowNick/btnChangeNick"));
    EXPECT_EQ(c->Text("popUpNoticePanel/NoticeText"), c->gm->GetText("IDS_NOTENOUGHCOIN"));
    ASSERT_TRUE(c->Ok("key back"));

    auto& signIn = dynamic_cast<engine::FakeSocialSignIn&>(c->engine->signIn());
    signIn.results[engine::SocialProviderKind::Google] = {true, "dev:sage.g"};
    const std::string bar = "settingsPanel/account/rowLinks/linkedGoogle";
    ASSERT_TRUE(c->Ok("tap settingsPanel/account/rowLinks/btnLinkGoogle"));
    ASSERT_TRUE(c->Until([&] { return c->Shown(bar); }));
    EXPECT_EQ(c->Text(bar + "/txtMail"), "sage.g");
    ASSERT_TRUE(c->Ok("tap " + bar + "/btnUnlink"));
    ASSERT_TRUE(c->Until([&] { return !c->Shown(bar); }));

    ASSERT_TRUE(c->Ok("tap settingsPanel/account/btnLogOut"));
    ASSERT_TRUE(c->Until([&] { return c->OnScreen(c->gm->registerPanel); }));
    c->Wait(1);
    EXPECT_EQ(c->Pref("UserID"), "");
    EXPECT_EQ(c->Pref("UserHash"), "");
    EXPECT_FALSE(c->Shown("popUpConnectionLostPanel"));
    EXPECT_TRUE(ClientLogLines(prefs[1].second).empty()) << "the secret is never logged";
}

}  // namespace
}  // namespace e2e
