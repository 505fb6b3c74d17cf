// The tutorial on a headless client, driven through the headless driver as a
// learner would play it: only the taps the pointer asks for (or the continue
// hint), with a tap on everything else first, which must change nothing.
// A scripted lobby server records what the client reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/HeadlessDriver.h"
#include "engine/ui/HitTest.h"
#include "match/PlayerFrame.h"
#include "net/Define.h"
#include "protocol/Lobby.h"
#include "protocol/Login.h"
#include "services/LanguageManager.h"
#include "session/Account.h"
#include "session/FakeServer.h"
#include "session/MainPanel.h"
#include "session/Sounds.h"
#include "session/TestClient.h"
#include "tutorial/HowToPanel.h"
#include "tutorial/PopUpGameTutorial.h"
#include "tutorial/TutorialGamePanel.h"

namespace {

namespace Define = FTServerCore::Define;
using Await = TutorialGamePanel::Await;
using Bytes = std::vector<std::uint8_t>;
using nlohmann::json;

struct Learner {
    qvtest::FakeServer server;
    qvtest::TestClient c;
    std::istringstream in;
    std::ostringstream out;
    app::HeadlessDriver driver;
    // What the learner saw: the steps shown and those shown with the cards.
    std::vector<int> steps;
    std::set<int> cardSteps;
    bool preferCaptive = false;

    // A saved account signs in at start; a new one registers first.
    explicit Learner(bool newAccount = false)
        : c(server.port(),
            newAccount ? std::vector<std::pair<std::string, std::string>>{}
                       : std::vector<std::pair<std::string, std::string>>{{"UserID", "id-1"},
                                                                          {"UserHash", "h-1"}}),
          driver(*c.engine, in, out) {
        driver.realTimePacing = false;
        c.Frame();
        if (newAccount) {
            c.Receive(protocol::Encode(
                protocol::login::Register{.result = Define::SUCCESS, .id = "id-9", .hash = "h-9"}));
            c.Frame();
        }
        c.Receive(protocol::Encode(
            protocol::login::SignIn{.result = Define::SUCCESS, .version = Define::VERSION}));
        c.Receive(protocol::Encode(protocol::lobby::Done{}));
        c.Frames(3);
        c.Wait(0.5);
    }

    TutorialGamePanel& Table() const { return *c.gm->navigator.Find<TutorialGamePanel>(); }
    PopUpGameTutorial& Overlay() const { return *Table().popUpGameTutorial; }
    json Run(const std::string& line) { return driver.Execute(line); }
    void Tap(const std::string& path) {
        const json j = Run("tap " + path);
        ASSERT_FALSE(j.contains("error")) << path << ": " << j.dump();
    }

