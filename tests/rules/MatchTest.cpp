/*
 * Plays matches through Match, from seating to the winner. Advance returns the next Step; a Turn
 * step waits for ConfirmRole, Pick, Skip or Pass from a seat, while the other kinds just lead on
 * to the next Advance. Most tests write the steps down as short strings and compare the whole
 * path, so a skipped phase or a missing turn shows up as a gap. Others edit the state through
 * MutableState to reach a rare position, or let a Bot play seeded matches while Invariants checks
 * each step.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RulesFixture.h"
#include "rules/Bot.h"
#include "rules/Match.h"
#include "rules/WinCheck.h"

namespace rules {
namespace {

using namespace rules::test;
using R = Role;

Match Seated(int n, uint64_t seed = 1) {
    Match m(seed);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns a Match.
    for (int i = 0; i < n; ++i) EXPECT_TRUE(m.AddPlayer("P" + std::to_string(i)));
    return m;
}

// Writes the tour number, a letter for the kind and one detail. "15T2" is a turn of seat 2 in tour
// 15, "14C30" a timed phase of 30 seconds, "9W3" a wait of 3 seconds and "20E1" an end whose
// winner has the value 1.
std::string Describe(const Step& s) {
    std::string out = std::to_string(static_cast<int>(s.tour));
    switch (s.kind) {
        case StepKind::Turn:
            return out + "T" + std::to_string(s.seat);
        case StepKind::Timed:
            return out + "C" + std::to_string(s.seconds);
        case StepKind::Wait:
            return out + "W" + std::to_string(s.seconds);
        case StepKind::Ended:
            return out + "E" + std::to_string(static_cast<int>(s.winner));
    }
    return out;
}

// Steps the match, answering each turn with `play`, until it ends or `limit`
// steps have run. Returns the steps as "tour" + kind + detail.
std::vector<std::string> Drive(Match& m, const std::function<void(Match&, const Step&)>& play,
                               int limit = 200) {
    std::vector<std::string> seen;
    for (int i = 0; i < limit; ++i) {
        const Step s = m.Advance();
        // Recorded before the check for the end, so a finished match has its "E" entry last. The
        // replay test relies on that.
        seen.push_back(Describe(s));
        if (s.kind == StepKind::Ended) break;
        if (s.kind == StepKind::Turn) play(m, s);
    }
    return seen;
}

TEST(RulesMatchSetup, SeatsAndStart) {
    Match m(1);
    // The refused Start must leave the table open, as seven more players join it afterwards.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(m.AddPlayer("P"));
    EXPECT_FALSE(m.Start().has_value()) << "fewer than four players: nothing happens";
    for (int i = 3; i < 10; ++i) ASSERT_TRUE(m.AddPlayer("P"));
    EXPECT_FALSE(m.AddPlayer("eleventh"));
    EXPECT_FALSE(m.Start(std::vector<Role>(9, R::Philosopher)).has_value()) << "one role per seat";

    const auto start = m.Start();
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(start->kind, StepKind::Wait);
    EXPECT_EQ(start->seconds, 5);
    EXPECT_EQ(start->message.key, "IDS_GAMESTARTING");
    EXPECT_EQ(start->message.countdown, 5);
    EXPECT_EQ(m.State().tour, Tour::RoleAssigning);
    // Once running, the match takes neither a second start nor another player.
    EXPECT_FALSE(m.Start().has_value());
    EXPECT_FALSE(m.AddPlayer("late"));
}

TEST(RulesMatchFlow, RolePageForEverySeatThenNightWithoutElectionAtFour) {
    Match m = Seated(4);
    ASSERT_TRUE(m.Start({R::Ghost, R::Philosopher, R::Philosopher, R::Philosopher}));
    std::vector<std::string> seen;
    // Six steps cover the four role pages, the opening of the night and its first turn.
    for (int i = 0; i < 6; ++i) {
        const Step s = m.Advance();
        seen.push_back(Describe(s));
        if (s.kind == StepKind::Turn && s.tour == Tour::RoleAssigning) {
            // The target is another living seat, so it is the phase that refuses the pick. The
            // refusal must not use up the turn, or ConfirmRole below would fail.
            EXPECT_FALSE(m.Pick(s.seat, (s.seat + 1) % 4).accepted)
                << "the role page has no buttons";
            EXPECT_TRUE(m.ConfirmRole(s.seat).turnOver);
        }
    }
    // The path jumps from tour 1 to tour 7: the election, tours 4 to 6 in the five-player test,
    // does not take place.
    EXPECT_EQ(seen, (std::vector<std::string>{"1T0", "1T1", "1T2", "1T3", "7W3", "8T0"}));
    EXPECT_TRUE(m.State().night);
}

// Four players: Ghost and three Philosophers. The first night's kill leaves
// one against two, and the hanging decides.
void FourPlayerMatch(int hanged, Winner expected) {
    // Plays one night and one day in which seat 0, the Ghost, kills seat 1 and the other two
    // living seats hang the given one. It returns void so that ASSERT can be used in it.
    Match m = Seated(4);
    ASSERT_TRUE(m.Start({R::Ghost, R::Philosopher, R::Philosopher, R::Philosopher}));
    const auto play = [hanged](Match& match, const Step& s) {
        const int me = s.seat;
        PickResult r;
        switch (s.tour) {
            case Tour::RoleAssigning:
                r = match.ConfirmRole(me);
                break;
            case Tour::DarkVoting:
                r = me == 0 ? match.Pick(me, 1) : match.Skip(me);
                break;
            case Tour::BrightVoting:
                // The accused votes for someone else: with seat 2 to be hanged, seats 0 and 3 pick
                // 2 while seat 2 picks 3. With seat 0 to be hanged, seat 0 picks 2.
                r = match.Pick(me, me == hanged ? (hanged == 2 ? 3 : 2) : hanged);
                break;
            case Tour::DefendVoting:
                // Two votes against one skip, enough to hang.
                r = me == hanged ? match.Skip(me) : match.Pick(me, hanged);
                break;
            default:
                // Leaves just this lambda; Drive goes on to the next step.
                FAIL() << "unexpected turn in tour " << static_cast<int>(s.tour);
        }
        ASSERT_TRUE(r.accepted && r.turnOver) << static_cast<int>(s.tour) << " seat " << me;
    };
    const std::vector<std::string> seen = Drive(m, play);
    const std::string end = expected == Winner::Evil ? "20E0" : "20E1";
    EXPECT_EQ(seen,
              (std::vector<std::string>{"1T0",   "1T1",   "1T2",  "1T3",          // roles
                                        "7W3",   "8T0",   "8T1",  "8T2",  "8T3",  // night
                                        "9W3",   "10W8",                   // morning: seat 1 dies
                                        "14C30", "15T0",  "15T2", "15T3",  // seat 1 has no turn
                                        "16W4",  "17C60", "19T0", "19T2", "19T3", "20W4", end}));
    // The match is over, but its state can still be read for the winner.
    EXPECT_FALSE(m.State().started);
    EXPECT_EQ(m.State().winner, expected);
    EXPECT_FALSE(m.State().Alive(hanged));
}

TEST(RulesMatchFlow, FourPlayersHangingAPhilosopherLetsEvilWin) {
    FourPlayerMatch(2, Winner::Evil);
}
TEST(RulesMatchFlow, FourPlayersHangingTheGhostLetsGoodWin) {
    FourPlayerMatch(0, Winner::Good);
}

TEST(RulesMatchFlow, FiveLivingElectOnceAndTheLeaderStays) {
    Match m = Seated(5);
    ASSERT_TRUE(m.Start({R::Ghost, R::Philosopher, R::Philosopher, R::Philosopher, R::Healer}));
    std::vector<Step> steps;
    const auto play = [](Match& match, const Step& s) {
        PickResult r;
        if (s.tour == Tour::RoleAssigning)
            r = match.ConfirmRole(s.seat);
        else if (s.tour == Tour::LeaderVoting)
            r = match.Pick(s.seat, s.seat == 3 ? 2 : 3);
        else if (s.tour == Tour::DarkVoting && s.seat == 0)
            r = match.Pick(0, 1);
        else if (s.tour == Tour::DarkVoting && s.seat == 4)
            r = match.Pick(4, 1);  // healed
        else
            r = match.Skip(s.seat);
        ASSERT_TRUE(r.turnOver);
    };
    std::vector<std::string> seen;
    // The path expected below has 21 steps and the loop stops at BrightSpeaking; the bound of 22
    // merely keeps a wrong path from running on.
    for (int i = 0; i < 22; ++i) {
        const Step s = m.Advance();
        seen.push_back(Describe(s));
        if (s.tour == Tour::LeaderSpeaking) {
            EXPECT_EQ(s.message.key, "IDS_WHOISLEADER");
        }
        if (s.tour == Tour::LeaderVoting) {
            EXPECT_EQ(s.message.key, "IDS_VOTEFORLEADER");
        }
        if (s.tour == Tour::LeaderVoted) {
            EXPECT_EQ(s.message.key, "IDS_ISLEADER");
            EXPECT_EQ(s.message.arg0, 3);
            // ASSERT, because the next line reads the first element.
            ASSERT_EQ(OfKind(s.events, EventKind::Leader).size(), 1u);
            EXPECT_EQ(OfKind(s.events, EventKind::Leader)[0].seat, 3);
            EXPECT_EQ(OfKind(s.events, EventKind::ShowVote).size(), 5u);
        }
        if (s.tour == Tour::DarkResults) {
            // The Ghost and the Healer both picked seat 1, so nobody dies and the healing is the
            // night's one message.
            EXPECT_EQ(Messages(s.events), "IDS_HEALED@0");
        }
        if (s.kind == StepKind::Turn) play(m, s);
        if (s.tour == Tour::BrightSpeaking) break;
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1T0", "1T1", "1T2", "1T3", "1T4", "4C60", "5T0",
                                              "5T1", "5T2", "5T3", "5T4", "6W5", "7W3",  "8T0",
                                              "8T1", "8T2", "8T3", "8T4", "9W3", "10W4", "14C30"}))
        << "the second election (11 to 13) is passed while the leader lives";
    EXPECT_EQ(m.State().leader, 3);
}

TEST(RulesMatchFlow, EndedMatchStaysEnded) {
    Match m = Seated(4);
    ASSERT_TRUE(m.Start({R::Ghost, R::Philosopher, R::Philosopher, R::Philosopher}));
    // Leave only the Ghost and one Philosopher: the first check ends the match.
    m.MutableState().At(1).alive = false;
    m.MutableState().At(2).alive = false;
    const Step end = m.Advance();
    EXPECT_EQ(end.kind, StepKind::Ended);
    EXPECT_EQ(end.winner, Winner::Evil);
    EXPECT_EQ(end.message.key, "IDS_WINNEREVILS");
    EXPECT_EQ(end.message.countdown, 0);
    EXPECT_EQ(OfKind(end.events, EventKind::RevealAll).size(), 1u);
    // Advancing past the end repeats the result without its events, so the roles are revealed
    // once.
    const Step again = m.Advance();
    EXPECT_EQ(again.kind, StepKind::Ended);
    EXPECT_EQ(again.winner, Winner::Evil);
    EXPECT_TRUE(again.events.empty());
    EXPECT_FALSE(m.ConfirmRole(0).accepted);
    EXPECT_FALSE(m.Pick(0, 3).accepted);
}

TEST(RulesMatchFlow, WinnerTexts) {
    // Each case names the seats to kill before the first Advance. In the second, just seats 8 and
    // 9 of the ten are left alive.
    const struct {
        std::vector<Role> roles;
        std::vector<int> dead;
        std::string_view key;
    } cases[] = {
        {{R::Ghost, R::Philosopher, R::Philosopher, R::Philosopher}, {0}, "IDS_WINNERGOODS"},
        {TenRoles(), {0, 1, 2, 3, 4, 5, 6, 7}, "IDS_WINNERPOLITICIAN"},
    };
    for (const auto& c : cases) {
        Match m = Seated(static_cast<int>(c.roles.size()));
        ASSERT_TRUE(m.Start(c.roles));
        for (int d : c.dead) m.MutableState().At(d).alive = false;
        // The win check comes before the role pages, so the very first step already carries the
        // winner's text.
        EXPECT_EQ(m.Advance().message.key, c.key);
    }
}

// Any seat still to act may act, in any order: a server collects picks at
// once and the turns that follow go to whoever is left.
TEST(RulesMatchFlow, PicksOutOfSeatOrder) {
    Match m = Seated(4);
    ASSERT_TRUE(m.Start({R::Ghost, R::Philosopher, R::Philosopher, R::Philosopher}));
    // Seats 2 and 0 confirm before any Advance has asked them, and their turns count as done.
    EXPECT_TRUE(m.ConfirmRole(2).turnOver);
    EXPECT_TRUE(m.ConfirmRole(0).turnOver);
    EXPECT_EQ(Describe(m.Advance()), "1T1");
    EXPECT_TRUE(m.Pass(1).turnOver);
    // Seat 2 has already acted, so the turn goes from 1 straight to 3.
    EXPECT_EQ(Describe(m.Advance()), "1T3");
    EXPECT_TRUE(m.Pass(3).turnOver);
    EXPECT_EQ(Describe(m.Advance()), "7W3");
}

// ---- Whole matches ----

struct Invariants {
    // Counts the checked steps, which also lets the caller stop a match that does not end.
    int steps = 0;
    // A failed ASSERT here returns from Check alone; the failure is recorded and the calling loop
    // plays on.
    void Check(const Match& m, const Step& s) {
        ++steps;
        const MatchState& st = m.State();
        if (s.kind == StepKind::Turn) {
            ASSERT_TRUE(st.Alive(s.seat));
            ASSERT_TRUE(m.CanAct(s.seat));
        }
        // A wait lasts exactly its seconds, so an event placed later would fall into the next
        // step.
        if (s.kind == StepKind::Wait) {
            for (const Event& e : s.events)
                ASSERT_LE(e.at, s.seconds) << "event after the step's end";
        }
        for (const Event& e : s.events) {
            // The state already holds the outcome of the whole step, even for events some seconds
            // in. One step therefore cannot hold both a death and a revival of the same seat.
            if (e.kind == EventKind::Death) {
                ASSERT_FALSE(st.Alive(e.seat));
            }
            if (e.kind == EventKind::Revival) {
                ASSERT_TRUE(st.Alive(e.seat));
            }
            if (e.kind == EventKind::Message) {
                ASSERT_FALSE(e.message.key.empty());
            }
        }
        // A negative leader means that nobody holds the post.
        if (st.leader >= 0) {
            ASSERT_TRUE(st.Alive(st.leader)) << "the leader is always living";
        }
    }
};

class RulesMatchProperty : public ::testing::TestWithParam<int> {};

TEST_P(RulesMatchProperty, RandomLegalPlayAlwaysEndsWithAWinner) {
    const int players = GetParam();
    for (uint64_t seed = 0; seed < 150; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Match m = Seated(players, seed);
        ASSERT_TRUE(m.Start());
        // Gives the bot a different seed from the match: match seed 0 goes with bot seed 1, and 1
        // with 7920.
        Bot bot(seed * 7919 + 1);
        Invariants inv;
        Step s;
        for (;;) {
            s = m.Advance();
            inv.Check(m, s);
            // The step limit turns an endless match into a failure at the ASSERT after the loop.
            if (s.kind == StepKind::Ended || inv.steps > 20000) break;
            if (s.kind == StepKind::Turn) {
                const PickResult r = bot.PlayTurn(m, s.seat);
                ASSERT_TRUE(r.accepted && r.turnOver);
            }
        }
        ASSERT_EQ(s.kind, StepKind::Ended) << "still running after " << inv.steps << " steps";
        EXPECT_NE(s.winner, Winner::None);
        // Working the winner out again from the final state must give what the last step
        // announced.
        EXPECT_EQ(CheckWin(m.State()), s.winner);
        // The Politician is dealt at a table of ten and at no smaller one.
        if (s.winner == Winner::Politician) {
            EXPECT_EQ(players, 10);
        }
    }
}

// The end of Range is exclusive, so this covers 4 to 10 players.
INSTANTIATE_TEST_SUITE_P(Players, RulesMatchProperty, ::testing::Range(4, 11),
                         [](const auto& info) { return std::to_string(info.param) + "Players"; });

TEST(RulesMatchReplay, SameSeedsReplayTheSameMatch) {
    for (uint64_t seed : {3ull, 99ull, 12345ull}) {
        std::vector<std::string> runs[2];
        // Both the match and the bot are built anew for each run, as either generator would
        // otherwise carry on from where the first run left it.
        for (auto& run : runs) {
            Match m = Seated(10, seed);
            ASSERT_TRUE(m.Start());
            Bot bot(seed);
            run = Drive(
                m, [&bot](Match& match, const Step& s) { bot.PlayTurn(match, s.seat); }, 20000);
        }
        EXPECT_EQ(runs[0], runs[1]);
        // Without an "E" in the last entry, Drive ran into its limit and the two runs were merely
        // equal so far.
        EXPECT_EQ(runs[0].back().find('E') != std::string::npos, true);
    }
}

}  // namespace
}  // namespace rules

namespace rules {
namespace {

// A seat revived after the night may never have been reached by that night's
// turns; a passed election must still move on to the day.
TEST(RulesMatchFlow, RevivedLastSeatDoesNotHoldUpAPassedElection) {
    Match m = Seated(10);
    ASSERT_TRUE(m.Start(TenRoles()));
    // A reference into the match, so the check after the steps below sees the revived seat.
    MatchState& st = m.MutableState();
    // Puts the match at the end of a night by hand: roles known, every seat done, and a living
    // leader so that no election is due.
    st.roleAssigned = true;
    st.tour = Tour::DarkVoting;
    st.leader = kPhil1;
    for (Player& p : st.players) p.voted = true;
    st.At(kPolitician).alive = false;
    st.At(kPolitician).voted = false;  // dead beyond the last turn: never passed over
    // The seat brought back is the one whose turn is still open.
    st.sorcerer = kPolitician;
    st.sorcererUsed = true;
    EXPECT_EQ(Describe(m.Advance()), "9W3");
    EXPECT_EQ(Describe(m.Advance()), "10W9");
    ASSERT_TRUE(st.Alive(kPolitician));
    // Tours 11 to 13 are passed although the revived seat came back with voted still false.
    // Waiting for that seat would hold the match in the election.
    EXPECT_EQ(Describe(m.Advance()), "14C30");
    // The day's vote starts again from seat 0, although that seat was marked as done for the
    // night.
    EXPECT_EQ(Describe(m.Advance()), "15T0");
}

}  // namespace
}  // namespace rules
