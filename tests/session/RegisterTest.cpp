#include <gtest/gtest.h>

#include "net/Define.h"
#include "services/LanguageManager.h"
#include "session/FakeServer.h"
#include "session/LoadingScreenPanel.h"
#include "session/MainPanel.h"
#include "session/PopUpConPanel.h"
#include "session/RegisterPanel.h"
#include "session/TestClient.h"
#include "ui/PopUpNoticePanel.h"

using namespace qvtest;
namespace Define = FTServerCore::Define;
using Outcome = RegisterPanel::Outcome;

TEST(Register, NickRules) {
    struct Case {
        const char* nick;
        Outcome want;
        const char* notice;  // text key, or none when sent
    };
    const std::vector<Case> cases = {
        {"abcd", Outcome::Sent, nullptr},
        {"abcdefghij12", Outcome::Sent, nullptr},
        {"ABCD99", Outcome::Sent, nullptr},
        {"  padd  ", Outcome::Sent, nullptr},  // trimmed to 4
        {"\tIvan\n", Outcome::Sent, nullptr},
        {"abc", Outcome::TooShort, "IDS_NOTICENICKLENGTHLOWER"},
        {"  abc   ", Outcome::TooShort, "IDS_NOTICENICKLENGTHLOWER"},
        {"", Outcome::TooShort, "IDS_NOTICENICKLENGTHLOWER"},
        {"abcdefghij123", Outcome::TooLong, "IDS_NOTICENICKLENGTHBIGGER"},
        {"ab cd", Outcome::BadCharacter, "IDS_NOTICENICKCHARACTER"},
        {"ab-cd", Outcome::BadCharacter, "IDS_NOTICENICKCHARACTER"},
        {"ab_cd", Outcome::BadCharacter, "IDS_NOTICENICKCHARACTER"},
        {"\xC3\xA7"
         "abcd",
         Outcome::BadCharacter, "IDS_NOTICENICKCHARACTER"},  // ç
        {"\xC4\xB1"
         "abcd",
         Outcome::BadCharacter, "IDS_NOTICENICKCHARACTER"},  // ı stays ı when lowered
        {"\xC4\xB0"
         "abcd",
         Outcome::Sent, nullptr},  // İ lowers to i
        {"\xC3\xA7\xC3\xA7\xC3\xA7\xC3\xA7\xC3\xA7\xC3\xA7\xC3\xA7", Outcome::BadCharacter,
         "IDS_NOTICENICKCHARACTER"},  // 7 characters, 14 bytes: counted in characters
    };
    TestClient c;
    c.Frame();
    auto& reg = *c.gm->registerPanel;
    for (const auto& k : cases) {
        c.gm->popUpNoticePanel->SetActive(false);
        reg.CancelSignIn();
        EXPECT_EQ(reg.Register(k.nick), k.want) << k.nick;
        if (k.notice) {
            EXPECT_TRUE(c.gm->popUpNoticePanel->active()) << k.nick;
            EXPECT_EQ(c.gm->popUpNoticePanel->NoticeText->text, c.gm->GetText(k.notice)) << k.nick;
            EXPECT_TRUE(reg.btnSignIn->interactable) << k.nick;
        } else {
            EXPECT_FALSE(c.gm->popUpNoticePanel->active()) << k.nick;
            EXPECT_FALSE(reg.btnSignIn->interactable) << k.nick;
            EXPECT_FALSE(reg.txtNickName->interactable) << k.nick;
        }
    }
}

TEST(Register, CapitalIIsAcceptedOnATurkishDeviceAndDottedIIsSentAsI) {
    FakeServer server;
    TestClient c(server.port());
    c.platform->language = "Turkish";
    c.Frame();
    ASSERT_EQ(c.gm->registerPanel->Register("\xC4\xB0pek"), Outcome::Sent);  // İpek
    ASSERT_TRUE(server.WaitFrames(0, 1));
    FTServerCore::FPacket p(server.Frames(0)[0]);
    p.ReadByte();
    p.ReadByte();
    EXPECT_EQ(p.ReadStr16(), "Ipek");
    c.gm->registerPanel->CancelSignIn();
    EXPECT_EQ(c.gm->registerPanel->Register("Irmak"), Outcome::Sent);
}