    // The parts the lobby was told of, in order, once at least `expected`
    // have arrived (the socket's thread writes them; bounded).
    std::vector<int> Reported(std::size_t expected = 0) {
        std::vector<int> parts;
        for (int tries = 0; tries < 250; ++tries) {
            parts.clear();
            for (std::size_t conn = 0; conn < 4; ++conn)
                for (const Bytes& f : server.Frames(conn))
                    if (f.size() >= 2 && f[0] == Define::FT_LOBBY &&
                        f[1] == Define::LOBBY_TUTORIAL) {
                        EXPECT_EQ(f.size(), 3u) << "one byte after the sub-code";
                        if (f.size() == 3) parts.push_back(f[2]);
                    }
            if (parts.size() >= expected) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return parts;
    }

    // What a tap where the pointer points presses: the control pointed at, a
    // button of a group pointed at, else whatever takes a tap on that spot.
    ui::Node* Pointed() const {
        ui::Node* target = Overlay().ClickTarget();
        if (target == nullptr) return nullptr;
        ui::Node* button = nullptr;
        target->VisitActive([&](ui::Node& n) {
            if (button == nullptr && dynamic_cast<ui::Button*>(&n) != nullptr) button = &n;
        });
        if (dynamic_cast<ui::TextInput*>(target) != nullptr) return target;
        if (button != nullptr) {
            if (preferCaptive && button->name() == "btnFollow")
                return button->parent()->Find("btnCaptive");
            return button;
        }
        const ui::Rect r = target->WorldRect();
        return ui::HitTest(c.engine->canvas(), {r.x + r.w / 2, r.y + r.h / 2});
    }

    bool Waiting() const {
        const Await a = Table().awaiting();
        if (a == Await::Continue) return Overlay().txtSkip->ActiveInTree();
        return a != Await::None && a != Await::Busy && Pointed() != nullptr &&
               Overlay().clickAnim->ActiveInTree();
    }

    // Every other control of the overlay, tapped while the script waits for
    // one: none of them may move the script on.
    void TapEverythingElse(const ui::Node* wanted) {
        const int step = Table().curStep;
        const Await await = Table().awaiting();
        std::vector<std::string> others;
        // The other mask, and the Hand's other button, are choices the step
        // offers too: they are played, not tapped beside.
        const bool choice = await == Await::Mask || await == Await::Hand;
        Overlay().VisitActive([&](ui::Node& n) {
            if (&n == wanted || dynamic_cast<ui::Button*>(&n) == nullptr) return;
            if (choice && wanted != nullptr && n.parent() == wanted->parent()) return;
            others.push_back(n.Path());
        });
        for (const std::string& path : others) {
            Run("tap " + path);  // a control that does not answer is refused: fine
            EXPECT_EQ(Table().curStep, step) << "tapping " << path;
            EXPECT_EQ(Table().awaiting(), await) << "tapping " << path;
        }
    }

    // Plays the running part to its end, or until `stopAt` is reached.
    void PlayThrough(int stopAtStep = 1000) {
        for (int turn = 0; turn < 200; ++turn) {
            for (int f = 0; f < 60 * 12 && !Waiting(); ++f) driver.Frame();
            if (!c.ActiveInTree("tutorialGamePanel") || Table().tutorialType == 0) return;
            ASSERT_TRUE(Waiting()) << "step " << Table().curStep << " waits for nothing";
            if (Table().curStep >= stopAtStep) return;
            if (Table().awaiting() == Await::Continue) {
                steps.push_back(Table().tutorialType * 100 + Table().curStep);
                // The step's own text, by its two-digit key (TUTORIAL_ROLES_09, _10).
                static const char* const prefix[] = {"", "TUTORIAL_ROLES_", "TUTORIAL_TOURS_",
                                                     "TUTORIAL_BUTTONS_"};
                const std::string key =
                    TutorialGamePanel::StepKey(prefix[Table().tutorialType], Table().curStep);
                EXPECT_EQ(Overlay().PapirusText->text, c.gm->language().GetText(key)) << key;
                if (Overlay().cardsPage->active()) cardSteps.insert(Table().curStep);
                TapEverythingElse(Overlay().btnContinue);
                Tap(Overlay().btnContinue->Path());
                continue;
            }
            ui::Node* wanted = Pointed();
            TapEverythingElse(wanted);
            if (auto* input = dynamic_cast<ui::TextInput*>(wanted)) {
                // An empty line does not continue; a real one does.
                const int step = Table().curStep;
                Run("type " + input->Path() + " \"   \"");
                Run("submit " + input->Path());
                EXPECT_EQ(Table().curStep, step);
                EXPECT_EQ(Table().awaiting(), Await::Control);
                Run("type " + input->Path() + " hello table");
                Run("submit " + input->Path());
                continue;
            }
            Tap(wanted->Path());
        }
        FAIL() << "the part did not end";
    }

    void StartFromHowTo(const char* button) {
        Tap("mainPanel/btnHowTo");
        c.Wait(0.6);
        Tap(std::string("howToPanel/") + button);
        c.Frame();
    }
};

TEST(Tutorial, EachPartPlaysToItsEndWithOnlyThePointedTapsAndIsReported) {
    struct Case {
        const char* button;
        int part;
        std::vector<int> steps;  // shown with the continue hint
    };
    const std::vector<Case> cases = {
        {"btnTutorialRoles",
         1,
         {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114}},
        // The hanging ends it: no text after step 5.
        {"btnTutorialTours", 2, {200, 201, 202, 203, 204, 205}},
        {"btnTutorialButtons", 3, {307}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.button);
        Learner l;
        l.StartFromHowTo(k.button);
        ASSERT_EQ(l.Table().tutorialType, k.part);
        EXPECT_FALSE(l.c.gm->sounds.audioSource.IsPlaying()) << "the menu music rests";
        l.PlayThrough();
        EXPECT_EQ(l.steps, k.steps);
        if (k.part == 1) {
            EXPECT_EQ(l.cardSteps, (std::set<int>{3})) << "the cards only at step 3";
        }
        l.c.Wait(0.5);
        EXPECT_TRUE(l.c.ActiveInTree("mainPanel"));
        EXPECT_FALSE(l.c.ActiveInTree("tutorialGamePanel"));
        EXPECT_TRUE(l.c.gm->sounds.audioSource.IsPlaying());
        EXPECT_EQ(l.Reported(1), std::vector<int>{k.part});
    }
}

TEST(Tutorial, TheRolesStepsSeatAndChangeTheTableAsScripted) {
    Learner l;
    l.StartFromHowTo("btnTutorialRoles");
    auto& t = l.Table();
    l.PlayThrough(6);  // past the Ghost
    EXPECT_TRUE(t.tutPlayers[1]->isDead);
    EXPECT_EQ(t.tutPlayers[0]->LastMask, 0) << "the first mask was chosen";
    l.PlayThrough(12);  // past the Sorcerer: seat 1 lives again, seat 2 was shot
    EXPECT_FALSE(t.tutPlayers[1]->isDead);
    EXPECT_TRUE(t.tutPlayers[2]->isDead);
    // Eros: the first lover does not move the script on, the second does.
    l.PlayThrough(12);
    ASSERT_EQ(t.curStep, 12);
    l.Tap(l.Overlay().btnContinue->Path());
    for (int f = 0; f < 60 * 8 && t.awaiting() != Await::Love; ++f) l.driver.Frame();
    l.c.Wait(0.2);
    l.Tap(l.Overlay().btnOne[1]->Path());
    EXPECT_EQ(t.awaiting(), Await::Love);
    EXPECT_TRUE(t.tutErosFirstDone);
    EXPECT_FALSE(l.Overlay().btnOne[1]->interactable);
    l.c.Wait(0.1);
    EXPECT_EQ(l.Overlay().ClickTarget(), l.Overlay().btnOne[3]);
    l.Tap(l.Overlay().btnOne[3]->Path());
    EXPECT_EQ(t.awaiting(), Await::Busy);
    l.PlayThrough(13);
    EXPECT_EQ(t.curStep, 13);
    EXPECT_FALSE(t.tutPlayers[1]->LeftFlag->active()) << "the love marks go with the step";
}

TEST(Tutorial, EitherOfTheHandsButtonsLeadsToStepSeven) {
    for (bool captive : {false, true}) {
        SCOPED_TRACE(captive ? "captive" : "follow");
        Learner l;
        l.preferCaptive = captive;
        l.StartFromHowTo("btnTutorialRoles");
        l.PlayThrough(7);
        EXPECT_EQ(l.Table().curStep, 7);
        // The captive's red message is white again once the step is up.
        EXPECT_EQ(l.Table().midNotice->color, ui::theme().color.textOnDark);
    }
}

TEST(Tutorial, ANewAccountIsOfferedTheWholeTutorialOnce) {
    Learner l(/*newAccount=*/true);
    // The menu offers it as it shows, and Play stays the way into a match.
    ASSERT_TRUE(l.c.ActiveInTree("mainPanel"));
    EXPECT_TRUE(l.c.ActiveInTree("mainPanel/popUpTutorial"));
    l.Tap("mainPanel/popUpTutorial/btnStartTutorial");
    l.c.Frame();
    EXPECT_TRUE(l.Table().isPlayAll);
    l.PlayThrough();  // roles
    l.PlayThrough();  // tours
    l.PlayThrough();  // buttons
    l.c.Wait(0.5);
    EXPECT_TRUE(l.c.ActiveInTree("mainPanel"));
    EXPECT_EQ(l.Reported(3), (std::vector<int>{1, 2, 3}));
    // The offer came once: the menu shown again does not offer it, and Play
    // goes to the game modes.
    EXPECT_FALSE(l.c.ActiveInTree("mainPanel/popUpTutorial"));
    l.Tap("mainPanel/btnJoin");
    l.c.Wait(0.5);
    EXPECT_FALSE(l.c.ActiveInTree("mainPanel/popUpTutorial"));
    EXPECT_TRUE(l.c.ActiveInTree("gameModePanel"));
}

TEST(Tutorial, AnAccountThatSignsInIsNotOfferedIt) {
    Learner l;
    EXPECT_FALSE(l.c.ActiveInTree("mainPanel/popUpTutorial"));
    l.Tap("mainPanel/btnJoin");
    l.c.Wait(0.5);
    EXPECT_FALSE(l.c.ActiveInTree("mainPanel/popUpTutorial"));
    EXPECT_TRUE(l.c.ActiveInTree("gameModePanel"));
}

TEST(Tutorial, ALearnerWhoLeavesMidwayIsBackAtTheHowToScreenWithNothingRunning) {
    for (const char* how : {"key back", "tap tutorialGamePanel/btnE"}) {
        SCOPED_TRACE(how);
        Learner l;
        l.StartFromHowTo("btnTutorialRoles");
        l.PlayThrough(5);
        l.Tap(l.Overlay().btnContinue->Path());
        l.c.Wait(1.5);  // in the middle of the Ghost's night
        ASSERT_EQ(l.Table().awaiting(), Await::Busy);
        ASSERT_FALSE(l.Run(how).contains("error"));
        l.c.Wait(0.5);
        EXPECT_TRUE(l.c.ActiveInTree("howToPanel"));
        EXPECT_FALSE(l.c.ActiveInTree("tutorialGamePanel"));
        // Nothing of the part goes on: the table stays as it was left.
        l.c.Wait(15);
        auto& t = l.Table();
        EXPECT_EQ(t.tutorialType, 0);
        EXPECT_EQ(t.awaiting(), Await::None);
        EXPECT_FALSE(l.Overlay().active());
        EXPECT_EQ(t.midNotice->text, "TUTORIAL");
        for (int s = 0; s < TutorialGamePanel::kSeats; ++s)
            EXPECT_EQ(t.tutPlayers[static_cast<size_t>(s)]->playerID, -1) << s;
        EXPECT_TRUE(l.Reported().empty());
        // A part started again begins at its first step.
        l.Tap("howToPanel/btnTutorialRoles");
        EXPECT_EQ(t.curStep, 0);
        EXPECT_EQ(t.tutorialType, 1);
    }
}

TEST(Tutorial, OnlyThePartsZeroToThreeStart) {
    Learner l;
    for (int n : {-1, 4, 255}) {
        l.Table().PlayTutorial(n);
        EXPECT_EQ(l.Table().tutorialType, 0) << n;
    }
}

// ---------------------------------------------------------------- the overlay

TEST(TutorialOverlay, ThePointerEndsBelowAndRightOfItsTarget) {
    Learner l;
    auto& o = l.Overlay();
    o.SetActive(true);
    auto& target = o.Add<ui::Node>("target");
    target.position = {100, 200};
    o.ClickAnimationAt(target);
    l.c.Wait(0.7);
    EXPECT_EQ(o.clickAnim->position, (ui::Vec2{120, 145}));
    EXPECT_TRUE(o.clickAnim->active());
}

TEST(TutorialOverlay, TheContinueHintComesOnlyAfterTheScrollHasOpened) {
    Learner l;
    auto& o = l.Overlay();
    o.SetActive(true);
    o.Show("text", 0, true, false);
    l.c.Wait(0.45);
    EXPECT_GT(o.Papirus->size.x, PopUpGameTutorial::kScrollClosed.x);
    EXPECT_LT(o.Papirus->size.x, PopUpGameTutorial::kScrollOpen.x) << "it unrolls";
    EXPECT_EQ(o.Papirus->size.x, std::round(o.Papirus->size.x));
    l.c.Wait(0.25);
    // Opening: 0.2 s of delay and 0.5 s of size, then 1.25 s more.
    l.c.Wait(1.2);
    EXPECT_EQ(o.Papirus->size, PopUpGameTutorial::kScrollOpen);
    EXPECT_FALSE(o.txtSkip->active());
    EXPECT_FALSE(o.btnContinue->interactable);
    l.c.Wait(0.1);
    EXPECT_TRUE(o.txtSkip->active());
    EXPECT_TRUE(o.btnContinue->interactable);
    // Not skippable: no hint, ever.
    o.Show("other", 0, false, false);
    l.c.Wait(4);
    EXPECT_FALSE(o.txtSkip->active());
    EXPECT_EQ(o.PapirusText->text, "other");
}

TEST(TutorialOverlay, ThePictureStaysForItsOwnRoleAndSlidesForAnother) {
    Learner l;
    auto& o = l.Overlay();
    o.SetActive(true);
    o.Show("a", 1, true, false);
    l.c.Wait(1);
    ASSERT_EQ(o.imgRole->position, (ui::Vec2{0, 300}));
    o.Show("b", 1, true, false);
    l.c.Wait(0.3);
    EXPECT_EQ(o.imgRole->position, (ui::Vec2{0, 300})) << "the same picture keeps its place";
    o.Show("c", 2, true, false);
    l.c.Wait(0.7);
    EXPECT_EQ(o.imgRole->sprite, o.imgRoles[2]);
    EXPECT_LT(o.imgRole->position.y, 300) << "the new one slides in from below";
    l.c.Wait(0.8);
    EXPECT_EQ(o.imgRole->position, (ui::Vec2{0, 300}));
    o.Show("d", -1, true, false);
    l.c.Wait(0.8);
    EXPECT_FALSE(o.imgRole->active()) << "no picture: it slides out";
}

TEST(TutorialOverlay, ASeatButtonMadeUnusableIsUsableAgainAfterHideButtons) {
    Learner l;
    auto& o = l.Overlay();
    o.SetActive(true);
    o.ShowSorcererButtons();
    EXPECT_TRUE(o.btnOne[1]->interactable);
    EXPECT_FALSE(o.btnOne[2]->interactable);
    o.HideButtons();
    EXPECT_FALSE(o.btnOne[2]->active());
    EXPECT_TRUE(o.btnOne[2]->interactable);
}

}  // namespace

namespace {

TEST(TutorialOverlay, TheChatTakesTheScreenOverTheKeyboardAndGivesItBackOnce) {
    Learner l;
    l.c.gm->navigator.OpenPanel(&l.Table(), false);  // the keyboard is read on show
    auto& o = l.Overlay();
    o.SetActive(true);
    o.Show("text", -1, false, false);
    o.ShowChatDemo();
    l.c.Wait(1);
    ASSERT_TRUE(o.Papirus->active());
    l.c.platform->keyboardVisible = true;
    l.c.platform->keyboardHeight = 768;
    l.c.Wait(1);
    EXPECT_EQ(o.BottomChat->size, (ui::Vec2{1080, 1920 - 768}));
    EXPECT_FALSE(o.Papirus->active()) << "the scroll rolls away for the keyboard";
    l.c.platform->keyboardVisible = false;
    l.c.Wait(0.5);
    EXPECT_EQ(o.BottomChat->size, (ui::Vec2{826, 405}));
    EXPECT_FALSE(o.lastChatStatusOpen);
}

}  // namespace

namespace {

TEST(TutorialScreens, TheMenusHowToPlayAndInfoOpenTheirScreensAndTheBackKeyReturns) {
    Learner l;
    l.Tap("mainPanel/btnHowTo");
    l.c.Wait(0.05);
    // The three parts slide in from the right, one after the other.
    auto* roles = l.c.Find("howToPanel/btnTutorialRoles");
    auto* buttons = l.c.Find("howToPanel/btnTutorialButtons");
    EXPECT_GT(roles->position.x, 0);
    EXPECT_GT(buttons->position.x, roles->position.x - 1);
    l.c.Wait(0.7);
    EXPECT_EQ(roles->position.x, 0);
    EXPECT_EQ(buttons->position.x, 0);
    EXPECT_FALSE(l.c.ActiveInTree("howToPanel/btnTutorialRoles/Complete1"));
    l.Tap("howToPanel/btnHowToPlay");
    l.Tap("popUpHowToPlay/mainPage/btnteams");
    EXPECT_TRUE(l.c.ActiveInTree("popUpHowToPlay/teams"));
    EXPECT_FALSE(l.c.ActiveInTree("popUpHowToPlay/mainPage"));
    l.Run("key back");  // the pop-up closes first
    l.c.Wait(0.5);
    EXPECT_FALSE(l.c.ActiveInTree("popUpHowToPlay"));
    EXPECT_TRUE(l.c.ActiveInTree("howToPanel"));
    l.Run("key back");
    l.c.Wait(0.5);
    EXPECT_TRUE(l.c.ActiveInTree("mainPanel"));

    l.Tap("mainPanel/btnInfo");
    l.c.Wait(0.5);
    EXPECT_TRUE(l.c.ActiveInTree("infoPanel/TabRoles"));
    EXPECT_FALSE(l.c.ActiveInTree("infoPanel/TabTours"));
    l.Tap("infoPanel/btnTours");
    EXPECT_FALSE(l.c.ActiveInTree("infoPanel/TabRoles"));
    EXPECT_TRUE(l.c.ActiveInTree("infoPanel/TabTours"));
    l.Run("key back");
    l.c.Wait(0.5);
    EXPECT_TRUE(l.c.ActiveInTree("mainPanel"));
    // Opened again, it is on the roles.
    l.Tap("mainPanel/btnInfo");
    l.c.Wait(0.5);
    EXPECT_TRUE(l.c.ActiveInTree("infoPanel/TabRoles"));
}

}  // namespace

namespace {

TEST(Tutorial, ANewPlayerWhoPutsTheOfferOffPlaysOn) {
    Learner l(/*newAccount=*/true);
    ASSERT_TRUE(l.c.ActiveInTree("mainPanel/popUpTutorial"));
    l.Tap("mainPanel/popUpTutorial/btnLater");
    EXPECT_FALSE(l.c.ActiveInTree("mainPanel/popUpTutorial"));
    l.Tap("mainPanel/btnJoin");
    l.c.Wait(0.5);
    EXPECT_TRUE(l.c.ActiveInTree("gameModePanel"));
    EXPECT_TRUE(l.Reported().empty());
}

}  // namespace

namespace {

TEST(Tutorial, APartFinishedAgainIsReportedAgain) {
    Learner l;
    for (int round = 0; round < 2; ++round) {
        l.StartFromHowTo("btnTutorialTours");
        l.PlayThrough();
        l.c.Wait(0.5);
        ASSERT_TRUE(l.c.ActiveInTree("mainPanel"));
    }
    EXPECT_EQ(l.Reported(2), (std::vector<int>{2, 2}));
}

}  // namespace
