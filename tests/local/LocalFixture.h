#pragma once
// A fresh client with the local screens and a recording match screen.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/MatchHost.h"
#include "local/FakeTable.h"
#include "local/LocalGame.h"
#include "local/LocalGameCustomizePlayer.h"
#include "local/LocalGamePlayerAction.h"
#include "local/LocalGamePlayerTurn.h"
#include "session/TestClient.h"

namespace qvtest {

struct LocalFixture {
    TestClient c;
    FakeTable* table = nullptr;
    std::unique_ptr<LocalGame> game;
    LocalGameCustomizePlayer* seating = nullptr;
    LocalGamePlayerTurn* turn = nullptr;
    LocalGamePlayerAction* page = nullptr;

    explicit LocalFixture(const std::vector<std::pair<std::string, std::string>>& prefs = {})
        : c(1, prefs) {
        c.Frame();
        table = &c.gm->AddScreen<FakeTable>(*c.gm);
        game = std::make_unique<LocalGame>(match::HostOn(*c.gm), *table);
        seating = &c.gm->AddScreen<LocalGameCustomizePlayer>(*game);
        turn = &c.gm->AddScreen<LocalGamePlayerTurn>(*game);
        page = &c.gm->AddScreen<LocalGamePlayerAction>(*game);
        c.gm->navigator.PanelSlot<GamePanel>() = table;
        c.gm->localCustomizePlayerPanel = seating;
        c.gm->localPlayerTurn = turn;
        c.gm->localPlayerAction = page;
        table->onClose = [this] { game->OnCloseActions(); };
    }
    // Plain presses (skip where offered, else the first button) until a
    // private view is open for which `stop` holds. False at the end.
    template <typename Pred>
    bool PlayUntil(Pred stop, int maxTaps = 5000) {
        for (int taps = 0; game->isGameStarted && taps < maxTaps; ++taps) {
            if (game->TimedPhaseRunning()) {
                game->ActionSkip_Click();
            } else if (game->TurnSeat() >= 0 && !game->ViewOpen()) {
                TakePhone();
            } else if (game->ViewOpen()) {
                if (stop()) return true;
                if (table->skip) {
                    game->ActionSkip_Click();
                    continue;
                }
                bool pressed = false;
                for (int o = 0; o < 3 && !pressed; ++o)
                    for (int s : table->Offered(o)) {
                        o == 0   ? game->Action0_Click(s)
                        : o == 1 ? game->Action1_Click(s)
                                 : game->Action2_Click(s);
                        pressed = true;
                        break;
                    }
                if (!pressed) return false;
            } else {
                Step();
            }
        }
        return false;
    }
    rules::Role Acting() const { return game->State().RoleOf(game->TurnSeat()); }
    // Runs frames until a timed phase of `tour` runs (plain presses before).
    bool UntilTimed(rules::Tour tour) {
        for (int i = 0; i < 100000 && game->isGameStarted; ++i) {
            if (game->TimedPhaseRunning() && game->State().tour == tour) return true;
            if (game->TimedPhaseRunning()) {
                game->ActionSkip_Click();
            } else if (game->ViewOpen() || (game->TurnSeat() >= 0)) {
                PlayUntil([] { return false; }, 1);
            } else {
                Step();
            }
        }
        return false;
    }

    ~LocalFixture() { game.reset(); }

    void Step(double seconds = 0.05) { c.engine->RunFrame(seconds); }
    void Wait(double seconds) {
        const double end = c.engine->clock().Time() + seconds - 1e-9;
        while (c.engine->clock().Time() < end)
            Step(std::min(0.05, end - c.engine->clock().Time() + 1e-9));
    }
    std::string T(const std::string& key) const { return c.gm->GetText(key); }
    std::string T(const std::string& key, std::vector<std::string> par) const {
        return c.gm->GetText(key, par);
    }

    // Seats players through the seating screen as a person would: the add
    // control opens it, a name is typed, the add button seats the player.
    void SeatThroughScreen(const std::string& nick) {
        c.gm->navigator.OpenPanel(seating, false);
        seating->txtNickName->SetText(nick);
        seating->btnAddPlayer->Click();
        Wait(0.3);
    }
    // Enters local play, seats n players and starts.
    void StartWith(int n, uint64_t seed) {
        game->StartLocalGame();
        game->seedOverride = seed;
        game->PrepareRoomOffline();
        for (int i = 0; i < n; ++i) game->AddLocalPlayer("P" + std::to_string(i), i);
        game->LocalGameStart();
    }
    // Runs the clock until a turn is waiting for its Ready tap (or the end).
    bool UntilTurn(double limit = 200) {
        const double end = c.engine->clock().Time() + limit;
        while (game->isGameStarted && c.engine->clock().Time() < end) {
            if (game->TurnSeat() >= 0 && !game->ViewOpen()) return true;
            Step();
        }
        return false;
    }
    // Taps through the turn screen and, the first time, the role page, until
    // the private view is open (or the turn is over in the role phase).
    void TakePhone() {
        const int seat = game->TurnSeat();
        turn->btnReady->Click();
        if (game->TurnSeat() == seat && !game->ViewOpen() && page->active())
            page->btnAction->Click();
    }
};

}  // namespace qvtest
