/*
 * Drives the game-mode screen of a headless client with clicks, back-key presses and direct calls,
 * then checks the bytes that reach a fake lobby server or the state of the screen itself. The
 * request tests follow one path: a mode button opens its options, the options set the values, and
 * the find, join or create button sends them over the lobby connection. That connection has to be
 * up before anything can arrive at the server, so the shared fixture connects first and opens the
 * screen afterwards. Tests that must change languages or permissions before the screen opens, or
 * that look at the opening itself, build their own client.
 */
#include <gtest/gtest.h>

#include "LobbyFixture.h"
#include "services/LanguageManager.h"
#include "session/FakeServer.h"
#include "session/GameModePanel.h"
#include "session/MainPanel.h"
#include "social/LeaderPanel.h"

using namespace lobbytest;

namespace {

// A client on the game-mode screen with its lobby connected to a fake server.
struct OnGameMode {
    // Declared before the client because members are built in order and the client needs the
    // server's port. The client is also destroyed first, while the server still exists.
    qvtest::FakeServer lobby;
    Client c{lobby.port()};
    GameModePanel* modes = nullptr;

    // The default of 20 is above the level 15 that ranked play asks for, so a test that is not
    // about the limit is not stopped by it. The checks are EXPECT because ASSERT returns from the
    // function and does not compile in a constructor.
    explicit OnGameMode(int level = 20) {
        c.Frame();
        EXPECT_TRUE(c.gm->link.Lobby().Connect());
        EXPECT_TRUE(lobby.WaitConnections(1));
        c.gm->account.profile.Level = level;
        modes = c.gm->gameModePanel;
        c.gm->navigator.OpenPanel(modes, false);
        c.Wait(0.5);
    }
    // Waits for a first frame and returns the latest one received on connection 0. If none came,
    // the empty vector makes the caller's comparison fail, where back() on an empty list would be
    // undefined.
    std::vector<uint8_t> Sent() {
        EXPECT_TRUE(lobby.WaitFrames(0, 1));
        auto f = lobby.Frames(0);
        return f.empty() ? std::vector<uint8_t>{} : f.back();
    }
};

}  // namespace

TEST(GameModeRequests, NormalRequestCarriesOptionVoiceAndLanguageIndex) {
    qvtest::FakeServer lobby;
    Client c(lobby.port());
    // Four match languages, so that index 3 exists.
    auto& lang = c.gm->language();
    // Both lists are extended together because the same index is used for the code and its name.
    // The two new entries land at 2 and 3, so index 3 is es-es, the value expected in the
    // preferences below.
    for (const char* code : {"de-de", "es-es"}) {
        lang.supportedLanguages.push_back(code);
        lang.languageNames.push_back({code, ""});
    }
    c.Frame();
    ASSERT_TRUE(c.gm->link.Lobby().Connect());
    ASSERT_TRUE(lobby.WaitConnections(1));
    GameModePanel& m = *c.gm->gameModePanel;
    c.gm->navigator.OpenPanel(&m, false);
    c.Wait(0.5);
    m.ChangeGameModeLanguage(3);
    m.btnNormal->Click();
    m.normalOptions->btnNext->Click();
    m.normalOptions->btnNext->Click();
    ASSERT_EQ(m.normalOptions->activeNum, 2);
    ASSERT_TRUE(m.isVoiceChat());
    m.btnFindGame->Click();
    ASSERT_TRUE(lobby.WaitFrames(0, 1));
    // After the two leading bytes, 0x02 is the option reached by two clicks on btnNext, the last
    // 0x01 is voice chat switched on and 0x03 is the language index.
    EXPECT_EQ(lobby.Frames(0)[0], (std::vector<uint8_t>{0x04, 0x01, 0x02, 0x00, 0x01, 0x03}));
    EXPECT_FALSE(m.btnFindGame->interactable);
    // The sent option is kept in two places: LastNum is what a later join copies into the
    // account's LastSelectedCoin.
    EXPECT_EQ(m.LastNum, 2);
    EXPECT_EQ(c.gm->account.LastSelectedCoin, 2);
    EXPECT_EQ(c.Notice(), c.gm->GetText("IDS_SEARCHING"));
    EXPECT_EQ(c.engine->prefs().GetString("GameModeLanguage"), "es-es");
}

