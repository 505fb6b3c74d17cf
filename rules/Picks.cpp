/*
 * Turns a player's press into changes of the match state. Each press is first checked against the
 * turn and, for a pick, skip or day kill, against what the seat is offered; then the turn is
 * closed and, in DarkVoting, the role's power is noted as a target. Nobody dies here: the targets
 * wait in the state for the resolution step, which may still cancel them.
 */
#include "rules/Picks.h"

#include "rules/View.h"

namespace rules {

namespace {

// Setting `voted` is what makes CanAct refuse the seat until the next PrepareTurns.
void EndTurn(MatchState& st, int seat, uint8_t vote, PickResult& r) {
    Player& p = st.At(seat);
    p.voted = true;
    p.vote = vote;
    r.accepted = true;
    r.turnOver = true;
}

Event Reveal(int by, int seat, Role role) {
    Event e;
    e.kind = EventKind::Reveal;
    e.by = by;
    e.seat = seat;
    e.role = role;
    e.duration = kRevealSeconds;
    return e;
}

// The night power of the picking seat's role.
void NightPower(MatchState& st, int seat, int target, int option, PickResult& r) {
    switch (st.RoleOf(seat)) {
        case Role::Ghost:
            st.ghost = target;
            break;
        case Role::Hand:
            // Once the Hand has inherited the kill, any option counts as the kill, so this test
            // comes before the option is looked at.
            if (st.HandHoldsKill()) {
                st.ghost = target;
            } else if (option == 2) {
                st.handFollowed = target;
                st.At(target).followed = true;
                r.events.push_back(Reveal(seat, target, st.RoleOf(target)));
                r.delay = kRevealSeconds;
            } else if (option == 1) {
                st.hand = target;
            }
            break;
        case Role::Politician:
            // While a Ghost lives the Politician's pick stays a mere vote, so it cannot overwrite
            // the Ghost's target.
            if (!st.RoleAlive(Role::Ghost)) st.ghost = target;
            break;
        case Role::Stalker:
            if (!st.stalkerUsed) {
                st.stalker = target;
                st.At(target).stalked = true;
                // The event carries Role::None, so the role itself stays hidden. `stalkerUsed` is
                // left alone, because the night resolution spends the power only if the Stalker
                // was not held captive.
                r.events.push_back(Reveal(seat, target, Role::None));
                r.delay = kRevealSeconds;
            }
            break;
        case Role::Sorcerer:
            if (!st.sorcererUsed) {
                // Spent at the press; the night resolution gives it back when the Sorcerer is the
                // captive.
                st.sorcererUsed = true;
                st.sorcerer = target;
            }
            break;
        case Role::Healer:
            st.healer = target;
            break;
        case Role::Eros:
            if (!st.erosUsed) {
                st.erosUsed = true;
                // Pressing seat 2 and then seat 5 gives lover1 = 5 and lover2 = 2.
                st.lover1 = target;
                st.lover2 = st.erosFirst;
                Event e;
                e.kind = EventKind::Lovers;
                e.seat = st.lover1;
                e.other = st.lover2;
                r.events.push_back(e);
            }
            st.erosFirst = -1;
            break;
        case Role::Legend:
        case Role::Philosopher:
        case Role::None:
            break;
    }
}

}  // namespace

namespace detail {

PickResult ApplyPress(MatchState& st, int seat, int target, int option) {
    PickResult r;
    // The first of two presses returns before EndTurn, so CanAct still holds and the same seat can
    // press again.
    if (st.tour == Tour::DarkVoting && st.RoleOf(seat) == Role::Eros && !st.erosUsed &&
        st.erosFirst < 0) {
        st.erosFirst = target;
        r.accepted = true;
        return r;
    }

    EndTurn(st, seat, static_cast<uint8_t>(target), r);
    if (seat == st.leader) st.leaderVoted = target;
    if (st.tour == Tour::DarkVoting) NightPower(st, seat, target, option, r);
    return r;
}

}  // namespace detail

namespace {

bool MayPress(const MatchState& st, int seat, int target) {
    return CanAct(st, seat) && st.tour != Tour::RoleAssigning && st.Valid(target);
}

}  // namespace

PickResult Pick(MatchState& st, int seat, int target, int option) {
    if (!MayPress(st, seat, target) || !Offers(st, seat, target, option)) return {};
    return detail::ApplyPress(st, seat, target, option);
}

PickResult Skip(MatchState& st, int seat) {
    if (!CanAct(st, seat) || st.tour == Tour::RoleAssigning) return {};
    return Skip(st, seat, OffersOf(st, seat));
}

PickResult ConfirmRole(MatchState& st, int seat) {
    PickResult r;
    if (!CanAct(st, seat) || st.tour != Tour::RoleAssigning) return r;
    Player& p = st.At(seat);
    p.voted = true;
    r.accepted = r.turnOver = true;
    return r;
}

PickResult Pass(MatchState& st, int seat) {
    PickResult r;
    if (!CanAct(st, seat)) return r;
    // Drops a half-made pair, so a lone first pick cannot be joined to a later one.
    if (st.RoleOf(seat) == Role::Eros) st.erosFirst = -1;
    EndTurn(st, seat, kVoteNone, r);
    return r;
}

PickResult LegendKill(MatchState& st, int seat, int target) {
    PickResult r;
    if (!CanAct(st, seat) || !st.Valid(target)) return r;
    if (!OffersOf(st, seat).killButton || !Offers(st, seat, target, 0, true)) return r;
    // The turn stays open, since `voted` is not touched, and the victim remains living until the
    // defence step applies the death.
    st.legendUsed = true;
    st.legend = target;
    if (st.IsLover(target)) st.lover = target;
    // At once, so that a later vote by the victim no longer counts as the leader's.
    if (target == st.leader) st.leader = -1;
    r.accepted = true;
    return r;
}

}  // namespace rules
