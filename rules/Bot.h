#pragma once

#include "rules/Match.h"
#include "rules/Random.h"

namespace rules {

// A player that presses a random button among those it is offered: the bots
// that fill empty seats on a development server, and the way whole matches
// are simulated in tests and benchmarks.
class Bot {
  public:
    explicit Bot(uint64_t seed) : rng_(seed) {}

    // Plays `seat`'s whole turn: the role page, or one of the offered presses
    // (both of the Eros's picks, and now and then the Legend's day kill before
    // its vote). Returns the press that ended the turn.
    PickResult PlayTurn(Match& match, int seat);

    // Steps a started match to its end with every turn played by the bot and
    // timed phases taken as over. Returns the winner, or Winner::None when the
    // match was still running after `maxSteps` steps.
    Winner PlayOut(Match& match, int maxSteps = 100000);

  private:
    Random rng_;
};

}  // namespace rules
