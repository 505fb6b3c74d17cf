#pragma once

// The match rules as a phase machine that a screen or a server can step.
//
// How a driver uses it: seat the players with AddPlayer, call Start (which
// deals the roles and returns a step that waits a few seconds), and from then
// on call Advance whenever the previous step is over. Each Step says which
// phase runs and how it ends. A Turn names the seat that acts: the driver
// shows that seat the role page (first phase) or its ViewFor view, and
// forwards the press to ConfirmRole, Pick, Skip or LegendKill; once a
// PickResult says the turn is over, the driver waits its `delay` (a follow or
// stalk shows its target that long; the driver hides the reveal again before
// the phone moves on) and calls Advance. A Timed step is table talk: the
// driver runs the countdown, may add time or end it early, and calls Advance
// when it ends. A Wait step carries announcements, deaths and revivals, each
// with its time inside the step; the driver plays them out and calls Advance
// after `seconds`. Ended names the winner, and nothing follows it. Every
// event names seats by number and texts by key, so the pass-and-play screen
// turns them into messages and seat widgets and a server into messages on the
// wire. The state is kept as it stands after the step: a death announced for
// later in the step is already recorded. A server that lets everybody pick at
// once may call the pick functions for any seat that CanAct, in any order,
// and Pass for a player who does not answer; Advance then gives the next
// turn to the lowest seat still to act.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rules/Events.h"
#include "rules/MatchState.h"
#include "rules/Picks.h"
#include "rules/Random.h"
#include "rules/View.h"
#include "rules/WinCheck.h"

namespace rules {

enum class StepKind : uint8_t {
    Turn,   // `seat` holds the phone and acts
    Timed,  // the table talks for `seconds`
    Wait,   // `events` play out; the next step comes after `seconds`
    Ended,  // `winner` has won
};

struct Step {
    StepKind kind = StepKind::Ended;
    Tour tour = Tour::None;
    int seat = -1;
    int seconds = 0;
    Message message;  // the central message as the step begins (empty: unchanged)
    EventList events;
    Winner winner = Winner::None;
};

class Match {
  public:
    explicit Match(uint64_t seed);
    explicit Match(Random rng);

    // Seats the next player. False once ten are seated or the match has started.
    bool AddPlayer(std::string name);

    // Deals the roles at random and opens the first phase. Nothing happens with
    // fewer than four players seated or when the match already runs.
    std::optional<Step> Start();
    // The same with a fixed deal, one role per seated player (a scripted match, tests).
    std::optional<Step> Start(const std::vector<Role>& roles);

    // The next step of the match.
    Step Advance();

    // The presses. A press checks itself against the offer OffersOf last
    // worked out for the seat when nothing has changed since.
    PickResult Pick(int seat, int target, int option = 0);
    PickResult Skip(int seat);
    PickResult ConfirmRole(int seat);
    PickResult Pass(int seat);
    PickResult LegendKill(int seat, int target) {
        offerKnown_ = false;
        return rules::LegendKill(state_, seat, target);
    }
    bool CanAct(int seat) const { return rules::CanAct(state_, seat); }
    View ViewFor(int seat, bool legendChoice = false) const {
        return rules::ViewFor(state_, seat, legendChoice);
    }
    // The buttons of ViewFor(seat), kept for the press that follows.
    Offer OffersOf(int seat) const;

    const MatchState& State() const { return state_; }
    // Direct access for scripted matches and tests that set up a position.
    // Asking for it counts as changing the table: a caller that changes the
    // state again after stepping the match asks for it again.
    MatchState& MutableState() {
        countsKnown_ = turnsKnown_ = false;
        offerKnown_ = false;
        return state_;
    }
    Random& Rng() { return rng_; }

  private:
    std::optional<Step> StartWith(const Role* roles, size_t count);
    void GiveTurn(Step& step);
    // A press the match let through: a turn it ended is one seat fewer to give.
    void Pressed(int seat, const PickResult& r) {
        if (r.turnOver) voted_ = static_cast<SeatSet>(voted_ | 1u << seat);
    }
    void Finish(Step& step, Winner winner);

    MatchState state_;
    Random rng_;
    // The win check and the number of living as the last step counted them.
    // Only the deal, the three resolution steps and a caller's own changes
    // kill, revive or move roles, so every other step reuses them rather than
    // reading the table again.
    Winner winner_ = Winner::None;
    int living_ = 0;
    bool countsKnown_ = false;
    // The offer a driver was last given, while the state it was worked out
    // on is unchanged: a bot or a screen shows a seat its buttons and then
    // presses one of them. Only the parts a press is checked against (seats,
    // action, skip) are kept.
    mutable Offer offer_;
    mutable int offerSeat_ = -1;
    mutable bool offerKnown_ = false;
    // The living seats and the seats done with the current pass of turns, as
    // the table holds them. Presses through the match keep them, and only the
    // deal and the resolution steps kill, revive or reset the turns in bulk,
    // so most steps give the next turn without reading the table at all. A
    // member that changes who lives or who has had a turn in any other way
    // clears turnsKnown_ (and countsKnown_ for a death or a revival).
    SeatSet alive_ = 0;
    SeatSet voted_ = 0;
    bool turnsKnown_ = false;
};

// The presses a bot makes on every turn, inline so that a driver's press and
// the offer it chose from are compiled as one.

inline Offer Match::OffersOf(int seat) const {
    // Returned from the local, not read back from the member just written:
    // a load of freshly stored bytes in other widths waits for the stores.
    const Offer offer =
        turnsKnown_ ? rules::OffersOf(state_, seat, false, alive_) : rules::OffersOf(state_, seat);
    // Only what checking a press reads, field by field: the offer was just
    // stored in its own narrow pieces, and one wide load across several of
    // them would wait until they all reach the cache.
    offer_.seats = offer.seats;
    offer_.action = offer.action;
    offer_.skip = offer.skip;
    offerSeat_ = seat;
    offerKnown_ = true;
    return offer;
}

inline PickResult Match::Pick(int seat, int target, int option) {
    const bool known = offerKnown_ && offerSeat_ == seat;
    offerKnown_ = false;
    PickResult r = known ? rules::Pick(state_, seat, target, option, offer_)
                         : rules::Pick(state_, seat, target, option);
    Pressed(seat, r);
    return r;
}

inline PickResult Match::Skip(int seat) {
    const bool known = offerKnown_ && offerSeat_ == seat;
    offerKnown_ = false;
    PickResult r = known ? rules::Skip(state_, seat, offer_) : rules::Skip(state_, seat);
    Pressed(seat, r);
    return r;
}

}  // namespace rules
