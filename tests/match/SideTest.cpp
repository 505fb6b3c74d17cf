/*
 * Drives the panels that open over the match table: the report form, the settings with their
 * microphone meter, and the role list. The tests open a panel through the match object, act on its
 * controls, and check both what it shows and what it causes outside itself, such as bytes sent,
 * the current panel or the recording state. Several reopen a panel to see that nothing is left
 * over from its last use.
 */
#include "MatchFixture.h"
#include "match/SidePanels.h"
#include "services/LanguageLabel.h"
#include "ui/PopUpNoticePanel.h"
#include "voice/MicrophoneSource.h"

using namespace qvtest;

using SidePanels = MatchFixture;

TEST_F(SidePanels, ReportNeedsACause) {
    // Empties the record of sent messages, so that the one read at the end belongs to this report
    // alone.
    SentNow();
    PopUpReportPanel& r = *g->popUpReportPanel;
    r.ShowReport(3);
    r.SendReport();
    EXPECT_TRUE(r.active());
    EXPECT_EQ(c.gm->popUpNoticePanel->NoticeText->text, "Please choose any cause");
    r.spam->Click();
    r.cheating->Click();
    r.SendReport();
    EXPECT_FALSE(r.active());
    // A single message shows that the refused first attempt sent nothing. The 3 is the number
    // given to ShowReport, and the two ticked causes are the 1s among the six flags after it.
    EXPECT_EQ(SentNow(), (std::vector<Bytes>{{8, 3, 0, 0, 1, 0, 0, 1}}));
    r.ShowReport(4);
    EXPECT_FALSE(r.spam->isOn()) << "every cause starts unticked";
}

TEST_F(SidePanels, SettingsShowTheCodeOnlyInCustomRooms) {
    // The password is available for each room type, so the stars in the other rooms come from the
    // panel's choice and not from a missing code.
    g->links.roomPassword = [] { return std::string("PW"); };
    for (std::uint8_t type : {D::ROOM_NORMAL, D::ROOM_RANKED, D::ROOM_CUSTOM}) {
        Feed(Login(type));
        g->OpenGameSettings();
        EXPECT_EQ(g->popUpGameSettingsPanel->txtCode->text,
                  type == D::ROOM_CUSTOM ? "PW" : "******");
        EXPECT_TRUE(g->popUpGameSettingsPanel->settings->active());
        EXPECT_FALSE(g->popUpGameSettingsPanel->howToPlay->active());
        g->popUpGameSettingsPanel->SetActive(false);
    }
    c.engine->prefs().SetString("isMusicOpen", "close");
    g->OpenGameSettings();
    EXPECT_EQ(g->popUpGameSettingsPanel->imgMusic->sprite, "MusicOff");
    EXPECT_EQ(g->popUpGameSettingsPanel->imgSound->sprite, "SoundOn");
}

TEST_F(SidePanels, RolesPanelOpensOnTheListAndDescribesARole) {
    RolePanel& r = *g->RolesPanel;
    g->OpenRoles();
    r.OpenRoleDetail(D::ROLE_HAND);
    EXPECT_FALSE(r.RolesPanel->active());
    EXPECT_EQ(r.textLabel->text, "HAND");
    EXPECT_EQ(r.textInfo->text, Text("IDS_HANDINFO") + "<br><br>" + Text("IDS_TEAM") +
                                    "<br><color=#FF7A78>CHAOS</color>");
    r.OpenRoleDetail(D::ROLE_EROS);
    EXPECT_NE(r.textInfo->text.find("9DA3FF>COSMOS"), std::string::npos);
    // Closed while a role's page is open, so the next opening has to bring back the list and its
    // title by itself.
    r.SetActive(false);
    g->OpenRoles();
    EXPECT_TRUE(r.RolesPanel->active());
    EXPECT_FALSE(r.RoleDetails->active());
    EXPECT_EQ(r.textLabel->text, Text("IDS_ROLES"));
}

TEST_F(SidePanels, BackKeyClosesWhatCoversTheTableBeforeItAsksToLeave) {
    Feed(Login(D::ROOM_NORMAL));
    c.Wait(8);  // the exit control answers after its first seconds
    // The short wait gives the key press time to be handled before anything is checked.
    auto back = [this] {
        c.engine->PressBack();
        c.Wait(0.1);
    };
    RolePanel& r = *g->RolesPanel;
    g->OpenRoles();
    r.OpenRoleDetail(D::ROLE_HAND);
    back();  // a role's page goes back to the list
    EXPECT_TRUE(r.active());
    EXPECT_TRUE(r.RolesPanel->active());
    back();
    EXPECT_FALSE(r.active());
    g->OpenGameSettings();
    g->popUpReportPanel->ShowReport(3);
    back();  // the report, drawn over the settings, first
    EXPECT_FALSE(g->popUpReportPanel->active());
    EXPECT_TRUE(g->popUpGameSettingsPanel->active());
    back();
    EXPECT_FALSE(g->popUpGameSettingsPanel->active());
    EXPECT_EQ(c.gm->navigator.curPanel, g);  // nothing left the match yet

    g->model.started = true;
    back();
    ASSERT_TRUE(g->ExitPanel->active());
    EXPECT_EQ(g->exitQuestion->text, Text("IDS_EXITMATCH"));
    back();  // the question put away, still at the table
    EXPECT_FALSE(g->ExitPanel->active());
    EXPECT_EQ(c.gm->navigator.curPanel, g);
}

TEST_F(SidePanels, SettingsMeterRecordsOnlyWhileShown) {
    auto* mic = dynamic_cast<voice::FakeMicrophone*>(c.gm->options().microphone.get());
    ASSERT_NE(mic, nullptr);
    mic->devices = {"Test microphone"};
    mic->samples.assign(1024, 0.0f);
    mic->samples[200] = 0.2f;  // 10 × 0.2² = 0.4
    // The loud sample at 200 lies behind position 300, so it counts as already recorded when the
    // meter looks.
    mic->position = 300;
    PopUpGameSettingsPanel& s = *g->popUpGameSettingsPanel;
    ASSERT_NE(s.micSlider, nullptr);
    g->OpenGameSettings();
    EXPECT_TRUE(mic->recording);
    c.Wait(0.5);
    EXPECT_NEAR(s.micSlider->fillAmount, 0.4f, 0.01f);
    s.SetActive(false);
    EXPECT_FALSE(mic->recording) << "a hidden meter leaves the microphone alone";
}
