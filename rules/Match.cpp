#include "rules/Match.h"

#include <array>
#include <bit>
#include <utility>

#include "rules/Deal.h"
#include "rules/Resolution.h"
#include "rules/Tally.h"
#include "rules/WinCheck.h"

namespace rules {

namespace {

Event Simple(EventKind kind, int seat = -1) {
    Event e;
    e.kind = kind;
    e.seat = seat;
    return e;
}

// The helpers fill the one step Advance returns in place: a step carries its
// events inline, so it is built where it is returned rather than copied.
void Timed(Step& s, std::string_view key, int seconds, int arg0 = -1) {
    s.kind = StepKind::Timed;
    s.seconds = seconds;
    s.message = Message{key, arg0, -1, seconds};
}

void Wait(Step& s, int seconds) {
    s.kind = StepKind::Wait;
    s.seconds = seconds;
}

// The central message of a turn of a voting phase, looked up rather than
// switched on: the turns of a day and a night alternate between phases, and
// a jump on the phase would often be guessed wrong.
constexpr auto kTurnMessages = [] {
    std::array<std::string_view, kTourMax + 1> t{};
    t[static_cast<size_t>(Tour::LeaderVoting)] = "IDS_VOTEFORLEADER";
    t[static_cast<size_t>(Tour::LeaderVoting2)] = "IDS_VOTEFORLEADER";
    // One text for every night turn, so that the table cannot tell roles apart by it.
    t[static_cast<size_t>(Tour::DarkVoting)] = "IDS_ROLEPHILOSOPHER";
    t[static_cast<size_t>(Tour::BrightVoting)] = "IDS_VOTEFORSUSPECT";
    t[static_cast<size_t>(Tour::DefendVoting)] = "IDS_WHOWILLDIE1";
    return t;
}();

std::string_view TurnMessage(const MatchState& st) {
    if (st.tour == Tour::DefendVoting && st.hanging2 >= 0) return "IDS_WHOWILLDIE2";
    const auto t = static_cast<size_t>(st.tour);
    return t < kTurnMessages.size() ? kTurnMessages[t] : std::string_view{};
}

// Maps 1..19 to the next number and 20 back to 1, so BrightResults leads to RoleAssigning, which
// Advance skips once the roles are known. The result stays within 1..20, so Tour::Legend is never
// entered.
Tour NextTour(Tour t) {
    return static_cast<Tour>(static_cast<uint8_t>(t) % kTourMax + 1);
}

}  // namespace

// Room for a full table up front, so that seating never reallocates.
Match::Match(uint64_t seed) : rng_(seed) {
    state_.players.reserve(kMaxSeats);
}
Match::Match(Random rng) : rng_(rng) {
    state_.players.reserve(kMaxSeats);
}

PickResult Match::ConfirmRole(int seat) {
    offerKnown_ = false;
    PickResult r = rules::ConfirmRole(state_, seat);
    Pressed(seat, r);
    return r;
}

PickResult Match::Pass(int seat) {
    offerKnown_ = false;
    PickResult r = rules::Pass(state_, seat);
    Pressed(seat, r);
    return r;
}

bool Match::AddPlayer(std::string name) {
    if (state_.started || state_.winner != Winner::None || state_.Count() >= kMaxSeats)
        return false;
    offerKnown_ = false;
    state_.players.emplace_back().name = std::move(name);
    return true;
}

std::optional<Step> Match::Start() {
    if (state_.started || state_.Count() < kMinPlayers) return std::nullopt;
    // Dealt on the stack: a match that is played through in microseconds
    // should not spend a good part of them on the heap.
    Role dealt[kMaxSeats];
    const int n = DealInto(state_.Count(), rng_, dealt);
    return StartWith(dealt, static_cast<size_t>(n));
}

std::optional<Step> Match::Start(const std::vector<Role>& roles) {
    return StartWith(roles.data(), roles.size());
}

std::optional<Step> Match::StartWith(const Role* roles, size_t count) {
    if (state_.started || state_.winner != Winner::None || state_.Count() < kMinPlayers ||
        count != state_.players.size())
        return std::nullopt;
    state_.PrepareTurns();
    state_.started = true;
    for (size_t i = 0; i < count; ++i) state_.players[i].role = roles[i];
    state_.tour = Tour::RoleAssigning;
    countsKnown_ = offerKnown_ = turnsKnown_ = false;
    Step s;
    s.kind = StepKind::Wait;
    s.tour = state_.tour;
    s.seconds = kStartSeconds;
    s.message = Message{"IDS_GAMESTARTING", -1, -1, kStartSeconds};
    return s;
}

void Match::GiveTurn(Step& s) {
    const SeatSet alive = alive_;
    const SeatSet voted = voted_;
    // Upwards from the seat that acted last, then from the first seat; dead
    // seats on the way are passed and count as done. Worked out on the seat
    // sets, so that the table is written once and never searched.
    const int n = state_.Count() < kMaxSeats ? state_.Count() : kMaxSeats;
    const int from = state_.acting < 0 ? 0 : state_.acting < n ? state_.acting : n;
    const unsigned seated = (1u << n) - 1u;
    const unsigned toAct = alive & ~unsigned{voted} & seated;
    const unsigned deadOpen = ~unsigned{alive} & ~unsigned{voted} & seated;
    const auto below = [](int k) { return (1u << k) - 1u; };
    int seat = -1;
    unsigned passed = 0;  // the dead seats on the way, which count as done
    if (const unsigned up = toAct & ~below(from); up != 0) {
        seat = std::countr_zero(up);
        passed = deadOpen & below(seat) & ~below(from);
    } else if (toAct != 0) {
        seat = std::countr_zero(toAct);
        passed = deadOpen & (~below(from) | below(seat));
    } else {
        passed = deadOpen;
    }
    // Every seat is written, the passed ones marked: whether a dead seat lies
    // on the way is random to the processor, and a branch on it, or on each
    // dead seat, would be mispredicted.
    for (int k = 0; k < n; ++k) {
        Player& p = state_.players[static_cast<size_t>(k)];
        p.voted = p.voted | ((passed >> k & 1u) != 0);
    }
    voted_ = static_cast<SeatSet>(voted_ | passed);
    if (seat < 0) {
        // A living seat still to act was checked for; never reached.
        Wait(s, 0);
        return;
    }
    state_.acting = seat;
    s.kind = StepKind::Turn;
    s.seat = seat;
}

void Match::Finish(Step& s, Winner winner) {
    state_.started = false;
    state_.winner = winner;
    s.kind = StepKind::Ended;
    s.tour = state_.tour;
    s.winner = winner;
    const std::string_view key = winner == Winner::Politician ? "IDS_WINNERPOLITICIAN"
                                 : winner == Winner::Good     ? "IDS_WINNERGOODS"
                                                              : "IDS_WINNEREVILS";
    s.message = Message{key, -1, -1, 0};
    s.events.push_back(Simple(EventKind::RevealAll));
}

Step Match::Advance() {
    MatchState& st = state_;
    offerKnown_ = false;
    // The one step returned: every path fills it and returns it by name.
    Step s;
    if (!st.started) {
        s.tour = st.tour;
        s.winner = st.winner;
        return s;
    }
    // Only a resolution step or a press kills or revives, and each of them
    // ends an Advance: the phases passed over below cannot change the winner.
    if (!countsKnown_) {
        const LivingCounts living = CountLiving(st);
        winner_ = CheckWin(living);
        living_ = living.alive;
        countsKnown_ = true;
    }
    if (winner_ != Winner::None) {
        Finish(s, winner_);
        return s;
    }
    // A passed phase always moves on. Checking for turns still to give is not
    // enough there: a seat revived after the night may still hold an unfinished
    // turn from a pass that never reached it, and a skipped election would then
    // be passed again and again without end.
    const bool election = st.leader < 0 && living_ >= 5;
    // Nothing below changes who lives or has had a turn before the step is
    // given: the phases that reset the turns or kill return at once.
    if (!turnsKnown_) {
        st.TurnSets(alive_, voted_);
        turnsKnown_ = true;
    }
    // Most steps give the next turn of a pass that goes on. They are told
    // apart by tests that hold for the whole pass, ahead of the jump on the
    // phase below, whose target would be guessed wrong whenever the table
    // steps in or out of a pass.
    if (const Tour t = st.tour; IsTurnTour(t) && (alive_ & ~voted_) != 0) {
        const bool leaderVote = t == Tour::LeaderVoting || t == Tour::LeaderVoting2;
        if (t != Tour::RoleAssigning ? !leaderVote || election : !st.roleAssigned) {
            st.leaderChooseTour = leaderVote;
            s.tour = t;
            if (t != Tour::RoleAssigning) s.message = Message{TurnMessage(st), -1, -1, 0};
            GiveTurn(s);
            return s;
        }
    }
    for (bool passed = false;; passed = true) {
        // Only the first phase looked at can still be voting: a passed one moves on.
        if (passed || !IsTurnTour(st.tour) || (alive_ & ~voted_) == 0) st.tour = NextTour(st.tour);
        st.leaderChooseTour = IsLeaderChooseTour(st.tour);

        // A phase that is passed over leaves the step untouched.
        s.tour = st.tour;
        switch (st.tour) {
            case Tour::RoleAssigning:
                if (st.roleAssigned) continue;
                GiveTurn(s);
                return s;

            case Tour::LeaderSpeaking:
            case Tour::LeaderSpeaking2:
                st.roleAssigned = true;
                if (!election) continue;
                st.PrepareTurns();
                voted_ = 0;
                s.events.push_back(Simple(EventKind::HideVotes));
                Timed(s, "IDS_WHOISLEADER", kLeaderTalkSeconds);
                return s;

            case Tour::LeaderVoting:
            case Tour::LeaderVoting2:
                if (!election) continue;
                s.message = Message{TurnMessage(st), -1, -1, 0};
                GiveTurn(s);
                return s;

            case Tour::LeaderVoted:
            case Tour::LeaderVoted2: {
                if (!election) continue;
                AppendPicks(st, s.events);
                const int leader = TallyLeader(st, rng_);
                s.events.push_back(Simple(EventKind::Leader, leader));
                s.message = Message{"IDS_ISLEADER", leader, -1, 5};
                Wait(s, 5);
                return s;
            }

            case Tour::Dark:
                st.night = true;
                s.message = Message{"IDS_DARK", -1, -1, 3};
                st.PrepareTurns();
                voted_ = 0;
                s.events.push_back(Simple(EventKind::HideVotes));
                Wait(s, 3);
                return s;

            case Tour::DarkVoting:
                s.message = Message{TurnMessage(st), -1, -1, 0};
                GiveTurn(s);
                return s;

            case Tour::Bright:
                st.night = false;
                s.message = Message{"IDS_BRIGHT", -1, -1, 3};
                Wait(s, 3);
                return s;

            case Tour::DarkResults: {
                const int delay = ResolveNight(st, s.events);
                countsKnown_ = turnsKnown_ = false;
                Wait(s, delay);
                return s;
            }

            case Tour::BrightSpeaking:
                st.PrepareTurns();
                voted_ = 0;
                s.events.push_back(Simple(EventKind::HideVotes));
                Timed(s, "IDS_DISCUSS", kDiscussSeconds);
                return s;

            case Tour::BrightVoting:
                s.message = Message{TurnMessage(st), -1, -1, 0};
                GiveTurn(s);
                return s;

            case Tour::DefendStarting: {
                const int delay = ResolveDefence(st, rng_, s.events);
                countsKnown_ = turnsKnown_ = false;
                Wait(s, delay);
                return s;
            }

            case Tour::Defend1:
                if (st.hanging1 < 0) continue;
                Timed(s, "IDS_DEFENDING", kDefendSeconds, st.hanging1);
                return s;

            case Tour::Defend2:
                if (st.hanging2 < 0) continue;
                Timed(s, "IDS_DEFENDING", kDefendSeconds, st.hanging2);
                return s;

            case Tour::DefendVoting:
                s.message = Message{TurnMessage(st), -1, -1, 0};
                GiveTurn(s);
                return s;

            case Tour::BrightResults: {
                const int delay = ResolveHanging(st, s.events);
                countsKnown_ = turnsKnown_ = false;
                Wait(s, delay);
                return s;
            }

            case Tour::RoleAssigned:
            case Tour::Eros:
            case Tour::Legend:
            case Tour::None:
                continue;
        }
    }
}

}  // namespace rules
