/*
 * Drives a match from phase to phase. Start assigns the roles and opens the role pages; after that
 * each Advance checks for a winner, leaves the current phase unless it still has turns to give,
 * and runs on through phases that do not apply until one yields a Step. Turn phases choose the
 * next seat through GiveTurn, while the night, the defence and the hanging are left to the
 * resolution functions, whose events and delay become a Wait step. PrepareTurns reopens the turns
 * during the talk or nightfall that comes before a vote.
 */
#include "rules/Match.h"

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

Step Timed(Step s, std::string_view key, int seconds, int arg0 = -1) {
    s.kind = StepKind::Timed;
    s.seconds = seconds;
    s.message = Message{key, arg0, -1, seconds};
    return s;
}

// Leaves the message as it is, so a caller that wants a countdown sets the same seconds there
// itself.
Step Wait(Step s, int seconds) {
    s.kind = StepKind::Wait;
    s.seconds = seconds;
    return s;
}

// Maps 1..19 to the next number and 20 back to 1, so BrightResults leads to RoleAssigning, which
// Advance skips once the roles are known. The result stays within 1..20, so Tour::Legend is never
// entered.
Tour NextTour(Tour t) {
    return static_cast<Tour>(static_cast<uint8_t>(t) % kTourMax + 1);
}

}  // namespace

Match::Match(uint64_t seed) : rng_(seed) {}
Match::Match(Random rng) : rng_(rng) {}

bool Match::AddPlayer(std::string name) {
    // Finish clears started, so the winner test is what keeps new players out of a finished match.
    if (state_.started || state_.winner != Winner::None || state_.Count() >= kMaxSeats)
        return false;
    Player p;
    p.name = std::move(name);
    state_.players.push_back(std::move(p));
    return true;
}

std::optional<Step> Match::Start() {
    if (state_.started || state_.Count() < kMinPlayers) return std::nullopt;
    return Start(Deal(state_.Count(), rng_));
}

std::optional<Step> Match::Start(const std::vector<Role>& roles) {
    if (state_.started || state_.winner != Winner::None || state_.Count() < kMinPlayers ||
        roles.size() != state_.players.size())
        return std::nullopt;
    // Leaves every seat's turn open, so the first Advance finds Voting() true, stays in
    // RoleAssigning and hands out role pages instead of moving on.
    state_.PrepareTurns();
    state_.started = true;
    for (size_t i = 0; i < roles.size(); ++i) state_.players[i].role = roles[i];
    state_.tour = Tour::RoleAssigning;
    Step s;
    s.kind = StepKind::Wait;
    s.tour = state_.tour;
    s.seconds = kStartSeconds;
    s.message = Message{"IDS_GAMESTARTING", -1, -1, kStartSeconds};
    return s;
}

bool Match::Voting() const {
    if (!IsTurnTour(state_.tour)) return false;
    for (const Player& p : state_.players)
        if (p.alive && !p.voted) return true;
    return false;
}

Step Match::GiveTurn(Step s) {
    // Upwards from the seat that acted last; dead seats are passed and count as done.
    for (int pass = 0; pass < 2; ++pass) {
        // With acting at 3 and seats 1 and 5 still open, the first pass gives the turn to 5; a
        // later call reaches 1 in the second pass, which starts again at 0.
        for (int seat = pass == 0 ? state_.acting : 0; seat < state_.Count(); ++seat) {
            Player& p = state_.At(seat);
            if (p.voted) continue;
            if (!p.alive) {
                p.voted = true;
                continue;
            }
            state_.acting = seat;
            s.kind = StepKind::Turn;
            s.seat = seat;
            return s;
        }
    }
    // Voting() guarantees a living seat still to act; never reached.
    return Wait(std::move(s), 0);
}

Step Match::Finish(Winner winner) {
    // Later calls to Advance find started cleared and return a bare Ended step with the same
    // winner, so the closing message and RevealAll are given once.
    state_.started = false;
    state_.winner = winner;
    Step s;
    s.kind = StepKind::Ended;
    s.tour = state_.tour;
    s.winner = winner;
    const std::string_view key = winner == Winner::Politician ? "IDS_WINNERPOLITICIAN"
                                 : winner == Winner::Good     ? "IDS_WINNERGOODS"
                                                              : "IDS_WINNEREVILS";
    s.message = Message{key, -1, -1, 0};
    s.events.push_back(Simple(EventKind::RevealAll));
    return s;
}

