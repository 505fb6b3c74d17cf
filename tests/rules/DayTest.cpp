/*
 * Resolves the day's two verdicts on a hand-built ten-seat table: ResolveDefence turns the votes
 * into defenders, ResolveHanging turns the votes on a defender into a death or a reprieve. No
 * Match runs here, so the tests set the tour, votes and hanging seats themselves. The expected
 * strings read seat@second for deaths and text(seat)@second for messages, counted from the start
 * of the step, and delay is the length of the whole step.
 */
#include <gtest/gtest.h>

#include "RulesFixture.h"
#include "rules/Picks.h"
#include "rules/Resolution.h"

namespace rules {
namespace {

using namespace rules::test;

// ---- The day's kill and the defenders ----

TEST(RulesDefence, WithoutLegendKillOnlyTheDefenders) {
    MatchState st = Table(TenRoles(), Tour::DefendStarting);
    // The Hand votes for the Ghost, so the count is nine to one.
    for (int s = 0; s < 10; ++s) st.At(s).vote = s == kHand ? kGhost : kHand;
    Random rng(3);
    const Resolution r = ResolveDefence(st, rng);
    // Nine votes on the Hand leave runner-up at 8, which nobody has: one defender.
    EXPECT_EQ(Messages(r.events), "IDS_DEFENDER1(5)@0");
    EXPECT_EQ(OfKind(r.events, EventKind::ShowVote).size(), 10u);
    EXPECT_EQ(r.delay, 4);
    EXPECT_EQ(st.hanging1, kHand);
    EXPECT_EQ(st.hanging2, -1);
    for (const Player& p : st.players)
        EXPECT_FALSE(p.voted) << "turns are cleared for the hanging vote";
}

TEST(RulesDefence, LegendVictimAndGrievingLoverDieButStillCount) {
    MatchState st = Table(TenRoles(), Tour::BrightVoting);
    st.lover1 = kHand;
    st.lover2 = kPhil1;
    // The kill stays pending until ResolveDefence, which is why the victim's own Pick below is
    // still accepted.
    ASSERT_TRUE(LegendKill(st, kLegend, kHand).accepted);
    // Everybody votes; the victim votes too and most votes fall on it.
    for (int s = 0; s < 10; ++s)
        ASSERT_TRUE(Pick(st, s, s == kHand ? kGhost : kHand).accepted) << s;
    st.tour = Tour::DefendStarting;
    Random rng(5);
    const Resolution r = ResolveDefence(st, rng);
    // The messages are four seconds apart. The victim dies with the second one at 4, the lover
    // with the fourth at 12, and the defender is named at 16, which makes the delay 20.
    EXPECT_EQ(Timeline(r.events, EventKind::Death), "5@4 1@12");
    EXPECT_EQ(OfKind(r.events, EventKind::Death)[0].reason, DeathReason::Legend);
    EXPECT_EQ(OfKind(r.events, EventKind::Death)[1].reason, DeathReason::Love);
    EXPECT_EQ(
        Messages(r.events),
        "IDS_LEGEND1@0 IDS_LEGEND2(5)@4 IDS_DARKLOVE@8 IDS_KILLLOVE(1)@12 IDS_DEFENDER1(5)@16");
    EXPECT_EQ(r.delay, 20);
    EXPECT_EQ(st.hanging1, kHand) << "the victim was living when the defenders were chosen";
    EXPECT_FALSE(st.Alive(kHand));
    EXPECT_FALSE(st.Alive(kPhil1));
    // Back at -1, the kill is spent and cannot be carried out a second time.
    EXPECT_EQ(st.legend, -1);
}

// The Legend kills the leader before the leader's turn: the leader's later pick
// no longer decides the first defender, who comes from the top group.
TEST(RulesDefence, LegendKilledLeaderNoLongerPicksTheDefender) {
    // Many seeds, because the result must not hang on a random draw.
    for (uint64_t seed = 0; seed < 50; ++seed) {
        MatchState st = Table(TenRoles(), Tour::BrightVoting);
        st.leader = kPhil1;
        ASSERT_TRUE(LegendKill(st, kLegend, kPhil1).accepted);
        for (int s = 0; s < 10; ++s) {
            // Eight votes go to the Ghost, one to Eros and one to the Healer. Had the leader's
            // pick still counted, Eros would come first, as in the next test.
            const int target = s == kPhil1 ? kEros : (s == kGhost ? kHealer : kGhost);
            ASSERT_TRUE(Pick(st, s, target).accepted);
        }
        EXPECT_EQ(st.leaderVoted, -1);
        st.tour = Tour::DefendStarting;
        Random rng(seed);
        ResolveDefence(st, rng);
        EXPECT_EQ(st.hanging1, kGhost);
    }
}

TEST(RulesDefence, LeaderPickDecidesTheFirstDefender) {
    MatchState st = Table(TenRoles(), Tour::BrightVoting);
    st.leader = kPhil1;
    for (int s = 0; s < 10; ++s) {
        const int target = s == kPhil1 ? kEros : (s == kGhost ? kHealer : kGhost);
        ASSERT_TRUE(Pick(st, s, target).accepted);
    }
    st.tour = Tour::DefendStarting;
    Random rng(1);
    ResolveDefence(st, rng);
    // The same votes with a living leader: Eros leads with a single vote, and the Ghost with eight
    // comes second.
    EXPECT_EQ(st.hanging1, kEros);
    EXPECT_EQ(st.hanging2, kGhost);
}

// ---- The hanging ----

TEST(RulesHanging, HangedLeaderDiesAfterOneSecond) {
    MatchState st = Table(TenRoles(), Tour::BrightResults);
    st.leader = kGhost;
    st.hanging1 = kGhost;
    // Starts at 1 because seat 0 is the Ghost, who is on trial.
    for (int s = 1; s < 10; ++s) st.At(s).vote = kGhost;
    const Resolution r = ResolveHanging(st);
    EXPECT_EQ(Timeline(r.events, EventKind::Death), "0@1");
    EXPECT_EQ(OfKind(r.events, EventKind::Death)[0].reason, DeathReason::Hang);
    EXPECT_EQ(Messages(r.events), "IDS_HANGED(0)@0");
    EXPECT_EQ(OfKind(r.events, EventKind::Message)[0].message.countdown, 0);
    EXPECT_EQ(r.delay, 4);
    EXPECT_EQ(st.leader, -1);
    EXPECT_FALSE(st.Alive(kGhost));
}

TEST(RulesHanging, UnhangedCountsDownFour) {
    MatchState st = Table(TenRoles(), Tour::BrightResults);
    st.hanging1 = kGhost;
    // Seats 1 to 4 vote to hang and seats 5 to 9 skip: four against five, so the Ghost lives.
    for (int s = 1; s < 10; ++s) st.At(s).vote = s < 5 ? uint8_t{kGhost} : kVoteSkip;
    const Resolution r = ResolveHanging(st);
    EXPECT_EQ(Messages(r.events), "IDS_UNHANGED@0");
    EXPECT_EQ(OfKind(r.events, EventKind::Message)[0].message.countdown, 4);
    EXPECT_EQ(OfKind(r.events, EventKind::Unhanged).size(), 1u);
    EXPECT_EQ(OfKind(r.events, EventKind::ShowSkipVote).size(), 5u);
    EXPECT_EQ(r.delay, 4);
    EXPECT_TRUE(st.Alive(kGhost));
}

TEST(RulesHanging, HangedLoverTakesThePartner) {
    MatchState st = Table(TenRoles(), Tour::BrightResults);
    st.lover1 = kGhost;
    st.lover2 = kPhil2;
    st.leader = kPhil2;
    st.hanging1 = kGhost;
    for (int s = 1; s < 10; ++s) st.At(s).vote = kGhost;
    const Resolution r = ResolveHanging(st);
    // The partner follows at 8, after the love message at 4; three messages of four seconds give
    // the delay of 12. The partner was the leader, so that post falls empty too.
    EXPECT_EQ(Timeline(r.events, EventKind::Death), "0@1 2@8");
    EXPECT_EQ(Messages(r.events), "IDS_HANGED(0)@0 IDS_DARKLOVE@4 IDS_KILLLOVE(2)@8");
    EXPECT_EQ(r.delay, 12);
    EXPECT_EQ(st.leader, -1);
}

TEST(RulesHanging, RevivedLoverDoesNotTakeTheDeadPartnerAgain) {
    MatchState st = Table(TenRoles(), Tour::DarkResults);
    st.lover1 = kHand;
    st.lover2 = kPhil2;
    st.ghost = kPhil2;  // night one: Phil2 dies and takes the Hand along
    ResolveNight(st);
    ASSERT_FALSE(st.Alive(kHand));
    st.sorcerer = kHand;  // night two: the Hand comes back
    st.sorcererUsed = true;
    // The lover pair is still set after the revival, but Phil2 stays dead.
    ResolveNight(st);
    ASSERT_TRUE(st.Alive(kHand));
    st.tour = Tour::BrightResults;
    st.hanging1 = kHand;
    for (int s = 0; s < 10; ++s) st.At(s).vote = kHand;
    const Resolution r = ResolveHanging(st);
    // Killing the dead partner again would add "2@8" and stretch the delay to 12.
    EXPECT_EQ(Timeline(r.events, EventKind::Death), "5@1");
    EXPECT_EQ(r.delay, 4);
}

TEST(RulesHanging, NoDefenderNoVote) {
    MatchState st = Table(TenRoles(), Tour::BrightResults);
    for (int s = 0; s < 10; ++s) st.At(s).vote = kGhost;
    // Without a defender the votes count for nothing, yet the step still lasts its four seconds.
    const Resolution r = ResolveHanging(st);
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ(r.delay, 4);
}

}  // namespace
}  // namespace rules
