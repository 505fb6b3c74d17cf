#include "rules/MatchState.h"

#include <bit>

namespace rules {

int MatchState::AliveCount() const {
    int n = 0;
    for (const Player& p : players) n += p.alive ? 1 : 0;
    return n;
}

// The roles and the living are random to the processor: a branch per seat
// would be mispredicted often enough to cost more than the whole pass.
SeatSet MatchState::AliveSeats() const {
    unsigned set = 0;
    const int n = Count() < kMaxSeats ? Count() : kMaxSeats;
    for (int s = 0; s < n; ++s) set |= unsigned{players[static_cast<size_t>(s)].alive} << s;
    return static_cast<SeatSet>(set);
}

void MatchState::TurnSets(SeatSet& alive, SeatSet& voted) const {
    unsigned a = 0;
    unsigned v = 0;
    const int n = Count() < kMaxSeats ? Count() : kMaxSeats;
    for (int s = 0; s < n; ++s) {
        const Player& p = players[static_cast<size_t>(s)];
        a |= unsigned{p.alive} << s;
        v |= unsigned{p.voted} << s;
    }
    alive = static_cast<SeatSet>(a);
    voted = static_cast<SeatSet>(v);
}

SeatSet MatchState::GoodSeats() const {
    unsigned set = 0;
    const int n = Count() < kMaxSeats ? Count() : kMaxSeats;
    for (int s = 0; s < n; ++s) set |= unsigned{IsGood(players[static_cast<size_t>(s)].role)} << s;
    return static_cast<SeatSet>(set);
}

int MatchState::SeatOf(Role role) const {
    // Every seat is looked at: a walk that stops at the role would stop at a
    // random seat, since the deal is random, and mispredict its end.
    unsigned set = 0;
    const int n = Count() < kMaxSeats ? Count() : kMaxSeats;
    for (int s = 0; s < n; ++s) set |= unsigned{players[static_cast<size_t>(s)].role == role} << s;
    if (set != 0) return std::countr_zero(set);
    for (int s = n; s < Count(); ++s)
        if (players[static_cast<size_t>(s)].role == role) return s;
    return -1;
}

int MatchState::PartnerOf(int seat) const {
    if (seat < 0) return -1;
    if (seat == lover1) return lover2;
    if (seat == lover2) return lover1;
    return -1;
}

void MatchState::PrepareTurns() {
    for (Player& p : players) p.voted = false;
    acting = 0;
    leaderVoted = -1;
}

}  // namespace rules
