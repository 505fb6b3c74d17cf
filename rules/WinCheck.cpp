/*
 * Counts the living seats by camp in one pass, then decides by rules that depend first on whether
 * a Politician is among them.
 */
#include "rules/WinCheck.h"

namespace rules {

Winner CheckWin(const MatchState& st) {
    int alive = 0;
    int good = 0;
    int evil = 0;
    bool politician = false;
    for (const Player& p : st.players) {
        if (!p.alive) continue;
        ++alive;
        if (IsGood(p.role)) ++good;
        if (IsEvil(p.role)) ++evil;
        if (p.role == Role::Politician) politician = true;
    }
    if (politician) {
        if (alive == 3) return good >= 1 ? Winner::None : Winner::Evil;
        if (alive > 3) return Winner::None;
        return good == 1 ? Winner::Politician : Winner::Evil;
    }
    if (good == 0) return Winner::Evil;
    // Equal camps end the match only up to two each; at three against three it goes on.
    if (good == evil && good <= 2) return Winner::Evil;
    if (evil >= 1) return Winner::None;
    return Winner::Good;
}

}  // namespace rules