TEST(GameModeRequests, RankedNeedsLevelFifteen) {
    // One level below the limit: the click gives a notice and the options stay closed.
    OnGameMode s(14);
    s.modes->btnRanked->Click();
    EXPECT_EQ(s.c.Notice(), s.c.gm->GetText("IDS_RANKLEVELNEED"));
    EXPECT_FALSE(s.modes->FilterPanel->active());

    // The screen stays open while the level changes, so this also shows that the level is read at
    // the click and not when the screen opens.
    s.c.gm->account.profile.Level = 15;
    s.modes->btnRanked->Click();
    EXPECT_TRUE(s.modes->FilterRanked->ActiveInTree());
    s.modes->btnFindRankedGame->Click();
    const auto sent = s.Sent();
    // Stops the test on a short or empty frame, so that reading sent[1] stays in range.
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[1], Define::ROOM_RANKED);
}

TEST(GameModeRequests, JoinSendsTheCodeInUpperCase) {
    OnGameMode s;
    // Any value other than 0 would do: it makes the overwrite checked at the end visible.
    s.c.gm->account.LastSelectedCoin = 3;
    s.modes->btnLobby->Click();
    s.c.Find<ui::Button>("gameModePanel/FilterPanel/FilterCustom/btnJoinCustom")->Click();
    ASSERT_TRUE(s.modes->FilterCustomJoin->ActiveInTree());
    s.modes->inputRoomCode->SetText("ab12");
    s.modes->btnJoinGame->Click();
    // The third byte is 2 for a join where a create sends 1. Then come the code's length, 4, as
    // two bytes with the low one first, and the four characters, with "ab" raised to "AB".
    EXPECT_EQ(s.Sent(), (std::vector<uint8_t>{4, 3, 2, 4, 0, 'A', 'B', '1', '2'}));
    // A join stores the last option index, which no request has set yet.
    EXPECT_EQ(s.c.gm->account.LastSelectedCoin, 0);
}

TEST(GameModeRequests, CreateSendsOptionAndVoiceAndKeepsTheLastCoin) {
    OnGameMode s;
    s.c.gm->account.LastSelectedCoin = 3;
    s.modes->btnLobby->Click();
    s.c.Find<ui::Button>("gameModePanel/FilterPanel/FilterCustom/btnCreateCustom")->Click();
    s.modes->customOptions->btnNext->Click();
    s.modes->btnCreateGame->Click();
    // Third byte 1 for create, then option 1 after a single click on btnNext, then voice chat on.
    // Unlike a normal search, sending option 1 leaves the account's coin at 3.
    EXPECT_EQ(s.Sent(), (std::vector<uint8_t>{4, 3, 1, 1, 1}));
    EXPECT_EQ(s.c.gm->account.LastSelectedCoin, 3);
}

TEST(GameModeRequests, TheSendWaitsForTheVoiceServiceToSignOut) {
    OnGameMode s;
    // Starts signed in, and a logout request moves it only as far as LoggingOut. The test decides
    // when the sign-out ends, so it can hold the request back for as long as it likes.
    FakeVoice voice;
    FakeVoice* fake = &voice;
    s.modes->voiceSession = fake;
    s.modes->btnNormal->Click();
    s.modes->btnFindGame->Click();
    EXPECT_EQ(fake->logouts, 1);
    s.c.Wait(0.5);
    EXPECT_EQ(s.lobby.Frames(0).size(), 0u);  // still signing out
    EXPECT_EQ(fake->logouts, 1);              // asked once; now it waits
    // A plain field that notifies nobody: the screen can notice the change only by asking for the
    // state again in a later frame, hence the wait that follows.
    fake->state = voice::LoginState::LoggedOut;
    const double before = s.c.engine->clock().Time();
    s.c.Wait(0.25);
    ASSERT_TRUE(s.lobby.WaitFrames(0, 1));
    EXPECT_GE(s.c.engine->clock().Time() - before, 0.2);
    EXPECT_EQ(s.lobby.Frames(0).size(), 1u);
}

TEST(GameModeRequests, WithoutAVoiceSignInTheRequestLeavesAtOnce) {
    OnGameMode s;
    s.modes->btnNormal->Click();
    s.modes->btnFindGame->Click();
    // Counted on the client's side straight after the click. Waiting for the server would also
    // accept a request sent some frames later.
    EXPECT_EQ(s.c.gm->link.ServerLobby->SentFrames(), 1u);  // within the click, no frame ran
}

