#pragma once

#include "rules/Events.h"
#include "rules/MatchState.h"
#include "rules/View.h"

namespace rules {

// The answer to a player's press.
struct PickResult {
    bool accepted = false;  // false: the press was not one the player was offered; nothing changed
    bool turnOver = false;  // the seat's turn is done; the driver steps the match after `delay`
    int delay = 0;          // seconds before the next step (a follow or stalk shows its target)
    EventList events;       // at most one: a reveal or the lovers
};

// Whether `seat` may act now: the match runs, the phase is a turn phase and
// the seat is living and has not had its turn yet. Any such seat may act, so
// a driver that lets every player pick at once (a server) uses the same calls
// as one that passes the phone around in seat order.
inline bool CanAct(const MatchState& state, int seat) {
    return state.started && IsTurnTour(state.tour) && state.Alive(seat) &&
           !state.players[static_cast<size_t>(seat)].voted;
}

// A press of action button `option` on seat `target`. It must be a button
// ViewFor offers the seat. The Eros's first press only marks the first lover
// and leaves the turn open; the second one binds the pair.
PickResult Pick(MatchState& state, int seat, int target, int option = 0);

// The same press checked against `offer`, which the caller has just worked
// out with OffersOf(state, seat) on this very state: a driver that showed
// the seat its buttons need not have them worked out a second time.
inline PickResult Pick(MatchState& state, int seat, int target, int option, const Offer& offer);

// The skip button, where the view offers it: the turn is done with kVoteSkip.
PickResult Skip(MatchState& state, int seat);
inline PickResult Skip(MatchState& state, int seat, const Offer& offer);

// The role page was read (first phase only): the turn is done.
PickResult ConfirmRole(MatchState& state, int seat);

// Ends the turn without a pick (kVoteNone) and without any power. For drivers
// with a turn clock, such as a server whose player has left.
PickResult Pass(MatchState& state, int seat);

// The Legend's day kill, during its own day-vote turn. The victim dies when
// the day's picks are shown; the Legend still casts its vote afterwards.
PickResult LegendKill(MatchState& state, int seat, int target);

namespace detail {

// What an accepted press does, once it has been checked against the offer.
PickResult ApplyPress(MatchState& state, int seat, int target, int option);

}  // namespace detail

// The checks against a known offer are inline: a driver that has just been
// given the offer presses at once, and the check is a few tests on it.
inline PickResult Pick(MatchState& state, int seat, int target, int option, const Offer& offer) {
    if (!CanAct(state, seat) || state.tour == Tour::RoleAssigning || !state.Valid(target) ||
        !offer.Has(target, option))
        return {};
    return detail::ApplyPress(state, seat, target, option);
}

inline PickResult Skip(MatchState& state, int seat, const Offer& offer) {
    PickResult r;
    if (!CanAct(state, seat) || state.tour == Tour::RoleAssigning || !offer.skip) return r;
    Player& p = state.players[static_cast<size_t>(seat)];
    p.voted = true;
    p.vote = kVoteSkip;
    r.accepted = true;
    r.turnOver = true;
    return r;
}

}  // namespace rules
