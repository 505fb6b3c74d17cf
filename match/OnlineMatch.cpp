/*
 * Keeps the state of one match as plain values and turns game events into changes of it or into
 * timed steps. Setters write into a seat's SeatValue and bump its counters, which
 * PlayerFrame::Draw compares with what it last drew. Death and Revival build lists of messages,
 * sounds and falls; a seat's life then changes when Apply is given its Dies or Revives step,
 * except for a hanging, which Death applies itself. The rest answers questions about seats, names,
 * chat senders and phases.
 */
#include "match/OnlineMatch.h"

#include "match/ChatLog.h"
#include "net/Define.h"

namespace match {

// Resets the match-wide fields only. Seats and their marks are emptied through ClearSeats, and the
// room's code, type and voice settings stay. The value 255 lies outside the table, so until a seat
// is given SeatAt(self) is null and SelfOut is true.
void OnlineMatch::Reset(bool ranked) {
    self = selfRole = tour = 255;
    started = night = leaderChooseTour = false;
    defender1 = defender2 = -1;
    firstLover = actingRole = -1;
    legendUsed = killing = false;
    chalices = {};
    room.ranked = ranked;
}

// Returns a snapshot: later changes to the match do not reach it. Each seat is reduced to whether
// it is taken and whether it is dead.
OnlineTurn OnlineMatch::Turn() const {
    OnlineTurn t;
    t.self = self;
    t.selfRole = selfRole;
    t.tour = tour;
    t.defender1 = defender1;
    t.defender2 = defender2;
    t.actingRole = actingRole;
    t.legendUsed = legendUsed;
    for (size_t s = 0; s < seats.size(); ++s) t.seats[s] = {seats[s].taken, seats[s].dead};
    return t;
}

SeatValue* OnlineMatch::SeatAt(int seat) {
    if (seat < 0 || seat >= rules::kMaxSeats) return nullptr;
    return &seats[static_cast<size_t>(seat)];
}

const SeatValue* OnlineMatch::SeatAt(int seat) const {
    if (seat < 0 || seat >= rules::kMaxSeats) return nullptr;
    return &seats[static_cast<size_t>(seat)];
}

void OnlineMatch::ClearSeats(bool local) {
    for (int s = 0; s < rules::kMaxSeats; ++s) ClearSeat(s, local);
}

// Replaces the whole value, so name, votes, gift, role and marks go together. Only the counters
// carry over, because Draw notices events by a counter that differs from the one it last saw.
void OnlineMatch::ClearSeat(int seat, bool local) {
    SeatValue* v = SeatAt(seat);
    if (v == nullptr) return;
    SeatValue empty;
    empty.local = local;
    // Counts on from the old value instead of restarting at zero. A restarted counter could climb
    // back to the number already drawn, and the new occupant would be missed.
    empty.seating = v->seating + 1;
    // Copied without a bump, so emptying a seat does not count as a reveal and turn its card.
    empty.reveals = v->reveals;
    empty.localReveals = v->localReveals;
    *v = std::move(empty);
}

// Votes, leader mark and revealed roles stay. Without a profile the connection and gift keep their
// earlier values.
void OnlineMatch::SeatPlayer(int seat, const SeatCard& card) {
    SeatValue* v = SeatAt(seat);
    if (v == nullptr) return;
    v->taken = true;
    v->card = card;
    v->dead = card.dead;
    if (card.profile) {
        v->disconnected = !card.profile->connected;
        // A card without a gift leaves the last one on show.
        if (card.profile->gift != 255) v->gift = card.profile->gift;
    }
    // Bumped even when the same player sits down again, so that Draw fills in the card anew.
    ++v->seating;
}

void OnlineMatch::SetLeader(int seat, bool on) {
    if (SeatValue* v = SeatAt(seat)) {
        v->leader = on;
        v->voted = false;
    }
}

void OnlineMatch::AddVote(int seat, int voter) {
    SeatValue* v = SeatAt(seat);
    // The voter is checked before it is narrowed to a byte; 256 would otherwise become seat 0. The
    // same voter is not filtered out, so two calls leave two marks.
    if (v == nullptr || SeatAt(voter) == nullptr || v->votesOn.size() >= seats.size()) return;
    // Votes must be appended in order: while the drawn list is still a prefix of this one, Draw
    // adds only the new marks, and otherwise it redraws them all.
    v->votesOn.push_back(static_cast<uint8_t>(voter));
}

// Empties the marks on the seat but leaves its own vote tick, unlike ClearAllVotes.
void OnlineMatch::ClearVotes(int seat) {
    if (SeatValue* v = SeatAt(seat)) v->votesOn.clear();
}

void OnlineMatch::ClearAllVotes() {
    for (SeatValue& v : seats) {
        v.votesOn.clear();
        v.voted = false;
    }
}

// Tours not listed clear the marks, so a new tour constant does so by default. TOUR_BRIGHT_VOTING
// and TOUR_DEFEND_VOTING fall there too, so each of those votes starts with an empty column.
bool OnlineMatch::VotesOverAt(int t) {
    namespace D = FTServerCore::Define;
    switch (t) {
        // The votes being cast, and the tours that tell what they decided:
        // the leader named, the defence the day's vote called, the hanging.
        case D::TOUR_LEADER_VOTING:
        case D::TOUR_LEADER_VOTED:
        case D::TOUR_DARK_VOTING:
        case D::TOUR_LEADER_VOTING2:
        case D::TOUR_LEADER_VOTED2:
        case D::TOUR_DEFEND_STARTING:
        case D::TOUR_DEFEND_1:
        case D::TOUR_DEFEND_2:
        case D::TOUR_BRIGHT_RESULTS:
        case D::TOUR_LEGEND:
            return false;
        default:
            return true;
    }
}

// The counter makes a repeated reveal of the same role turn the card again, since Draw compares
// counters and not roles. Once a role is set, Draw prefers it to a side.
void OnlineMatch::RevealRole(int seat, int role) {
    if (SeatValue* v = SeatAt(seat)) {
        v->role = role;
        ++v->reveals;
    }
}

// Stores a role number, not a camp. PlayerFrame::ShowSide reads the camp from it: 3 and below is
// Chaos, 4 and above is Cosmos.
void OnlineMatch::RevealSide(int seat, int role) {
    if (SeatValue* v = SeatAt(seat)) {
        v->side = role;
        ++v->reveals;
    }
}

// Overwrites the picture and back flags, so it must come before ShowLocalRole or TurnLocalCard
// when they are combined.
void OnlineMatch::ShowLocalSide(int seat, bool shown, int role) {
    if (SeatValue* v = SeatAt(seat)) {
        v->localReveal = {shown, role, false, false};
        ++v->localReveals;
    }
}

void OnlineMatch::ShowLocalRole(int seat, int role) {
    if (SeatValue* v = SeatAt(seat)) {
        v->localReveal.role = role;
        v->localReveal.picture = true;
        ++v->localReveals;
    }
}

void OnlineMatch::TurnLocalCard(int seat) {
    if (SeatValue* v = SeatAt(seat)) {
        v->localReveal.back = true;
        ++v->localReveals;
    }
}

// Bumps every seat's counter, so Draw brings each card back to its front, even one that had
// nothing revealed.
void OnlineMatch::HideLocalReveals() {
    for (SeatValue& v : seats) {
        v.localReveal = {false, v.localReveal.role, false, false};
        ++v.localReveals;
    }
}

bool OnlineMatch::SelfOut() const {
    const SeatValue* own = SeatAt(self);
    return own == nullptr || own->dead;
}

int OnlineMatch::Living() const {
    int n = 0;
    for (const SeatValue& v : seats)
        if (v.taken && !v.dead) ++n;
    return n;
}

namespace {

Step Message(double at, const char* key, std::vector<std::string> args = {}) {
    Step s = StepAt(Step::Kind::Message, at);
    s.key = key;
    s.args = std::move(args);
    return s;
}
Step Sound(double at, PhaseSound sound) {
    Step s = StepAt(Step::Kind::Sound, at);
    s.sound = sound;
    return s;
}
// One builder for both directions: with `dies` false the step revives the seat.
Step Fall(double at, int seat, bool dies = true) {
    Step s = StepAt(dies ? Step::Kind::Dies : Step::Kind::Revives, at);
    s.seat = seat;
    return s;
}

// Two messages over `total` seconds from `delay`: the second, and what it
// tells, at half time.
double HalfTime(float total, float delay) {
    return total * 0.5f + delay;
}

}  // namespace

// Seat names are put into the messages now, so a seat that changes before its step comes does not
// alter the text.
Steps OnlineMatch::Death(int reason, int victim, int lover, int duration) {
    namespace D = FTServerCore::Define;
    const float d = static_cast<float>(duration);
    Steps s;
    switch (reason) {
        case D::DEAD_GHOST:
            s = {Sound(Step::kNow, PhaseSound::Ghost), Message(0, "IDS_DARKGHOST"),
                 Message(HalfTime(d, 0), "IDS_KILLGHOST", {SeatName(victim, true)}),
                 Sound(HalfTime(d, 0), PhaseSound::TombKill), Fall(HalfTime(d, 0), victim)};
            break;
        case D::DEAD_LOVE:
            s = {Sound(Step::kNow, PhaseSound::Eros), Message(0, "IDS_DARKLOVE"),
                 Message(HalfTime(d, 0), "IDS_KILLLOVE", {SeatName(victim, true)}),
                 Fall(HalfTime(d, 0), victim)};
            break;
        case D::DEAD_LEGEND: {
            // The message on show comes back once the kill has been told.
            s = {StepAt(Step::Kind::RestoreMessage, static_cast<double>(duration))};
            // A lover splits the time in two. With a duration of 6, the total is 3: messages come
            // at 0 and 1.5 for the victim, then at 3 and 4.5 for the lover, and the old message
            // returns at 6. Without a lover they come at 0 and 3. The list is not in time order,
            // as the restoring step stands first.
            const float total = lover == -1 ? d : d * 0.5f;
            s.push_back(Message(0, "IDS_LEGEND1"));
            s.push_back(Message(HalfTime(total, 0), "IDS_LEGEND2", {SeatName(victim, true)}));
            s.push_back(Fall(HalfTime(total, 0), victim));
            if (lover != -1) {
                s.push_back(Message(total, "IDS_DARKLOVE"));
                s.push_back(
                    Message(HalfTime(total, total), "IDS_KILLLOVE", {SeatName(lover, true)}));
                s.push_back(Sound(HalfTime(total, total), PhaseSound::Eros));
                s.push_back(Fall(HalfTime(total, total), lover));
            }
            break;
        }
        case D::DEAD_HANG:
            s = Say("IDS_HANGED", {SeatName(victim, true)}, duration);
            s.insert(s.begin(), Sound(Step::kNow, PhaseSound::TombHang));
            // No Dies step is added for a hanging, so this is the only place the seat is marked
            // dead, even if the steps are never run.
            if (SeatValue* v = SeatAt(victim)) v->dead = true;
            break;
        case D::DEAD_HEALER:
            s = Say("IDS_HEALED", {}, duration);
            s.insert(s.begin(), Sound(Step::kNow, PhaseSound::Healer));
            break;
        case D::DEAD_UNHANG:
            s = Say("IDS_UNHANGED", {}, duration);
            break;
        default:
            break;
    }
    return s;
}

// The seat stays dead until the Revives step at half time reaches Apply.
Steps OnlineMatch::Revival(int seat, int duration) {
    const float d = static_cast<float>(duration);
    return {Sound(Step::kNow, PhaseSound::Sorcerer), Message(0, "IDS_REVIVED1"),
            Message(HalfTime(d, 0), "IDS_REVIVED2", {SeatName(seat, true)}),
            Fall(HalfTime(d, 0), seat, false)};
}

void OnlineMatch::Apply(const Step& step) {
    if (step.kind != Step::Kind::Dies && step.kind != Step::Kind::Revives) return;
    if (SeatValue* v = SeatAt(step.seat)) v->dead = step.kind == Step::Kind::Dies;
}

std::string OnlineMatch::SeatName(int seat, bool withColor) const {
    const SeatValue* v = SeatAt(seat);
    if (v == nullptr) return "";
    if (!withColor) return v->taken ? v->card.nick : "Waiting";
    const auto colour = FTServerCore::Define::SeatColor(seat);
    // The plain form gives "Waiting" for an empty seat, but the coloured one gives nothing, so no
    // message names it as a player.
    if (!v->taken || !colour) return "";
    // The name goes into the messages on the dark centre plate and the chat:
    // a seat colour too dark to read there (seat 3's grey) is lifted, its hue kept.
    return "<color=" + ChatLog::ReadableOnPanel(FTServerCore::Define::ColorHexFromColor(*colour)) +
           ">" + v->card.nick + "</color>";
}

int OnlineMatch::SeatOfDisplayName(const std::string& displayName) const {
    if (displayName.empty()) return -1;
    const char last = displayName.back();
    if (last < '0' || last > '9') return -1;
    // The digit counts seats from 0 while the seat's badge counts from 1: "Ann3" binds to seat 3,
    // labelled 4, if its name is "Ann". Only one digit is read, so "Ann12" means "Ann1" at seat 2.
    const int seat = last - '0';
    if (SeatAt(seat) == nullptr ||
        SeatName(seat, false) != displayName.substr(0, displayName.size() - 1))
        return -1;
    return seat;
}

ChatLine OnlineMatch::SaidBy(const std::string& displayName, const std::string& text) const {
    ChatLine line;
    line.kind = ChatLine::Kind::Said;
    line.colour = ChatLog::kUnseated;
    const int seat = SeatOfDisplayName(displayName);
    // A bound seat lies within the table, and the dereference relies on SeatColor having a colour
    // for every such seat.
    if (seat >= 0)
        line.colour =
            FTServerCore::Define::ColorHexFromColor(*FTServerCore::Define::SeatColor(seat));
    // The last character is dropped whether or not the name was bound to a seat.
    if (!displayName.empty()) line.sender = displayName.substr(0, displayName.size() - 1);
    line.text = text;
    return line;
}

TourShow OnlineMatch::BeginTour(uint8_t t, bool selfOut) {
    namespace D = FTServerCore::Define;
    tour = t;
    leaderChooseTour = t == 4 || t == 5 || t == 6;
    TourShow show;
    // Night changes only at these tours and otherwise carries over from the one before. Tours 2,
    // 3, 7, 8 and 9 keep the default mute for everyone; in tour 5, for example, a living player
    // may talk and a dead one is muted.
    if (t == 7 || t == 8)
        night = true;
    else if (t == 9)
        night = false;
    else if (t != 2 && t != 3)
        show.mute = selfOut;
    // A tour without a case keeps PhaseSound::None. Only the votes listed together here and the
    // two defences loop their sound.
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

// Returns null for tours with no message of their own, so callers must check before using the key.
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
        // Roles 3 and 5 end here, as does any number outside the list.
        default:
            return nullptr;
    }
}

}  // namespace match