TEST(Register, RefusedNickSendsNothingAndShowsNoConnectingPopUp) {
    FakeServer server;
    TestClient c(server.port());
    c.Frame();
    EXPECT_EQ(c.gm->registerPanel->Register("no way"), Outcome::BadCharacter);
    EXPECT_FALSE(c.ActiveInTree("popUpConPanel"));
    EXPECT_EQ(server.Connections(), 0u);
}

TEST(Register, ShownScreenSlidesTheSocialButtonsInAndFillsTheLanguages) {
    TestClient c;
    c.Frame();
    auto& reg = *c.gm->registerPanel;
    auto& lang = c.gm->language();
    EXPECT_FLOAT_EQ(reg.SocialLogin->position.y, RegisterPanel::kHidden);
    EXPECT_FLOAT_EQ(reg.SocialRegister->position.y, RegisterPanel::kHidden);
    ASSERT_EQ(reg.LanguageList->options.size(), lang.languageNames.size());
    ASSERT_GE(reg.LanguageList->options.size(), 2u);
    EXPECT_EQ(lang.supportedLanguages[reg.LanguageList->value()], lang.currentLanguage);
    c.Wait(0.2);
    EXPECT_FLOAT_EQ(reg.SocialLogin->position.y, RegisterPanel::kHidden);  // still waiting
    c.Wait(0.35);
    EXPECT_FLOAT_EQ(reg.SocialLogin->position.y, RegisterPanel::kShown);
    EXPECT_FLOAT_EQ(reg.SocialRegister->position.y, RegisterPanel::kHidden);

    // Choosing a language switches the client to it.
    const auto it =
        std::find(lang.supportedLanguages.begin(), lang.supportedLanguages.end(), "tr-tr");
    ASSERT_NE(it, lang.supportedLanguages.end());
    reg.LanguageList->SetValue(int(it - lang.supportedLanguages.begin()));
    EXPECT_EQ(lang.currentLanguage, "tr-tr");
}

TEST(Register, NickPlaceholderFollowsTheLanguage) {
    TestClient c;
    c.Frame();
    auto& reg = *c.gm->registerPanel;
    auto& lang = c.gm->language();
    ASSERT_TRUE(lang.ChangeCurrentLanguage("en-gb"));
    c.Frame();
    EXPECT_EQ(reg.txtNickName->placeholder, "Nickname");

    // The screen's own drop-down: the hint changes while the screen stays up.
    const auto& codes = lang.supportedLanguages;
    const auto tr = std::find(codes.begin(), codes.end(), "tr-tr");
    ASSERT_NE(tr, codes.end());
    reg.LanguageList->SetValue(int(tr - codes.begin()));
    EXPECT_EQ(reg.txtNickName->placeholder, "Takma ad");

    // A switch made while the screen is away shows when it opens again.
    c.gm->navigator.OpenPanel(c.gm->mainPanel, false);
    c.Wait(0.3);
    ASSERT_TRUE(lang.ChangeCurrentLanguage("en-gb"));
    c.gm->navigator.OpenPanel(&reg, true);
    c.Wait(0.3);
    EXPECT_EQ(reg.txtNickName->placeholder, "Nickname");
}

TEST(Register, SwitchToRegisterRightAfterShowWins) {
    // The server can answer a social sign-in before the opening slide is done.
    TestClient c;
    c.Frame();
    auto& reg = *c.gm->registerPanel;
    c.Wait(0.1);
    reg.SwitchToRegister();
    c.Wait(1.0);
    EXPECT_FLOAT_EQ(reg.SocialLogin->position.y, RegisterPanel::kHidden);
    EXPECT_FLOAT_EQ(reg.SocialRegister->position.y, RegisterPanel::kShown);
    EXPECT_FLOAT_EQ(reg.btnSignIn->position.y, RegisterPanel::kShown - 430);
}

