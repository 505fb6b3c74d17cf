/*
 * Checks the three counts that turn stored votes into results: the leader, the one or two
 * defenders, and who is hanged. Each test writes a vote for each seat, marks some seats dead and
 * calls the tally, which returns its result and also stores it in the MatchState. The first two
 * break ties with a seeded Random, so their tests repeat over many seeds and compare the set of
 * seats drawn. The hanging count takes no Random and is checked with one call.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "RulesFixture.h"
#include "rules/Tally.h"

namespace rules {
namespace {

using namespace rules::test;

// Short names that keep the vote lists readable: S is a deliberate skip, N is no vote at all.
constexpr int S = kVoteSkip;
constexpr int N = kVoteNone;

// Seat 0 is the Ghost and the rest are Philosophers; n must be at least 1 because seat 0 is always
// written.
std::vector<Role> Roles(int n) {
    std::vector<Role> r(static_cast<size_t>(n), Role::Philosopher);
    r[0] = Role::Ghost;
    return r;
}

// The position in the list is the voter's seat. The list may be shorter than the table but never
// longer.
void SetPicks(MatchState& st, const std::vector<int>& picks) {
    for (size_t i = 0; i < picks.size(); ++i) st.players[i].vote = static_cast<uint8_t>(picks[i]);
}

// ---- Leader ----

struct LeaderCase {
    std::string name;
    int players;
    std::vector<int> picks;  // voter i's pick
    std::vector<int> dead;
    // The full set of seats that may win; a seat missing from the draws fails the test just as a
    // wrong one does.
    std::set<int> candidates;
};

class RulesLeaderTally : public ::testing::TestWithParam<LeaderCase> {};

TEST_P(RulesLeaderTally, DrawsAmongTheTopCandidates) {
    const LeaderCase& c = GetParam();
    std::set<int> drawn;
    // One seed shows only one winner. Over 200 fixed seeds each tied seat should turn up, and the
    // run stays repeatable.
    for (uint64_t seed = 0; seed < 200; ++seed) {
        // The tally clears the votes and sets the leader, so each seed needs a fresh table.
        MatchState st = Table(Roles(c.players), Tour::LeaderVoted);
        SetPicks(st, c.picks);
        for (int d : c.dead) st.At(d).alive = false;
        Random rng(seed);
        const int leader = TallyLeader(st, rng);
        EXPECT_EQ(leader, st.leader);
        drawn.insert(leader);
        for (const Player& p : st.players) EXPECT_EQ(p.vote, kVoteNone) << "picks are cleared";
    }
    EXPECT_EQ(drawn, c.candidates) << "every candidate can win the draw, nobody else";
}

// In DeadVoterDoesNotCount voters 0 and 1 are dead, so seat 4 drops from three votes to one and
// seat 2 wins with three. When nobody names a seat, the draw is among all the living.
INSTANTIATE_TEST_SUITE_P(
    Cases, RulesLeaderTally,
    ::testing::Values(LeaderCase{"ClearWinner", 5, {3, 3, 3, 1, 1}, {}, {3}},
                      LeaderCase{"TieOfTwo", 6, {1, 1, 2, 2, S, 4}, {}, {1, 2}},
                      LeaderCase{"SkipsNeverCount", 5, {S, S, S, S, 2}, {}, {2}},
                      LeaderCase{"EverybodySkips", 5, {S, S, S, S, S}, {}, {0, 1, 2, 3, 4}},
                      LeaderCase{
                          "EverybodySkipsSomeDead", 6, {S, S, S, S, S, S}, {1, 4}, {0, 2, 3, 5}},
                      LeaderCase{"DeadVoterDoesNotCount", 6, {4, 4, 2, 2, 2, 4}, {0, 1}, {2}},
                      LeaderCase{"EmptyPickDoesNotCount", 5, {N, N, N, 1, 2}, {}, {1, 2}}),
    [](const auto& info) { return info.param.name; });

// ---- Defenders ----

struct DefenderCase {
    std::string name;
    int players;
    std::vector<int> picks;
    std::vector<int> dead;
    // The seat the leader voted for, or -1 for none.
    int leaderVoted;
    std::set<int> first;   // possible first defenders
    std::set<int> second;  // possible second defenders (-1: none)
};

class RulesDefenders : public ::testing::TestWithParam<DefenderCase> {};

// With more than four living, a second defender comes from the tied top or from seats exactly one
// vote below it: 3 against 2 gives a second, 3 against 1 does not. A leader's pick takes the first
// place even with few votes, and the top seat then moves to second.
TEST_P(RulesDefenders, TopAndRunnerUp) {
    const DefenderCase& c = GetParam();
    std::set<int> firsts, seconds;
    for (uint64_t seed = 0; seed < 200; ++seed) {
        MatchState st = Table(Roles(c.players), Tour::DefendStarting);
        SetPicks(st, c.picks);
        for (int d : c.dead) st.At(d).alive = false;
        st.leaderVoted = c.leaderVoted;
        Random rng(seed);
        const Defence d = Defenders(st, rng);
        EXPECT_EQ(d.first, st.hanging1);
        EXPECT_EQ(d.second, st.hanging2);
        // Holds without a second defender too, as second is then -1.
        EXPECT_NE(d.first, d.second);
        firsts.insert(d.first);
        seconds.insert(d.second);
    }
    EXPECT_EQ(firsts, c.first);
    EXPECT_EQ(seconds, c.second);
}

// Seats: A = 1, B = 2, C = 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, RulesDefenders,
    ::testing::Values(
        // A, A, B, A, C: top 3, runner-up 2; nobody has 2 votes, so no second.
        DefenderCase{"RunnerUpIsNotTheSecondHighest", 5, {1, 1, 2, 1, 3}, {}, 1, {1}, {-1}},
        DefenderCase{"RunnerUpWithoutLeaderPick", 5, {1, 1, 2, 1, 3}, {}, -1, {1}, {-1}},
        // A, B, B, A, A: top 3 (A), runner-up 2 (B).
        DefenderCase{"RunnerUpSeatDefendsSecond", 5, {1, 2, 2, 1, 1}, {}, -1, {1}, {2}},
        DefenderCase{"LeaderPickDefendsFirstOutsideTheTop", 5, {1, 1, 1, 1, 3}, {}, 3, {3}, {1}},
        DefenderCase{"TiedTopShareBothPlaces", 6, {1, 2, 1, 2, 4, 0}, {}, -1, {1, 2}, {1, 2}},
        DefenderCase{"LeaderPickTakesTheTopSeat", 6, {1, 2, 1, 2, 4, 0}, {}, 2, {2}, {1}},
        // Four living: one defender from the top group, the leader's pick does not matter.
        DefenderCase{"FourLivingOneDefender", 6, {2, 1, 2, 1, 2, 3}, {0, 5}, 3, {1, 2}, {-1}},
        DefenderCase{"VotesForTheDeadDoNotCount", 6, {5, 5, 5, 2, 1, 5}, {5}, -1, {1, 2}, {1, 2}}),
    [](const auto& info) { return info.param.name; });

TEST(RulesDefendersFixed, LeaderPickIsConsumedAndPicksCleared) {
    MatchState st = Table(Roles(6), Tour::DefendStarting);
    // All three seats are tied on two votes, so the leader's pick alone decides that seat 3 comes
    // first.
    SetPicks(st, {1, 1, 2, 2, 3, 3});
    st.leaderVoted = 3;
    Random rng(1);
    Defenders(st, rng);
    EXPECT_EQ(st.hanging1, 3);
    EXPECT_EQ(st.leaderVoted, -1);
    for (const Player& p : st.players) EXPECT_EQ(p.vote, kVoteNone);
}

// ---- Hanging ----

struct HangCase {
    std::string name;
    int first, second;
    std::vector<int> picks;
    std::vector<int> dead;
    // Seat expected to hang, or -1 for nobody.
    int hanged;
};

class RulesHangTally : public ::testing::TestWithParam<HangCase> {};

TEST_P(RulesHangTally, Hangs) {
    const HangCase& c = GetParam();
    // The table is as large as the vote list, so a row sets its player count by its number of
    // votes.
    MatchState st = Table(Roles(static_cast<int>(c.picks.size())), Tour::BrightResults);
    SetPicks(st, c.picks);
    for (int d : c.dead) st.At(d).alive = false;
    st.hanging1 = c.first;
    st.hanging2 = c.second;
    EXPECT_EQ(TallyHang(st), c.hanged);
    EXPECT_EQ(st.hanging, c.hanged);
    // The defenders are cleared whether or not somebody hangs, so they cannot carry over into
    // another day.
    EXPECT_EQ(st.hanging1, -1);
    EXPECT_EQ(st.hanging2, -1);
}

// A defender hangs only with more votes than the other defender and more than the skips. In
// DefendersTiedHangsNobody both have three votes and there is no draw. In DeadVotersDoNotCount
// losing voters 0 and 2 leaves one vote against two skips.
INSTANTIATE_TEST_SUITE_P(
    Cases, RulesHangTally,
    ::testing::Values(HangCase{"TwoAgainstTwoSkipsHangsNobody", 1, -1, {1, 1, S, S, N}, {}, -1},
                      HangCase{"MoreVotesThanSkips", 1, -1, {1, 1, 1, S, S}, {}, 1},
                      HangCase{"NoVotesNoHanging", 1, -1, {S, N, S, S, S}, {}, -1},
                      HangCase{"DefendersTiedHangsNobody", 1, 2, {1, 1, 2, 2, S, 1, 2}, {}, -1},
                      HangCase{"SecondDefenderHanged", 1, 2, {2, 2, 2, 1, S, 0, 0}, {}, 2},
                      HangCase{"LeadButNotAboveSkips", 1, 2, {2, 2, 1, S, S, 0, 0}, {}, -1},
                      HangCase{"DeadVotersDoNotCount", 1, -1, {1, 1, 1, S, S}, {0, 2}, -1}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace rules
