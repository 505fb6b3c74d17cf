// Local play on the real match screen: the game-mode button, the seats' add
// controls, the seating screen, the turn screen and role page, and the match
// screen's seat, skip, kill and add-time buttons, all tapped as a person
// would.
#include <gtest/gtest.h>

#include <algorithm>

#include "local/RealTable.h"
#include "services/LanguageLabel.h"
#include "session/GameModePanel.h"
#include "session/PopUpConnectionLostPanel.h"

using namespace qvtest;

TEST(LocalScreens, WholeMatchOnTheMatchScreenFromTheGameModeButton) {
    for (int players : {4, 5, 10}) {
        for (uint64_t seed : {11u, 12u}) {
            RealTable t;
            ASSERT_NE(t.game, nullptr);
            t.c.gm->navigator.OpenPanel(t.c.gm->gameModePanel, false);
            ASSERT_TRUE(t.Tap("gameModePanel/btnFace"));
            t.game->seedOverride = seed;
            t.Wait(0.3);
            EXPECT_EQ(t.c.gm->navigator.curPanel, t.panel);
            EXPECT_TRUE(t.game->Table().StillLocal());
            EXPECT_EQ(t.panel->midNotice->text, t.T("IDS_facetoface"));
            for (int i = 0; i < players; ++i) t.Seat("N" + std::to_string(i));
            for (int i = 0; i < players; ++i)
                EXPECT_EQ(t.panel->players[static_cast<size_t>(i)]->GetName(false),
                          "N" + std::to_string(i));
            ASSERT_TRUE(t.Tap("gamePanel/BottomFrameLocal/LocalStartButton"));
            ASSERT_TRUE(t.game->isGameStarted);
            EXPECT_TRUE(t.panel->model.started);
            for (int s = players; s < 10; ++s)
                EXPECT_FALSE(
                    t.c.ActiveInTree("gamePanel/players/" + std::to_string(s) + "/EmptyAdd"));
            t.PlayOut(seed);
            ASSERT_FALSE(t.game->isGameStarted) << players << " players, seed " << seed;
            t.Wait(20);
            const std::string msg = t.panel->midNotice->text;
            EXPECT_TRUE(msg == t.T("IDS_WINNERGOODS") || msg == t.T("IDS_WINNEREVILS") ||
                        msg == t.T("IDS_WINNERPOLITICIAN"))
                << msg;
            for (int s = 0; s < players; ++s) {
                const PlayerFrame* f = t.panel->players[static_cast<size_t>(s)];
                const auto* card = t.c.gm->tables.RoleCardAt(f->BackClass);
                ASSERT_NE(card, nullptr);
                EXPECT_EQ(f->roleCard->sprite, card->RoleCardImage) << "seat " << s;
                EXPECT_FALSE(f->isFront);
                EXPECT_EQ(f->isDead, !t.game->State().Alive(s));
            }
            EXPECT_FALSE(t.panel->model.started);
        }
    }
}