TEST(GameModeScreen, OnlyTurkishMatchesOfferTheVoiceOrTextChoice) {
    OnGameMode s;
    auto& codes = s.c.gm->language().supportedLanguages;
    // ChangeGameModeLanguage takes a position in supportedLanguages, so the position is looked up
    // by code and the test does not depend on the list's order.
    const int tr = static_cast<int>(std::find(codes.begin(), codes.end(), "tr-tr") - codes.begin());
    const int en = static_cast<int>(std::find(codes.begin(), codes.end(), "en-gb") - codes.begin());
    s.modes->ChangeGameModeLanguage(tr);
    for (ui::Node* g :
         {s.modes->FilterNormalVoice, s.modes->FilterRankedVoice, s.modes->FilterCustomVoice}) {
        EXPECT_TRUE(g->Child("btnVoice")->active());
        EXPECT_TRUE(g->Child("btnText")->active());
    }
    EXPECT_EQ(s.c.engine->prefs().GetString("GameModeLanguage"), "tr-tr");
    s.modes->ChangeGameModeLanguage(en);
    for (ui::Node* g :
         {s.modes->FilterNormalVoice, s.modes->FilterRankedVoice, s.modes->FilterCustomVoice}) {
        EXPECT_FALSE(g->Child("btnVoice")->active());
        EXPECT_FALSE(g->Child("btnText")->active());
    }
    EXPECT_EQ(s.c.engine->prefs().GetString("GameModeLanguage"), "en-gb");
    // Shown again, the screen picks up the stored match language.
    s.modes->ChangeGameModeLanguage(tr);
    s.c.gm->navigator.OpenPanel(s.c.gm->mainPanel, true);
    s.c.Wait(0.3);
    s.c.gm->navigator.OpenPanel(s.modes, false);
    EXPECT_EQ(s.modes->LanguageList->value(), tr);
}

TEST(GameModeScreen, TheVoiceOrTextChoiceShowsWhichIsChosenOnEveryPanel) {
    OnGameMode s;
    // Reads the mark's own active flag, not ActiveInTree, because the option panels holding these
    // groups have not been opened here.
    auto chosen = [](ui::Node* group, const char* name) {
        return group->Child(name)->FindAs<ui::Image>("imgChosen")->active();
    };
    // Goes through both directions of change, so a mark that is set but not cleared on the other
    // button is caught.
    for (bool voice : {true, false, true}) {
        s.modes->SetVoiceChat(voice);
        for (ui::Node* g :
             {s.modes->FilterNormalVoice, s.modes->FilterRankedVoice, s.modes->FilterCustomVoice}) {
            EXPECT_EQ(chosen(g, "btnVoice"), voice);
            EXPECT_EQ(chosen(g, "btnText"), !voice);
            auto* on = static_cast<ui::Button*>(g->Child(voice ? "btnVoice" : "btnText"));
            auto* off = static_cast<ui::Button*>(g->Child(voice ? "btnText" : "btnVoice"));
            EXPECT_NE(on->color, off->color);
            // The tick sits beside the caption, never over it.
            const ui::Rect tick = on->Find("imgChosen")->WorldRect();
            const ui::Rect label = on->Find("label")->WorldRect();
            EXPECT_LE(tick.x + tick.w, label.x);
        }
    }
    // A tap on the other choice moves the mark.
    auto& codes = s.c.gm->language().supportedLanguages;
    // The two buttons are offered for Turkish matches only, so the tap needs that language first.
    s.modes->ChangeGameModeLanguage(
        static_cast<int>(std::find(codes.begin(), codes.end(), "tr-tr") - codes.begin()));
    s.modes->NormalClick();
    ASSERT_TRUE(static_cast<ui::Button*>(s.modes->FilterNormalVoice->Child("btnText"))->Click());
    EXPECT_FALSE(s.modes->isVoiceChat());
    // The tap was on the normal panel and the mark is read on the ranked one: the choice is shared
    // between them.
    EXPECT_TRUE(chosen(s.modes->FilterRankedVoice, "btnText"));
}

TEST(GameModeScreen, RoomCodePlaceholderFollowsALanguageSwitchMadeElsewhere) {
    OnGameMode s;
    auto& lang = s.c.gm->language();
    ASSERT_TRUE(lang.ChangeCurrentLanguage("en-gb"));
    s.c.gm->navigator.OpenPanel(s.c.gm->mainPanel, true);
    s.c.Wait(0.3);
    s.c.gm->navigator.OpenPanel(s.modes, false);
    EXPECT_EQ(s.modes->inputRoomCode->placeholder, "Room code");
    // The settings switch the language while this screen is closed.
    s.c.gm->navigator.OpenPanel(s.c.gm->mainPanel, true);
    s.c.Wait(0.3);
    ASSERT_TRUE(lang.ChangeCurrentLanguage("tr-tr"));
    s.c.gm->navigator.OpenPanel(s.modes, false);
    EXPECT_EQ(s.modes->inputRoomCode->placeholder, "Oda kodu");
}

