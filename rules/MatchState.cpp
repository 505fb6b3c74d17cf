/*
 * Answers questions about seats from the player list and the lover fields, and resets the turn
 * marks between passes.
 */
#include "rules/MatchState.h"

namespace rules {

int MatchState::AliveCount() const {
    int n = 0;
    for (const Player& p : players) n += p.alive ? 1 : 0;
    return n;
}

int MatchState::SeatOf(Role role) const {
    // Dead seats match too, and several seats can be Philosopher; only the lowest is found.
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
