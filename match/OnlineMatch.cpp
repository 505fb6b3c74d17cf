#include "match/OnlineMatch.h"

#include "net/Define.h"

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

TourShow OnlineMatch::BeginTour(uint8_t t, bool selfOut) {
    namespace D = FTServerCore::Define;
    tour = t;
    leaderChooseTour = t == 4 || t == 5 || t == 6;
    TourShow show;
    if (t == 7 || t == 8)
        night = true;
    else if (t == 9)
        night = false;
    else if (t != 2 && t != 3)
        show.mute = selfOut;
    switch (t) {
        case D::TOUR_LEADER_SPEAKING:
            show.sound = PhaseSound::TourLeader;
            break;
        case D::TOUR_LEADER_VOTING:
        case D::TOUR_BRIGHT_VOTING:
        case D::TOUR_DEFEND_VOTING:
            show.sound = PhaseSound::TourVote, show.loop = true;
            break;
        case D::TOUR_LEADER_VOTED:
            show.sound = PhaseSound::Leader;
            break;
        case D::TOUR_DARK:
            show.sound = PhaseSound::TourDark;
            break;
        case D::TOUR_DARK_VOTING:
            show.sound = PhaseSound::TourInDark;
            break;
        case D::TOUR_BRIGHT:
            show.sound = PhaseSound::TourBright;
            break;
        case D::TOUR_DEFEND_1:
        case D::TOUR_DEFEND_2:
            show.sound = PhaseSound::TourDefend, show.loop = true;
            break;
        default:
            break;
    }
    return show;
}

const char* OnlineMatch::AnnouncementKey(int t) {
    namespace D = FTServerCore::Define;
    switch (t) {
        case D::TOUR_LEADER_SPEAKING:
            return "IDS_WHOISLEADER";
        case D::TOUR_LEADER_VOTING:
            return "IDS_VOTEFORLEADER";
        case D::TOUR_DARK:
            return "IDS_DARK";
        case D::TOUR_BRIGHT:
            return "IDS_BRIGHT";
        case D::TOUR_BRIGHT_SPEAKING:
            return "IDS_DISCUSS";
        case D::TOUR_BRIGHT_VOTING:
            return "IDS_VOTEFORSUSPECT";
        default:
            return nullptr;
    }
}

const char* OnlineMatch::NightTurnKey(int role) {
    switch (role) {
        case 1:
            return "IDS_ROLEGHOST";
        case 2:
            return "IDS_ROLEHAND";
        case 4:
            return "IDS_ROLESTALKER";
        case 6:
            return "IDS_ROLESORCERER";
        case 7:
            return "IDS_ROLEHEALER";
        case 8:
            return "IDS_ROLEEROS";
        case 9:
            return "IDS_ROLEPHILOSOPHER";
        default:
            return nullptr;
    }
}

}  // namespace match
