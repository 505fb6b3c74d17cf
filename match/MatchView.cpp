#include "match/MatchView.h"

#include "rules/ButtonTable.h"

namespace match {

namespace {

using rules::Role;
using rules::Targets;
using rules::Tour;

bool SelfAlive(const OnlineTurn& t) {
    return t.self >= 0 && t.self < rules::kMaxSeats && !t.seats[static_cast<size_t>(t.self)].dead;
}

bool IsTarget(const OnlineTurn& t, Targets targets, int s) {
    const bool alive = !t.seats[static_cast<size_t>(s)].dead;
    switch (targets) {
        case Targets::Living:
            return alive;
        case Targets::Dead:
            return !alive;
        case Targets::Defenders:
            return alive && (s == t.defender1 || s == t.defender2);
    }
    return false;
}

rules::View Empty(const OnlineTurn& t) {
    rules::View v;
    v.viewer = t.self;
    v.seats.resize(rules::kMaxSeats);
    return v;
}

}  // namespace

rules::View OnlineButtons(const OnlineTurn& t) {
    rules::View view = Empty(t);
    const Tour tour = static_cast<Tour>(t.tour);
    const bool ownAlive = SelfAlive(t);
    if ((tour == Tour::Defend1 && t.defender1 == t.self) ||
        (tour == Tour::Defend2 && t.defender2 == t.self))
        view.skip = true;
    view.killButton = t.selfRole == static_cast<int>(Role::Legend) && !t.legendUsed && ownAlive &&
                      tour == rules::kLegendKillTour;
    if (!ownAlive) return view;

    // The screen has only ever offered the first election's vote (the game
    // server re-elects in the same phases); the Eros phase is the Eros's.
    const bool erosTour = tour == Tour::Eros && t.selfRole == static_cast<int>(Role::Eros);
    const rules::DayButtons day = tour == Tour::LeaderVoting2 || tour == Tour::Eros
                                      ? rules::DayButtons{}
                                      : rules::DayButtonsOf(tour);
    // An acting role the server never named picks nothing, like the Philosopher.
    const rules::NightButtons night = rules::NightButtonsOf(
        t.actingRole == -1 ? Role::Philosopher : static_cast<Role>(t.actingRole));
    for (int s = 0; s < rules::kMaxSeats; ++s) {
        if (!t.seats[static_cast<size_t>(s)].occupied) continue;
        rules::SeatView& v = view.seats[static_cast<size_t>(s)];
        const bool alive = !t.seats[static_cast<size_t>(s)].dead;
        if (s != t.self && !day.key.empty()) {
            if (IsTarget(t, day.targets, s)) v.action[0] = day.key;
            // The leader vote's skip comes with a living candidate, the
            // hanging vote's with any seated one.
            if (day.skipButton && (alive || day.targets == Targets::Defenders)) view.skip = true;
        }
        // Only the Ghost's turn offers a button on the own seat.
        if (s == t.self && !night.ownSeat) continue;
        if (tour == Tour::DarkVoting && IsTarget(t, night.targets, s)) {
            v.action = night.action;
            v.twoButtons = night.TwoButtons();
        }
        if (erosTour && alive) v.action[0] = rules::DayButtonsOf(Tour::Eros).key;
    }
    return view;
}

rules::View OnlineKillChoice(const OnlineTurn& t) {
    rules::View view = Empty(t);
    view.killButton = true;
    if (!SelfAlive(t) || static_cast<Tour>(t.tour) != rules::kLegendKillTour) return view;
    for (int s = 0; s < rules::kMaxSeats; ++s) {
        const SeatState& seat = t.seats[static_cast<size_t>(s)];
        if (seat.occupied && s != t.self && !seat.dead)
            view.seats[static_cast<size_t>(s)].action[0] = rules::kLegendKillKey;
    }
    return view;
}

}  // namespace match