Step Match::Advance() {
    MatchState& st = state_;
    if (!st.started) {
        Step s;
        s.tour = st.tour;
        s.winner = st.winner;
        return s;
    }
    // A passed phase always moves on. Checking for turns still to give is not
    // enough there: a seat revived after the night may still hold an unfinished
    // turn from a pass that never reached it, and a skipped election would then
    // be passed again and again without end.
    bool passed = false;
    for (;; passed = true) {
        // Runs before the phase changes, so a win decided by a resolution is reported only after
        // its Wait step has been returned.
        if (const Winner w = CheckWin(st); w != Winner::None) return Finish(w);
        if (passed || !Voting()) st.tour = NextTour(st.tour);
        st.leaderChooseTour = IsLeaderChooseTour(st.tour);

        Step s;
        s.tour = st.tour;
        // An election needs a vacant lead and five living seats. With four left, the leader phases
        // are passed over, straight on to Dark in the first half of the cycle and to
        // BrightSpeaking in the second.
        const bool election = st.leader < 0 && st.AliveCount() >= 5;
        switch (st.tour) {
            case Tour::RoleAssigning:
                if (st.roleAssigned) continue;
                return GiveTurn(std::move(s));

            case Tour::LeaderSpeaking:
            case Tour::LeaderSpeaking2:
                // Set before the election test: a match of four holds no election, and without
                // this the next round would enter RoleAssigning again.
                st.roleAssigned = true;
                if (!election) continue;
                st.PrepareTurns();
                s.events.push_back(Simple(EventKind::HideVotes));
                return Timed(std::move(s), "IDS_WHOISLEADER", kLeaderTalkSeconds);

            case Tour::LeaderVoting:
            case Tour::LeaderVoting2:
                if (!election) continue;
                s.message = Message{"IDS_VOTEFORLEADER", -1, -1, 0};
                return GiveTurn(std::move(s));

            case Tour::LeaderVoted:
            case Tour::LeaderVoted2: {
                if (!election) continue;
                s.events = ShowPicks(st);
                const int leader = TallyLeader(st, rng_);
                s.events.push_back(Simple(EventKind::Leader, leader));
                s.message = Message{"IDS_ISLEADER", leader, -1, 5};
                return Wait(std::move(s), 5);
            }

            case Tour::Dark:
                st.night = true;
                s.message = Message{"IDS_DARK", -1, -1, 3};
                st.PrepareTurns();
                s.events.push_back(Simple(EventKind::HideVotes));
                return Wait(std::move(s), 3);

            case Tour::DarkVoting:
                // One text for every night turn, so that the table cannot tell roles apart by it.
                s.message = Message{"IDS_ROLEPHILOSOPHER", -1, -1, 0};
                return GiveTurn(std::move(s));

            case Tour::Bright:
                st.night = false;
                s.message = Message{"IDS_BRIGHT", -1, -1, 3};
                return Wait(std::move(s), 3);

            case Tour::DarkResults: {
                Resolution r = ResolveNight(st);
                s.events = std::move(r.events);
                return Wait(std::move(s), r.delay);
            }

            case Tour::BrightSpeaking:
                st.PrepareTurns();
                s.events.push_back(Simple(EventKind::HideVotes));
                return Timed(std::move(s), "IDS_DISCUSS", kDiscussSeconds);

            case Tour::BrightVoting:
                s.message = Message{"IDS_VOTEFORSUSPECT", -1, -1, 0};
                return GiveTurn(std::move(s));

            case Tour::DefendStarting: {
                Resolution r = ResolveDefence(st, rng_);
                s.events = std::move(r.events);
                return Wait(std::move(s), r.delay);
            }

            case Tour::Defend1:
                if (st.hanging1 < 0) continue;
                return Timed(std::move(s), "IDS_DEFENDING", kDefendSeconds, st.hanging1);

            case Tour::Defend2:
                // With a single defender hanging2 is -1, so this speech is passed and the vote
                // comes next.
                if (st.hanging2 < 0) continue;
                return Timed(std::move(s), "IDS_DEFENDING", kDefendSeconds, st.hanging2);

            case Tour::DefendVoting:
                s.message =
                    Message{st.hanging2 < 0 ? "IDS_WHOWILLDIE1" : "IDS_WHOWILLDIE2", -1, -1, 0};
                return GiveTurn(std::move(s));

            case Tour::BrightResults: {
                Resolution r = ResolveHanging(st);
                s.events = std::move(r.events);
                return Wait(std::move(s), r.delay);
            }

            // RoleAssigned and Eros give no step of their own; the Eros picks during DarkVoting
            // instead. The last two are not values NextTour returns.
            case Tour::RoleAssigned:
            case Tour::Eros:
            case Tour::Legend:
            case Tour::None:
                continue;
        }
    }
}

}  // namespace rules
