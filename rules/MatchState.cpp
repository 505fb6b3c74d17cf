#include "rules/MatchState.h"

namespace rules {

int MatchState::AliveCount() const {
    int n = 0;
    for (const Player& p : players) n += p.alive ? 1 : 0;
    return n;
}

SeatMasks MatchState::Masks() const {
    // Branch-free: the roles and the living are random to the processor, and
    // a mispredicted branch per seat would cost more than the whole pass.
    SeatMasks m;
    const int n = Count() < kMaxSeats ? Count() : kMaxSeats;
    for (int s = 0; s < n; ++s) {
        const Player& p = players[static_cast<size_t>(s)];
        // A role byte outside the table counts as no role.
        const unsigned r = p.role <= Role::Philosopher ? static_cast<unsigned>(p.role) : 0u;
        m.alive |= static_cast<uint16_t>(unsigned{p.alive} << s);
        m.voted |= static_cast<uint16_t>(unsigned{p.voted} << s);
        m.good |= static_cast<uint16_t>((0x3f0u >> r & 1u) << s);
        m.evil |= static_cast<uint16_t>((0x00eu >> r & 1u) << s);
        m.ghost |= static_cast<uint16_t>(unsigned{r == 1} << s);
        m.politician |= static_cast<uint16_t>(unsigned{r == 3} << s);
    }
    return m;
}

int MatchState::SeatOf(Role role) const {
    for (int s = 0; s < Count(); ++s)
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
