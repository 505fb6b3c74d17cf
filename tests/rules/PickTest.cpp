/*
 * Checks what single presses do to a MatchState and what their PickResult reports. Pick, Skip,
 * Pass, ConfirmRole and LegendKill are each called on a table in a chosen Tour; accepted tells
 * whether the press counted, turnOver whether the seat is done, and events with delay what is
 * shown at once. Most picks are only written down here, in fields that the night resolution or the
 * day's tally reads later. A table of refused presses comes first, then one test for each kind of
 * press.
 */
#include <gtest/gtest.h>

#include <string>

#include "RulesFixture.h"
#include "rules/Picks.h"

namespace rules {
namespace {

using namespace rules::test;

// One press that must be refused, with the table's Tour at that moment. Option is the button's
// slot on the target seat, 0 being the main one.
struct BadPress {
    std::string name;
    Tour tour;
    int seat;
    int target;
    int option;
};

// Rows run on a table where seat 2 is dead and the Healer has already acted, which the rows on
// dead seats and on a repeated turn rely on.
class RulesPickRefused : public ::testing::TestWithParam<BadPress> {};

// A press that was not offered changes nothing, whatever a client sends.
TEST_P(RulesPickRefused, ChangesNothing) {
    const BadPress& c = GetParam();
    MatchState st = Table(TenRoles(), c.tour);
    Kill(st, {kPhil2});
    // Marks the turn as taken by hand, so the Healer's otherwise valid heal is refused. The loop
    // below leaves this seat out for the same reason.
    st.At(kHealer).voted = true;
    const PickResult r = Pick(st, c.seat, c.target, c.option);
    EXPECT_FALSE(r.accepted);
    EXPECT_FALSE(r.turnOver);
    EXPECT_EQ(st.ghost, -1);
    EXPECT_EQ(st.hand, -1);
    EXPECT_EQ(st.handFollowed, -1);
    // Checks all the seats, not just the picker's, as a refused press must not use up anyone's
    // turn or leave a follow mark.
    for (int s = 0; s < st.Count(); ++s) {
        if (s != kHealer) {
            EXPECT_FALSE(st.At(s).voted) << s;
        }
        EXPECT_FALSE(st.At(s).followed) << s;
    }
}

// Seats run from 0 to 9, so -1 and 10 are the nearest values off the table. For buttons, the Ghost
// has only option 0, while the Hand here has 1 and 2 but not 0, and those only on seats outside
// its own camp.
INSTANTIATE_TEST_SUITE_P(
    Cases, RulesPickRefused,
    ::testing::Values(BadPress{"OwnSeat", Tour::DarkVoting, kGhost, kGhost, 0},
                      BadPress{"DeadTarget", Tour::DarkVoting, kGhost, kPhil2, 0},
                      BadPress{"DeadPicker", Tour::DarkVoting, kPhil2, kGhost, 0},
                      BadPress{"AlreadyActed", Tour::DarkVoting, kHealer, kPhil1, 0},
                      BadPress{"TargetBelowTable", Tour::DarkVoting, kGhost, -1, 0},
                      BadPress{"TargetAboveTable", Tour::DarkVoting, kGhost, 10, 0},
                      BadPress{"TargetFarAway", Tour::DarkVoting, kGhost, 254, 0},
                      BadPress{"PickerOffTable", Tour::DarkVoting, 12, kPhil1, 0},
                      BadPress{"OptionNotOffered", Tour::DarkVoting, kGhost, kPhil1, 2},
                      BadPress{"NegativeOption", Tour::DarkVoting, kGhost, kPhil1, -1},
                      BadPress{"HandMainButtonWhileCaptiveOffered", Tour::DarkVoting, kHand, kPhil1,
                               0},
                      BadPress{"HandOnEvilSeat", Tour::DarkVoting, kHand, kGhost, 2},
                      BadPress{"PickInRolePhase", Tour::RoleAssigning, kGhost, kPhil1, 0},
                      BadPress{"PickInTalk", Tour::BrightSpeaking, kGhost, kPhil1, 0}),
    [](const auto& info) { return info.param.name; });

// Ghost and Healer have to choose a seat at night, while a Philosopher may skip. An accepted skip
// is stored in the vote as kVoteSkip, which is not the same as no vote.
TEST(RulesPick, SkipOnlyWhereOffered) {
    MatchState st = Table(TenRoles(), Tour::DarkVoting);
    EXPECT_FALSE(Skip(st, kGhost).accepted);
    EXPECT_FALSE(Skip(st, kHealer).accepted);
    const PickResult r = Skip(st, kPhil1);
    EXPECT_TRUE(r.accepted && r.turnOver);
    EXPECT_EQ(st.At(kPhil1).vote, kVoteSkip);
    st.tour = Tour::BrightVoting;
    // Gives the seat a fresh turn, so that the refusal below comes from the day vote and not from
    // the skip already made.
    st.PrepareTurns();
    EXPECT_FALSE(Skip(st, kPhil1).accepted) << "the day vote has no skip";
}

// Option 2 is the follow. It shows the role straight away, so the result carries one Reveal event
// and a delay equal to its duration.
TEST(RulesPick, FollowRevealsCampAndRoleForThreeSeconds) {
    MatchState st = Table(TenRoles());
    const PickResult r = Pick(st, kHand, kStalker, 2);
    ASSERT_TRUE(r.accepted && r.turnOver);
    EXPECT_EQ(r.delay, kRevealSeconds);
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].kind, EventKind::Reveal);
    EXPECT_EQ(r.events[0].by, kHand);
    EXPECT_EQ(r.events[0].seat, kStalker);
    EXPECT_EQ(r.events[0].role, Role::Stalker);
    EXPECT_EQ(r.events[0].duration, 3);
    EXPECT_TRUE(st.At(kStalker).followed);
    EXPECT_EQ(st.handFollowed, kStalker);
    // Follow and captive are separate buttons for the same turn, so following must not leave a
    // captive behind.
    EXPECT_EQ(st.hand, -1);
}

