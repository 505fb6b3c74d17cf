/*
 * Puts a test client, the match screen and local play together, and plays matches by tapping
 * buttons by path. Start seats players through the game directly, while Seat goes through the
 * seating screen. PlayUntil and PlayOut then repeat one cycle: skip a timed phase, pass the turn
 * screen, tap in the private view, or run a frame when none of these is on. The panel and game
 * pointers are borrowed from the client, so they must not be used after it is gone.
 */
#pragma once
// A fresh client whose local play runs on the real match screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/MatchHost.h"
#include "local/GamePanelTable.h"
#include "local/LocalGame.h"
#include "local/LocalGameCustomizePlayer.h"
#include "local/LocalGamePlayerAction.h"
#include "local/LocalGamePlayerTurn.h"
#include "local/LocalPlay.h"
#include "match/GamePanel.h"
#include "rules/Random.h"
#include "session/PopUpConnectionLostPanel.h"
#include "session/TestClient.h"

namespace qvtest {
struct RealTable {
    TestClient c;
    GamePanel* panel = nullptr;
    LocalGame* game = nullptr;

    RealTable() {
        // One frame runs first, then at most ten more while waiting for the pop-up, so a client
        // that never shows it does not hang the constructor.
        c.Frame();
        // The lobby this client names is not there; a player reaches local
        // play signed in, so the lost connection's pop-up is not on top here.
        for (int i = 0; i < 10 && !c.gm->popUpConnectionLostPanel->active(); ++i) c.Frame();
        c.gm->popUpConnectionLostPanel->SetActive(false);
        // A match screen the client already has is kept, so its slot and the panel pointer below
        // name the same object. The same goes for local play.
        if (c.gm->navigator.PanelSlot<GamePanel>() == nullptr)
            c.gm->navigator.PanelSlot<GamePanel>() =
                &c.gm->AddScreen<GamePanel>(match::HostOn(*c.gm), c.gm->tables);
        if (!c.gm->localPlay || c.gm->localPlay->game() == nullptr)
            c.gm->localPlay = std::make_unique<LocalPlay>(match::HostOn(*c.gm));
        panel = dynamic_cast<GamePanel*>(c.gm->navigator.PanelSlot<GamePanel>());
        game = c.gm->localPlay->game();
    }
    void Step(double s = 0.05) { c.engine->RunFrame(s); }
    // Advances in steps of 0.05 seconds, so 0.3 takes six frames. The small allowance keeps
    // rounding in the summed clock from adding one more frame; a length that is no multiple of the
    // step runs over by less than one step.
    void Wait(double seconds) {
        const double end = c.engine->clock().Time() + seconds - 1e-9;
        while (c.engine->clock().Time() < end) Step();
    }
    ui::Button* Btn(const std::string& path) const { return c.Find<ui::Button>(path); }
    // False means either that no button has this path or that the button did not accept the click;
    // callers that must get through assert on it.
    bool Tap(const std::string& path) {
        ui::Button* b = Btn(path);
        return b != nullptr && b->Click();
    }
    std::string T(const std::string& key) const { return c.gm->GetText(key); }

    // Seats fill from 0, so seat 9 stays empty until the tenth player and its control works for
    // all ten. A failed ASSERT leaves this function but not the calling test.
    void Seat(const std::string& nick) {
        // Any empty seat's add control opens the seating screen.
        ASSERT_TRUE(Tap("gamePanel/players/9/EmptyAdd"));
        Wait(0.3);
        auto* seating = dynamic_cast<LocalGameCustomizePlayer*>(c.gm->localCustomizePlayerPanel);
        ASSERT_EQ(c.gm->navigator.curPanel, seating);
        seating->txtNickName->SetText(nick);
        ASSERT_TRUE(Tap("localCustomizePlayerPanel/btnAddPlayer"));
        Wait(0.3);
    }

