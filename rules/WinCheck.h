#pragma once

#include "rules/MatchState.h"

namespace rules {

// Who has won, judged on the living seats only (a death still being announced
// has not happened yet). Winner::None: the match goes on.
//
// With the Politician living: at three living the match goes on while a good
// player is among them (else the evil camp wins); above three it goes on; at
// two or fewer the Politician wins alone beside exactly one good player, else
// the evil camp wins. Without a living Politician: no good player left, or
// one against one, or two against two, is an evil win; otherwise the match
// goes on while any evil player lives, and the good camp wins when none does.
Winner CheckWin(const MatchState& state);

// The living seats counted by camp, in one pass; CheckWin judges these.
struct LivingCounts {
    int alive = 0;
    int good = 0;
    int evil = 0;
    bool politician = false;
};
LivingCounts CountLiving(const MatchState& state);
Winner CheckWin(const LivingCounts& living);

}  // namespace rules