// Option 1 only records the seat. No event and no delay may appear, since either would tell the
// table that someone is being held.
TEST(RulesPick, CaptiveIsSilent) {
    MatchState st = Table(TenRoles());
    const PickResult r = Pick(st, kHand, kHealer, 1);
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.delay, 0);
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ(st.hand, kHealer);
}

TEST(RulesPick, StalkRevealsTheCampOnlyUntilSpent) {
    MatchState st = Table(TenRoles());
    PickResult r = Pick(st, kStalker, kGhost);
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.delay, kRevealSeconds);
    ASSERT_EQ(r.events.size(), 1u);
    // The role comes later, from the night resolution, and only if the Stalker is not held
    // captive.
    EXPECT_EQ(r.events[0].role, Role::None) << "camp only";
    EXPECT_TRUE(st.At(kGhost).stalked);

    st = Table(TenRoles());
    // With the stalk spent the seat buttons remain but act as a skip: the press is accepted, yet
    // it reveals nothing and records nothing.
    st.stalkerUsed = true;
    r = Pick(st, kStalker, kGhost);
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.delay, 0);
    EXPECT_TRUE(r.events.empty());
    EXPECT_FALSE(st.At(kGhost).stalked);
    EXPECT_EQ(st.stalker, -1);
}

// The first press is kept aside and the turn stays open; the second one binds the pair, spends the
// power and ends the turn.
TEST(RulesPick, ErosBindsTwoLoversWithTwoPresses) {
    MatchState st = Table(TenRoles());
    PickResult r = Pick(st, kEros, kPhil1);
    EXPECT_TRUE(r.accepted);
    EXPECT_FALSE(r.turnOver);
    EXPECT_FALSE(Pick(st, kEros, kPhil1).accepted) << "the first seat's button is gone";
    r = Pick(st, kEros, kGhost);
    ASSERT_TRUE(r.accepted && r.turnOver);
    // The second press lands in lover1 and the first in lover2: pressing seat 1 and then seat 0
    // gives lover1 = 0 and lover2 = 1.
    EXPECT_EQ(st.lover1, kGhost);
    EXPECT_EQ(st.lover2, kPhil1);
    EXPECT_TRUE(st.erosUsed);
    ASSERT_EQ(OfKind(r.events, EventKind::Lovers).size(), 1u);
}

// Spending at pick time means that a Sorcerer held captive must get the revival back, which the
// night resolution does.
TEST(RulesPick, SorcererSpendsTheRevivalWhenPicking) {
    MatchState st = Table(TenRoles());
    Kill(st, {kPhil1});
    ASSERT_TRUE(Pick(st, kSorcerer, kPhil1).accepted);
    EXPECT_TRUE(st.sorcererUsed);
    EXPECT_EQ(st.sorcerer, kPhil1);
}

