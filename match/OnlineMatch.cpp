#include "match/OnlineMatch.h"

namespace match {

void OnlineMatch::Reset(bool ranked) {
    self = selfRole = tour = 255;
    started = night = leaderChooseTour = false;
    defender1 = defender2 = -1;
    firstLover = actingRole = -1;
    legendUsed = killing = false;
    chalices = {};
    room.ranked = ranked;
}

OnlineTurn OnlineMatch::Turn(const std::array<SeatState, rules::kMaxSeats>& seats) const {
    OnlineTurn t;
    t.self = self;
    t.selfRole = selfRole;
    t.tour = tour;
    t.defender1 = defender1;
    t.defender2 = defender2;
    t.actingRole = actingRole;
    t.legendUsed = legendUsed;
    t.seats = seats;
    return t;
}

}  // namespace match
