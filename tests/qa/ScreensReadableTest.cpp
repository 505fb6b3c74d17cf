// Whole screens on a fresh client, looked at the way a player would: shown,
// everything that can be read or tapped must actually be drawn. A node's
// alpha carries to everything it holds, so a see-through screen or pop-up
// silently hides or fades all of its controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/GameManager.h"
#include "engine/ui/HitTest.h"
#include "engine/ui/Widgets.h"
#include "session/GameModePanel.h"
#include "session/LoadingScreenPanel.h"
#include "session/MainPanel.h"
#include "session/PopUpConPanel.h"
#include "session/PopUpConnectionLostPanel.h"
#include "session/PopUpContinuePanel.h"
#include "session/RegisterPanel.h"
#include "session/TestClient.h"
#include "social/LeaderPanel.h"
#include "ui/PopUpNoticePanel.h"

namespace {

// Every shown text of `root` (captions of buttons included) drawn see-through.
// Pictures are left out: some are meant to be faint (a tap area, a muted
// microphone).
std::vector<std::string> Faded(ui::Node& root) {
    std::vector<std::string> faded;
    root.Visit([&](ui::Node& n) {
        if (!n.ActiveInTree()) return;
        if (n.kind() == ui::Kind::Text && n.WorldAlpha() < 0.95f)
            faded.push_back(n.name() + " at alpha " + std::to_string(n.WorldAlpha()));
    });
    return faded;
}

struct Shown {
    const char* name;
    ui::Node* (*get)(GameManager&);
};

}  // namespace

TEST(QAScreens, EveryShownScreenAndPopUpDrawsItsTextsOpaque) {
    qvtest::TestClient c;
    c.Frame();
    const std::vector<Shown> screens = {
        {"registerPanel", [](GameManager& g) -> ui::Node* { return g.registerPanel; }},
        {"mainPanel", [](GameManager& g) -> ui::Node* { return g.mainPanel; }},
        {"gameModePanel", [](GameManager& g) -> ui::Node* { return g.gameModePanel; }},
        {"leaderPanel", [](GameManager& g) -> ui::Node* { return g.leaderPanel; }},
        {"gamePanel", [](GameManager& g) -> ui::Node* { return g.navigator.Panel<GamePanel>(); }},
        {"wheelPanel", [](GameManager& g) -> ui::Node* { return g.navigator.Panel<WheelPanel>(); }},
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(s.name);
        ui::Node* n = s.get(*c.gm);
        ASSERT_NE(n, nullptr);
        c.gm->navigator.OpenPanel(static_cast<ui::Panel*>(n), false);
        c.Wait(0.6);
        EXPECT_EQ(Faded(*n), std::vector<std::string>{});
    }

    // Pop-ups dim what lies behind them, never their own contents.
    c.gm->popUpNoticePanel->Notice("Not Ready Yet", nullptr, false);
    EXPECT_EQ(Faded(*c.gm->popUpNoticePanel), std::vector<std::string>{});
    c.gm->popUpConPanel->SetActive(true);
    EXPECT_EQ(Faded(*c.gm->popUpConPanel), std::vector<std::string>{});
    c.gm->LoadingScreen->Show(true);
    EXPECT_EQ(Faded(*c.gm->LoadingScreen), std::vector<std::string>{});
    c.gm->popUpConnectionLostPanel->SetActive(true);
    EXPECT_EQ(Faded(*c.gm->popUpConnectionLostPanel), std::vector<std::string>{});
    c.gm->popUpContinuePanel->SetActive(true);
    EXPECT_EQ(Faded(*c.gm->popUpContinuePanel), std::vector<std::string>{});

    c.gm->navigator.OpenPanel(c.gm->gameModePanel, false);
    c.Wait(0.6);
    c.gm->gameModePanel->btnNormal->Click();
    EXPECT_EQ(Faded(*c.gm->gameModePanel->FilterPanel), std::vector<std::string>{});
}

TEST(QAScreens, APopUpTakesTheTapsThatMissItsControls) {
    qvtest::TestClient c;
    c.Frame();
    c.gm->popUpNoticePanel->Notice("Not Ready Yet", nullptr, false);
    // A tap in the corner of the screen, outside the notice's box, must not
    // reach a button of the screen behind it.
    ui::Node* hit = ui::HitTest(c.engine->canvas(), {20, 20});
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit == c.gm->popUpNoticePanel || hit->parent() == c.gm->popUpNoticePanel)
        << hit->name();
}