TEST(LocalScreens, BackKeyAsksBeforeTheSeatedPlayersAreThrownAway) {
    RealTable t;
    auto back = [&t] {
        t.c.engine->PressBack();
        t.Wait(0.3);
    };
    t.c.gm->navigator.OpenPanel(t.c.gm->gameModePanel, false);
    ASSERT_TRUE(t.Tap("gameModePanel/btnFace"));
    t.Wait(0.3);
    ASSERT_EQ(t.c.gm->navigator.curPanel, t.panel);
    back();  // nobody seated: nothing to lose, the key leaves at once
    EXPECT_FALSE(t.game->Table().StillLocal());
    EXPECT_FALSE(t.panel->ExitPanel->active());
    // Leaving signs in again, to a lobby that is not there: the player puts
    // its lost-connection pop-up away before going on.
    t.Wait(1);
    t.c.gm->popUpConnectionLostPanel->SetActive(false);

    t.c.gm->navigator.OpenPanel(t.c.gm->gameModePanel, false);
    ASSERT_TRUE(t.Tap("gameModePanel/btnFace"));
    t.Wait(0.3);
    t.Seat("Ada");
    // The seating screen's key is its back button: nobody more is seated.
    ASSERT_TRUE(t.Tap("gamePanel/players/9/EmptyAdd"));
    t.Wait(0.3);
    back();
    EXPECT_EQ(t.c.gm->navigator.curPanel, t.panel);
    EXPECT_EQ(t.game->localLastPlayerID, 1);

    // On the table the key asks; the key again (or the cancel) keeps the seats.
    back();
    EXPECT_EQ(t.c.gm->navigator.curPanel, t.panel);
    ASSERT_TRUE(t.panel->ExitPanel->active());
    EXPECT_EQ(t.panel->exitQuestion->text, t.T("IDS_LOCALLEAVESEATED"));
    back();
    EXPECT_FALSE(t.panel->ExitPanel->active());
    EXPECT_EQ(t.c.gm->navigator.curPanel, t.panel);
    EXPECT_EQ(t.panel->players[0]->GetName(false), "Ada");
    back();
    EXPECT_TRUE(t.game->Table().StillLocal());
    ASSERT_TRUE(t.Tap("gamePanel/ExitPanel/btnExitConfirm"));
    t.Wait(0.3);
    EXPECT_FALSE(t.game->Table().StillLocal());
}

// The names in local play's messages keep their seat's hue but read on the
// dark centre plate and chat: the grey seat is lifted, a bright one is kept.
TEST(LocalScreens, NamesInMessagesReadOnTheDarkPlate) {
    RealTable t;
    t.Start(4, 1);
    const std::string grey = t.game->Table().GetName(2, true);
    EXPECT_EQ(grey.find("#3A3A3A"), std::string::npos) << grey;
    EXPECT_NE(grey.find(">N2</color>"), std::string::npos) << grey;
    EXPECT_EQ(t.game->Table().GetName(0, true), t.panel->model.SeatName(0, true));
    EXPECT_EQ(t.game->Table().GetName(2, false), "N2");
    EXPECT_EQ(t.game->Table().GetName(7, true), "");  // nobody sits there
}

// On the seating, turn and role screens no button lies across the edge of a
// plate or on the role card (a plate's own controls lie wholly on it), and no
// two plates overlap: every text and picture stands free.
TEST(LocalScreens, NoButtonOrPlateCoversAnotherOnThePassAndPlayScreens) {
    RealTable t;
    auto overlap = [](const ui::Rect& a, const ui::Rect& b) {
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    };
    auto inside = [](const ui::Rect& a, const ui::Rect& b) {
        return a.x >= b.x && a.x + a.w <= b.x + b.w && a.y >= b.y && a.y + a.h <= b.y + b.h;
    };
    for (ui::Panel* screen :
         {t.c.gm->localCustomizePlayerPanel, t.c.gm->localPlayerTurn, t.c.gm->localPlayerAction}) {
        ASSERT_NE(screen, nullptr);
        SCOPED_TRACE(screen->name());
        std::vector<const ui::Node*> plates, buttons;
        for (const auto& child : screen->children()) {
            if (child->name().ends_with("Plate") || child->name() == "roleCard")
                plates.push_back(child.get());
            else if (dynamic_cast<const ui::Button*>(child.get()) != nullptr)
                buttons.push_back(child.get());
        }
        EXPECT_GE(plates.size(), 2u);
        for (size_t i = 0; i < plates.size(); ++i) {
            const ui::Rect plate = plates[i]->WorldRect();
            const bool card = plates[i]->name() == "roleCard";
            for (const ui::Node* b : buttons) {
                const ui::Rect r = b->WorldRect();
                EXPECT_FALSE(overlap(r, plate) && (card || !inside(r, plate)))
                    << b->name() << " on " << plates[i]->name();
            }
            for (size_t j = i + 1; j < plates.size(); ++j)
                EXPECT_FALSE(overlap(plates[i]->WorldRect(), plates[j]->WorldRect()))
                    << plates[i]->name() << " on " << plates[j]->name();
        }
    }
}
