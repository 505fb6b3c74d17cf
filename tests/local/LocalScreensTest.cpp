// Local play on the real match screen: the game-mode button, the seats' add
// controls, the seating screen, the turn screen and role page, and the match
// screen's seat, skip, kill and add-time buttons, all tapped as a person
// would.
#include <gtest/gtest.h>

#include <algorithm>

#include "local/GamePanelTable.h"
#include "local/LocalGame.h"
#include "local/LocalGameCustomizePlayer.h"
#include "local/LocalGamePlayerAction.h"
#include "local/LocalGamePlayerTurn.h"
#include "local/LocalPlay.h"
#include "match/GamePanel.h"
#include "rules/Random.h"
#include "session/GameModePanel.h"
#include "session/TestClient.h"

using namespace qvtest;

namespace {

struct RealTable {
    TestClient c;
    GamePanel* panel = nullptr;
    LocalGame* game = nullptr;

    RealTable() {
        c.Frame();
        if (c.gm->gamePanel == nullptr) c.gm->gamePanel = &c.gm->AddScreen<GamePanel>(*c.gm, c.gm->tables);
        if (!c.gm->localPlay || c.gm->localPlay->game() == nullptr) c.gm->localPlay = std::make_unique<LocalPlay>(*c.gm);
        panel = dynamic_cast<GamePanel*>(c.gm->gamePanel);
        game = c.gm->localPlay->game();
    }
    void Step(double s = 0.05) { c.engine->RunFrame(s); }
    void Wait(double seconds) {
        const double end = c.engine->clock().Time() + seconds - 1e-9;
        while (c.engine->clock().Time() < end) Step();
    }
    ui::Button* Btn(const std::string& path) const { return c.Find<ui::Button>(path); }
    bool Tap(const std::string& path) {
        ui::Button* b = Btn(path);
        return b != nullptr && b->Click();
    }
    std::string T(const std::string& key) const { return c.gm->GetText(key); }

    void Seat(const std::string& nick) {
        // Any empty seat's add control opens the seating screen.
        ASSERT_TRUE(Tap("gamePanel/players/9/EmptyAdd"));
        Wait(0.3);
        auto* seating = dynamic_cast<LocalGameCustomizePlayer*>(c.gm->localCustomizePlayerPanel);
        ASSERT_EQ(c.gm->curPanel, seating);
        seating->txtNickName->SetText(nick);
        ASSERT_TRUE(Tap("localCustomizePlayerPanel/btnAddPlayer"));
        Wait(0.3);
    }

    // Every action button the screen shows, as paths.
    std::vector<std::string> Offered() const {
        std::vector<std::string> out;
        for (int s = 0; s < 10; ++s)
            for (const char* b : {"btnAction0", "btnTwo/btnAction1", "btnTwo/btnAction2"}) {
                const std::string path = "gamePanel/players/" + std::to_string(s) + "/" + b;
                if (c.ActiveInTree(path)) out.push_back(path);
            }
        for (const char* b : {"gamePanel/btnSkip", "gamePanel/btnKill"})
            if (c.ActiveInTree(b)) out.push_back(b);
        return out;
    }

    // Plays until the end with random taps among what the screen offers.
    int PlayOut(uint64_t seed) {
        rules::Random rng(seed, 7);
        int taps = 0;
        while (game->isGameStarted && taps < 20000) {
            if (game->TimedPhaseRunning()) {
                if (rng.Below(4) == 0) {
                    EXPECT_TRUE(Tap("gamePanel/BottomFrameLocal/LocalAddSecondButton"));
                }
                EXPECT_TRUE(Tap("gamePanel/btnSkip"));
                ++taps;
                continue;
            }
            if (game->TurnSeat() >= 0 && !game->ViewOpen()) {
                EXPECT_TRUE(c.ActiveInTree("localPlayerTurn"));
                EXPECT_TRUE(Tap("localPlayerTurn/btnReady"));
                if (c.ActiveInTree("localPlayerAction") && game->TurnSeat() >= 0 && !game->ViewOpen()) {
                    EXPECT_TRUE(Tap("localPlayerAction/btnAction"));
                }
                ++taps;
                continue;
            }
            if (game->ViewOpen()) {
                const auto offered = Offered();
                if (offered.empty()) {
                    ADD_FAILURE() << "a private view without buttons: tour " << int(game->curTour) << " role "
                                  << int(game->State().RoleOf(game->TurnSeat())) << " killing " << game->isKilling
                                  << " erosFirst " << game->State().erosFirst << " gp.first " << panel->firstchoose;
                    return taps;
                }
                EXPECT_TRUE(Tap(offered[rng.Below(static_cast<uint32_t>(offered.size()))]));
                ++taps;
                continue;
            }
            Step();
        }
        return taps;
    }
};

}  // namespace

TEST(LocalScreens, WholeMatchOnTheMatchScreenFromTheGameModeButton) {
    for (int players : {4, 5, 10}) {
        for (uint64_t seed : {11u, 12u}) {
            RealTable t;
            ASSERT_NE(t.game, nullptr);
            t.c.gm->OpenPanel(t.c.gm->gameModePanel, false);
            ASSERT_TRUE(t.Tap("gameModePanel/btnFace"));
            t.game->seedOverride = seed;
            t.Wait(0.3);
            EXPECT_EQ(t.c.gm->curPanel, t.panel);
            EXPECT_TRUE(t.panel->isOfflineGame);
            EXPECT_EQ(t.panel->midNotice->text, t.T("IDS_facetoface"));
            for (int i = 0; i < players; ++i) t.Seat("N" + std::to_string(i));
            for (int i = 0; i < players; ++i)
                EXPECT_EQ(t.panel->players[static_cast<size_t>(i)]->GetName(false), "N" + std::to_string(i));
            ASSERT_TRUE(t.Tap("gamePanel/BottomFrameLocal/LocalStartButton"));
            ASSERT_TRUE(t.game->isGameStarted);
            EXPECT_TRUE(t.panel->isGameStarted);
            for (int s = players; s < 10; ++s) EXPECT_FALSE(t.c.ActiveInTree("gamePanel/players/" + std::to_string(s) + "/EmptyAdd"));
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
            EXPECT_FALSE(t.panel->isGameStarted);
        }
    }
}
