#pragma once

#include "rules/Events.h"
#include "rules/MatchState.h"
#include "rules/Random.h"

namespace rules {

// The three steps that carry out what the picks decided. Each returns its
// announcements, deaths and revivals with their times, and the delay after
// which the match goes on (every death and revival falls inside it). The
// state already holds the outcome when they return: the dead are dead.

// The night, in this order: the Hand's follow becomes lasting knowledge; the
// stalk (void when the Stalker was held captive, and then not spent); the
// Sorcerer held captive (revival cancelled, not spent); the kill, unless the
// Healer healed the victim and was not held captive; grief of the victim's
// lover; the revival. All night picks are cleared.
Resolution ResolveNight(MatchState& state);

// The day's picks are shown, the Legend's victim dies, a lover follows it in
// grief, and the defenders are chosen and announced. The victim and the lover
// still count as living for the defenders: their deaths come after the count.
Resolution ResolveDefence(MatchState& state, Random& rng);

// The hanging vote is counted and carried out, and a hanged lover's partner
// dies of grief.
Resolution ResolveHanging(MatchState& state);

// The same three written straight into `events` (a step's, empty so far),
// returning the delay: the step then needs no copy of them.
int ResolveNight(MatchState& state, EventList& events);
int ResolveDefence(MatchState& state, Random& rng, EventList& events);
int ResolveHanging(MatchState& state, EventList& events);

}  // namespace rules