// Whoever holds the kill writes it: the Ghost, else the Politician, else the Hand.
TEST(RulesPick, KillPassesDownTheEvilCamp) {
    MatchState st = Table(TenRoles());
    // The press is accepted and uses the Politician's turn, but while the Ghost lives it must not
    // write the shared kill field.
    ASSERT_TRUE(Pick(st, kPolitician, kPhil1).accepted);
    EXPECT_EQ(st.ghost, -1) << "the Politician waits while the Ghost lives";
    ASSERT_TRUE(Pick(st, kGhost, kPhil2).accepted);
    EXPECT_EQ(st.ghost, kPhil2);

    st = Table(TenRoles());
    Kill(st, {kGhost});
    // Once the Ghost is dead the Politician's press fills st.ghost. The target is the Hand, so
    // this kill may fall on the Politician's own camp.
    ASSERT_TRUE(Pick(st, kPolitician, kHand).accepted);
    EXPECT_EQ(st.ghost, kHand);
    ASSERT_TRUE(Pick(st, kHand, kPhil1, 1).accepted);
    EXPECT_EQ(st.ghost, kHand) << "the Hand only holds a captive while the Politician lives";
    EXPECT_EQ(st.hand, kPhil1);

    std::vector<Role> nine = TenRoles();
    // Drops the last role, the Politician, so the Hand is next in line as soon as the Ghost is
    // dead.
    nine.pop_back();
    st = Table(nine);
    Kill(st, {kGhost});
    EXPECT_FALSE(Pick(st, kHand, kPhil1, 1).accepted)
        << "no captive button once the Hand holds the kill";
    // The refused press above did not use the turn, so the Hand can still press option 0, which
    // now writes the kill.
    ASSERT_TRUE(Pick(st, kHand, kPhil1, 0).accepted);
    EXPECT_EQ(st.ghost, kPhil1);
    EXPECT_EQ(st.hand, -1);
}

// Only the leader's pick goes into leaderVoted as well as into the vote; the choice of defenders
// later reads it from there.
TEST(RulesPick, LeaderPickIsRemembered) {
    MatchState st = Table(TenRoles(), Tour::BrightVoting);
    st.leader = kPhil1;
    ASSERT_TRUE(Pick(st, kPhil2, kHand).accepted);
    EXPECT_EQ(st.leaderVoted, -1);
    ASSERT_TRUE(Pick(st, kPhil1, kGhost).accepted);
    EXPECT_EQ(st.leaderVoted, kGhost);
    EXPECT_EQ(st.At(kPhil1).vote, kGhost);
}

TEST(RulesPick, ConfirmRoleAndPass) {
    MatchState st = Table(TenRoles(), Tour::RoleAssigning);
    EXPECT_FALSE(Skip(st, kPhil1).accepted);
    // Confirming ends the seat's turn in the role phase, so a second confirmation is refused.
    EXPECT_TRUE(ConfirmRole(st, kPhil1).turnOver);
    EXPECT_FALSE(ConfirmRole(st, kPhil1).accepted);
    st.tour = Tour::DarkVoting;
    EXPECT_FALSE(ConfirmRole(st, kGhost).accepted);
    ASSERT_TRUE(Pick(st, kEros, kPhil2).accepted);
    // Passing halfway through the Eros's choice drops the stored first seat and leaves the power
    // unspent, so no half-made pair survives.
    const PickResult r = Pass(st, kEros);
    EXPECT_TRUE(r.turnOver);
    EXPECT_EQ(st.At(kEros).vote, kVoteNone);
    EXPECT_FALSE(st.erosUsed);
    EXPECT_EQ(st.erosFirst, -1);
}

TEST(RulesPick, LegendKill) {
    MatchState st = Table(TenRoles(), Tour::BrightVoting);
    st.leader = kPhil1;
    st.lover1 = kPhil1;
    st.lover2 = kHealer;
    // The three refused calls come before the valid one, which also shows that a refusal does not
    // spend the kill.
    EXPECT_FALSE(LegendKill(st, kPhil2, kGhost).accepted) << "only the Legend";
    EXPECT_FALSE(LegendKill(st, kLegend, kLegend).accepted) << "not itself";
    EXPECT_FALSE(LegendKill(st, kLegend, 10).accepted);
    const PickResult r = LegendKill(st, kLegend, kPhil1);
    ASSERT_TRUE(r.accepted);
    EXPECT_FALSE(r.turnOver) << "the Legend still votes";
    EXPECT_EQ(st.legend, kPhil1);
    EXPECT_TRUE(st.legendUsed);
    EXPECT_EQ(st.leader, -1) << "at once";
    // The lover field takes the seat of the victim, not that of the partner (seat 3 here).
    EXPECT_EQ(st.lover, kPhil1);
    EXPECT_TRUE(st.Alive(kPhil1)) << "the victim dies when the day's picks are shown";
    EXPECT_FALSE(LegendKill(st, kLegend, kGhost).accepted) << "once per match";
    EXPECT_TRUE(Pick(st, kLegend, kGhost).turnOver);

    // A new table has an unspent kill, so only the Tour can be the cause of this refusal.
    st = Table(TenRoles(), Tour::DarkVoting);
    EXPECT_FALSE(LegendKill(st, kLegend, kGhost).accepted) << "day vote only";
}

}  // namespace
}  // namespace rules