    // Every action button the screen shows, as paths.
    std::vector<std::string> Offered() const {
        // The order matters: seats rise from 0, and skip and kill come last, so the front entry is
        // a seat's button whenever one is shown.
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

    // Seats n players and starts a match with a fixed seed (no screens).
    void Start(int n, uint64_t seed) {
        c.gm->StartLocalGame();
        // Must be set before LocalGameStart, or the deal would not follow the given seed. Fewer
        // than four players start no match.
        game->seedOverride = seed;
        game->PrepareRoomOffline();
        for (int i = 0; i < n; ++i) game->AddLocalPlayer("N" + std::to_string(i), 0);
        game->LocalGameStart();
    }
    // Plays with plain taps (skip where offered, else the first button) until
    // a private view is open for which `stop` holds. False at the end.
    template <typename Pred>
    bool PlayUntil(Pred stop, int maxTaps = 5000) {
        // The limit counts taps, not frames: the waiting branch at the end runs the clock without
        // adding to it.
        for (int taps = 0; game->isGameStarted && taps < maxTaps;) {
            if (game->TimedPhaseRunning()) {
                Tap("gamePanel/btnSkip");
                ++taps;
            } else if (game->TurnSeat() >= 0 && !game->ViewOpen()) {
                Tap("localPlayerTurn/btnReady");
                // The first tap may lead to the role page or straight to the view. The state is
                // read again so that the page's button is tapped just when the page is really up.
                if (c.ActiveInTree("localPlayerAction") && game->TurnSeat() >= 0 &&
                    !game->ViewOpen())
                    Tap("localPlayerAction/btnAction");
                ++taps;
            } else if (game->ViewOpen()) {
                // Asked before anything is tapped, so on true the view is still open and its
                // buttons untouched for the caller. It is asked again on each pass, also when a
                // tap leaves the same view open.
                if (stop()) return true;
                const auto offered = Offered();
                if (offered.empty()) return false;
                const bool skip =
                    std::find(offered.begin(), offered.end(), "gamePanel/btnSkip") != offered.end();
                std::string pick = skip ? "gamePanel/btnSkip" : offered.front();
                if (pick == "gamePanel/btnKill") pick = offered.front();
                Tap(pick);
                ++taps;
            } else {
                Step();
            }
        }
        return false;
    }
    // Needs a seat that has the turn, which holds inside a stop predicate, since that runs with a
    // view open.
    rules::Role Acting() const { return game->State().RoleOf(game->TurnSeat()); }

    // Plays until the end with random taps among what the screen offers.
    int PlayOut(uint64_t seed) {
        // The generator belongs to this call, so the same seed gives the same choices and a
        // failing match can be played again.
        rules::Random rng(seed, 7);
        int taps = 0;
        while (game->isGameStarted && taps < 20000) {
            if (game->TimedPhaseRunning()) {
                // One chance in four to add time first, so matches mix extended phases with phases
                // skipped at once.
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
                if (c.ActiveInTree("localPlayerAction") && game->TurnSeat() >= 0 &&
                    !game->ViewOpen()) {
                    EXPECT_TRUE(Tap("localPlayerAction/btnAction"));
                }
                ++taps;
                continue;
            }
            if (game->ViewOpen()) {
                const auto offered = Offered();
                if (offered.empty()) {
                    // Records the state and gives up. Going on would ask the generator for a
                    // choice among zero buttons.
                    ADD_FAILURE() << "a private view without buttons: tour " << int(game->curTour)
                                  << " role " << int(game->State().RoleOf(game->TurnSeat()))
                                  << " killing " << game->isKilling << " erosFirst "
                                  << game->State().erosFirst << " gp.first "
                                  << panel->model.firstLover;
                    return taps;
                }
                EXPECT_TRUE(Tap(offered[rng.Below(static_cast<uint32_t>(offered.size()))]));
                ++taps;
                continue;
            }
            Step();
        }
        // Reached when the match ends or after 20000 taps; callers check isGameStarted to tell the
        // two apart.
        return taps;
    }
};

}  // namespace qvtest
