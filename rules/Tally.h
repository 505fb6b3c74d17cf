#pragma once

#include "rules/Events.h"
#include "rules/MatchState.h"
#include "rules/Random.h"

namespace rules {

// The vote marks of the current picks: one ShowVote for every living voter
// whose pick names a seat, one ShowSkipVote for every living voter who skipped.
EventList ShowPicks(const MatchState& state);
// The same marks added after the events already in `events`.
void AppendPicks(const MatchState& state, EventList& events);

// Every tally counts only the picks of living seats, and a pick only when it
// names a seat of the table; afterwards every pick is cleared to kVoteNone.

// Leader vote: the living seats with the most votes are the candidates and
// one of them, drawn at random, leads. Skips never count, so when everybody
// skips every living seat is a candidate. Returns the new leader or -1.
int TallyLeader(MatchState& state, Random& rng);

struct Defence {
    int first = -1;
    int second = -1;
};

// Day vote: chooses up to two defenders into hanging1 and hanging2.
//
// The counts are taken voter by voter. `top` is the highest count so far and
// `runnerUp` the value top had just before its last rise, which is not always
// the second-highest count: with picks A, A, B, A, C top ends at 3 and
// runner-up at 2 although nobody has two votes. The first defender is the
// leader's own pick when five or more are living and the leader picked a
// seat, else a random member of the top group; the second comes from what is
// left of the top group, or else from the seats on exactly runnerUp votes.
// With four or fewer living there is only one defender.
Defence Defenders(MatchState& state, Random& rng);

// Hanging vote: a defender is hanged with strictly more votes than the other
// defender and strictly more than the skips. Returns the hanged seat or -1.
// Clears the defenders.
int TallyHang(MatchState& state);

}  // namespace rules