TEST(Register, BackKeyTakesTheNickFormBackToTheSocialButtons) {
    TestClient c;
    c.Frame();
    auto& reg = *c.gm->registerPanel;
    c.Wait(0.6);
    c.engine->PressBack();  // the first screen: nowhere to go back to
    c.Wait(0.6);
    EXPECT_EQ(c.gm->navigator.curPanel, static_cast<ui::Panel*>(&reg));
    EXPECT_FLOAT_EQ(reg.SocialLogin->position.y, RegisterPanel::kShown);

    reg.SwitchToRegister();
    c.Wait(0.6);
    c.gm->navigator.Notice("over the form");
    c.engine->PressBack();  // the notice on top goes first
    c.Wait(0.6);
    EXPECT_FALSE(c.gm->popUpNoticePanel->active());
    EXPECT_FLOAT_EQ(reg.SocialRegister->position.y, RegisterPanel::kShown);
    c.engine->PressBack();
    c.Wait(0.6);
    EXPECT_FLOAT_EQ(reg.SocialRegister->position.y, RegisterPanel::kHidden);
    EXPECT_FLOAT_EQ(reg.btnSignIn->position.y, RegisterPanel::kHidden - 430);
    EXPECT_FLOAT_EQ(reg.SocialLogin->position.y, RegisterPanel::kShown);
    EXPECT_EQ(c.gm->navigator.curPanel, static_cast<ui::Panel*>(&reg));

    // While a nick is on its way the form stays.
    reg.SwitchToRegister();
    c.Wait(0.6);
    reg.txtNickName->interactable = false;
    c.engine->PressBack();
    c.Wait(0.6);
    EXPECT_FLOAT_EQ(reg.SocialRegister->position.y, RegisterPanel::kShown);
}

TEST(Register, AppleDoesNothingAndClearEmptiesTheForm) {
    FakeServer server;
    TestClient c(server.port());
    c.Frame();
    auto& reg = *c.gm->registerPanel;
    ASSERT_TRUE(reg.btnAppleLogin->Click());
    EXPECT_TRUE(c.signIn->started.empty());
    EXPECT_EQ(server.Connections(), 0u);
    reg.txtNickName->SetText("abcd");
    reg.txtNickName->interactable = false;
    reg.btnSignIn->interactable = false;
    reg.Clear();
    EXPECT_EQ(reg.txtNickName->text(), "");
    EXPECT_TRUE(reg.txtNickName->interactable);
    EXPECT_TRUE(reg.btnSignIn->interactable);
}

TEST(Register, TheFormShowsTheNickRuleAndALogoOnlyForAProviderInUse) {
    FakeServer server;
    TestClient c(server.port());
    c.Frame();
    auto& reg = *c.gm->registerPanel;
    c.Wait(0.6);
    ASSERT_NE(reg.txtNickRule, nullptr);
    EXPECT_EQ(reg.txtNickRule->text, c.gm->language().GetText("IDS_NICKRULE"));
    auto logos = [&reg] {
        return std::vector<bool>{reg.logoApple->active(), reg.logoFacebook->active(),
                                 reg.logoGoogle->active()};
    };
    // A Google sign-in that never finished, then a nick chosen by hand: no
    // provider is used, so no logo.
    reg.SigninGoogle();
    EXPECT_EQ(logos(), (std::vector<bool>{false, false, true}));
    ASSERT_TRUE(reg.btnSwitchToRegister->Click());
    EXPECT_EQ(logos(), (std::vector<bool>{false, false, false}));
    // A sign-in whose account is still to be linked keeps its logo on the form.
    reg.BackToLogin();
    c.gm->socialLogins->regProvider = SocialProvider::Facebook;
    c.gm->socialLogins->regToken = "token";
    c.Wait(0.6);
    ASSERT_TRUE(reg.btnSwitchToRegister->Click());
    EXPECT_EQ(logos(), (std::vector<bool>{false, true, false}));
}

TEST(LoadingScreen, TheSpinnerTurnsOnlyWhileTheScreenIsUp) {
    TestClient c;
    c.Frame();
    LoadingScreenPanel& l = *c.gm->LoadingScreen;
    l.Show(true);
    c.Wait(0.3);
    const float a = l.imgSpinner->rotation;
    EXPECT_NE(a, 0.0f);
    c.Wait(2.0);  // past a whole turn: it goes on turning
    EXPECT_NE(l.imgSpinner->rotation, a);
    l.Hide();
    const float stopped = l.imgSpinner->rotation;
    c.Wait(0.5);
    EXPECT_EQ(l.imgSpinner->rotation, stopped);
    EXPECT_GE(l.imgSpinner->children().size(), 8u) << "a ring of dots, not one square";
}