TEST(GameModeScreen, ModeButtonsSlideInOneAfterAnother) {
    Client c;
    c.Frame();
    GameModePanel& m = *c.gm->gameModePanel;
    c.gm->navigator.OpenPanel(&m, false);
    // Read before any frame runs: opening the panel itself puts the button at its starting offset.
    EXPECT_EQ(m.btnNormal->position.x, 1080);
    // At 0.36 s the first button has arrived while the other two are still moving; by 0.66 s in
    // total those have arrived as well. A change to the slide's length or delay has to keep these
    // two moments valid.
    c.Wait(0.36);
    EXPECT_EQ(m.btnNormal->position.x, 0);
    EXPECT_GT(m.btnRanked->position.x, 0);
    EXPECT_GT(m.btnFace->position.x, 0);
    c.Wait(0.3);
    EXPECT_EQ(m.btnRanked->position.x, 0);
    EXPECT_EQ(m.btnFace->position.x, 0);
}

TEST(GameModeScreen, MicrophonePermissionIsAskedForWhenMissing) {
    Client c;
    c.Frame();
    // Set before the panel opens, because the permission is checked during the opening: the pop-up
    // is already active with no frame in between.
    c.platform->micGranted = false;
    GameModePanel& m = *c.gm->gameModePanel;
    c.gm->navigator.OpenPanel(&m, false);
    ASSERT_TRUE(m.popRequestMicPermission->active());
    c.Find<ui::Button>("gameModePanel/popRequestMicPermission/btnCheckMicPermission")->Click();
    EXPECT_FALSE(m.popRequestMicPermission->active());

    c.platform->micGranted = true;  // the desktop grants it
    c.gm->navigator.OpenPanel(c.gm->mainPanel, true);
    c.Wait(0.3);
    c.gm->navigator.OpenPanel(&m, false);
    EXPECT_FALSE(m.popRequestMicPermission->active());
}

TEST(GameModeScreen, BackButtonAndBackKeyReturnToTheMainMenu) {
    OnGameMode s;
    s.modes->btnNormal->Click();
    // The back button leaves in one step even with the options open, and closes them too. The back
    // key below needs one press for each layer.
    s.modes->btnBack->Click();
    s.c.Wait(0.3);
    EXPECT_EQ(s.c.gm->navigator.curPanel, static_cast<ui::Panel*>(s.c.gm->mainPanel));
    EXPECT_FALSE(s.modes->FilterPanel->active());

    s.c.gm->navigator.OpenPanel(s.modes, false);
    s.c.Wait(0.3);
    s.modes->btnNormal->Click();
    s.modes->btnFindGame->Click();  // the searching notice
    ASSERT_TRUE(s.c.NoticeShown());
    // The back key closes what is on top first: the notice, then the options.
    s.c.engine->PressBack();
    s.c.Wait(0.3);
    EXPECT_FALSE(s.c.NoticeShown());
    EXPECT_TRUE(s.modes->FilterPanel->active());
    s.c.engine->PressBack();
    s.c.Wait(0.3);
    EXPECT_FALSE(s.modes->FilterPanel->active());
    EXPECT_EQ(s.c.gm->navigator.curPanel, static_cast<ui::Panel*>(s.modes));
    s.c.engine->PressBack();
    s.c.Wait(0.3);
    EXPECT_EQ(s.c.gm->navigator.curPanel, static_cast<ui::Panel*>(s.c.gm->mainPanel));

    // Leaving the screen hides a notice still on show.
    s.c.gm->navigator.OpenPanel(s.modes, false);
    s.c.Wait(0.3);
    s.modes->btnBack->Click();
    // Raised after the click but before the 0.3 s in which the screen closes, so the notice must
    // be gone once that time has passed.
    s.c.gm->navigator.Notice("late");
    s.c.Wait(0.3);
    EXPECT_FALSE(s.c.NoticeShown());
}

TEST(GameModeScreen, TheLeaderboardOpensFromThePodium) {
    OnGameMode s;
    s.modes->btnOpenLeaderBoard->Click();
    s.c.Wait(0.3);
    EXPECT_EQ(s.c.gm->navigator.curPanel, static_cast<ui::Panel*>(s.c.gm->leaderPanel));
}
