/*
 * Feeds hand-set night picks to ResolveNight and checks the events it returns, the total delay and
 * the state it leaves. The table rows write picks straight into a MatchState built by Table, so
 * they also set by hand the marks that Pick would have left, such as stalked or sorcererUsed.
 * Timeline and Messages flatten the events into strings that carry seat and time, which makes
 * order and timing part of the comparison. The tests after the table cover Blocked events and a
 * captive night played through Pick, ResolveNight, PrepareTurns and ViewFor.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "RulesFixture.h"
#include "rules/Picks.h"
#include "rules/Resolution.h"
#include "rules/View.h"

namespace rules {
namespace {

using namespace rules::test;

// One night on the ten-player table: the picks as the turns left them, and
// what the resolution must make of them.
struct NightCase {
    // Becomes the suffix of the generated test name, so it must be unique within the table and
    // free of spaces and punctuation.
    std::string name;
    std::function<void(MatchState&)> setup;
    // Compared as exact text: seat, time and order must all match, and an empty string means that
    // no such event may occur.
    std::string deaths;    // "seat@at ..."
    std::string revivals;  // "seat@at ..."
    std::string messages;  // "KEY(arg)@at ..."
    // Length of the whole resolution, which runs on past the last event: a lone kill strikes at 4
    // but the delay is 8.
    int delay;
    // The do-nothing default lets a row leave this out; an empty std::function would throw when
    // the test body calls it.
    std::function<void(const MatchState&)> check = [](const MatchState&) {};
};

class RulesNight : public ::testing::TestWithParam<NightCase> {};

TEST_P(RulesNight, Resolves) {
    const NightCase& c = GetParam();
    MatchState st = Table(TenRoles(), Tour::DarkResults);
    c.setup(st);
    // The call both returns the events and changes st, so the checks below read the two side by
    // side.
    const Resolution r = ResolveNight(st);

    EXPECT_EQ(Timeline(r.events, EventKind::Death), c.deaths);
    EXPECT_EQ(Timeline(r.events, EventKind::Revival), c.revivals);
    EXPECT_EQ(Messages(r.events), c.messages);
    EXPECT_EQ(r.delay, c.delay);
    for (const Event& e : r.events)
        EXPECT_LE(e.at, r.delay) << "everything happens before the next step";
    // Events and state must agree: a seat reported dead is dead in st, and a seat reported revived
    // is living again.
    for (const Event& e : OfKind(r.events, EventKind::Death)) EXPECT_FALSE(st.Alive(e.seat));
    for (const Event& e : OfKind(r.events, EventKind::Revival)) EXPECT_TRUE(st.Alive(e.seat));
    // The night's picks never outlive their night.
    EXPECT_EQ(st.ghost, -1);
    // -1 means no pick. A seat left in one of these fields would be read again by the next
    // ResolveNight.
    EXPECT_EQ(st.healer, -1);
    EXPECT_EQ(st.hand, -1);
    EXPECT_EQ(st.stalker, -1);
    EXPECT_EQ(st.sorcerer, -1);
    EXPECT_EQ(st.handFollowed, -1);
    EXPECT_EQ(st.lover, -1);
    c.check(st);
}

// A kill is stored as the victim's seat, not the killer's.
const auto kKill1 = [](MatchState& st) { st.ghost = kPhil1; };

// Steps follow one another, each starting where the last one ended. A kill takes 8 (message at 0,
// death at 4), grief another 8, a revival 9 and a heal 4. Kill, grief and revival together
// therefore end at 8 + 8 + 9 = 25.
INSTANTIATE_TEST_SUITE_P(
    Cases, RulesNight,
    ::testing::Values(
        NightCase{"QuietNight", [](MatchState&) {}, "", "", "", 0},
        NightCase{"Kill", kKill1, "1@4", "", "IDS_DARKGHOST@0 IDS_KILLGHOST(1)@4", 8},
        NightCase{"HealedKill",
                  [](MatchState& st) {
                      // The heal cancels the kill only because both picks name the same seat; the
                      // dark messages are then replaced by the single healed one.
                      st.ghost = kPhil1;
                      st.healer = kPhil1;
                  },
                  "", "", "IDS_HEALED@0", 4},
        NightCase{"HealerHeldCaptiveCannotSave",
                  [](MatchState& st) {
                      // Same picks as the healed kill, plus a captive on the Healer's own seat.
                      // That alone turns the result back into a full kill.
                      st.ghost = kPhil1;
                      st.healer = kPhil1;
                      st.hand = kHealer;
                  },
                  "1@4", "", "IDS_DARKGHOST@0 IDS_KILLGHOST(1)@4", 8},
        NightCase{"HealerHealsTheWrongSeat",
                  [](MatchState& st) {
                      st.ghost = kPhil1;
                      st.healer = kPhil2;
                  },
                  "1@4", "", "IDS_DARKGHOST@0 IDS_KILLGHOST(1)@4", 8},
        NightCase{"CaptiveElsewhereDoesNotStopTheHeal",
                  [](MatchState& st) {
                      // The captive here is neither the Healer nor the victim, so the heal must
                      // still work.
                      st.ghost = kPhil1;
                      st.healer = kPhil1;
                      st.hand = kPhil2;
                  },
                  "", "", "IDS_HEALED@0", 4},
        NightCase{"StalkLearnsTheRole",
                  [](MatchState& st) {
                      st.stalker = kHand;
                      // The camp mark is set at pick time, so the row sets it by hand; the
                      // resolution then adds the role and spends the stalk.
                      st.At(kHand).stalked = true;
                  },
                  "", "", "", 0,
                  [](const MatchState& st) {
                      EXPECT_TRUE(st.At(kHand).stalkedRole);
                      EXPECT_TRUE(st.stalkerUsed);
                  }},
        NightCase{"StalkerHeldCaptive",
                  [](MatchState& st) {
                      st.stalker = kHand;
                      st.At(kHand).stalked = true;
                      // Being held costs the Stalker the role but not the power: stalkerUsed stays
                      // false, while the camp mark already given is kept.
                      st.hand = kStalker;
                  },
                  "", "", "", 0,
                  [](const MatchState& st) {
                      EXPECT_TRUE(st.At(kHand).stalked)
                          << "the camp seen during the turn stays known";
                      EXPECT_FALSE(st.At(kHand).stalkedRole);
                      EXPECT_FALSE(st.stalkerUsed) << "may stalk again";
                  }},
        NightCase{"Revival",
                  [](MatchState& st) {
                      Kill(st, {kPhil2});
                      st.sorcerer = kPhil2;
                      // The revival is spent when it is picked, so the row starts with the flag
                      // already set, as it would be after Pick.
                      st.sorcererUsed = true;
                  },
                  "", "2@4", "IDS_REVIVED1@0 IDS_REVIVED2(2)@4", 9,
                  [](const MatchState& st) { EXPECT_TRUE(st.sorcererUsed); }},
        NightCase{"SorcererHeldCaptive",
                  [](MatchState& st) {
                      Kill(st, {kPhil2});
                      st.sorcerer = kPhil2;
                      st.sorcererUsed = true;
                      // A held Sorcerer gets the revival back: the flag set above must be false
                      // again after the resolution, and seat 2 stays dead.
                      st.hand = kSorcerer;
                  },
                  "", "", "", 0,
                  [](const MatchState& st) {
                      EXPECT_FALSE(st.Alive(kPhil2));
                      EXPECT_FALSE(st.sorcererUsed) << "may try again";
                  }},
        NightCase{"KillThenRevival",
                  [](MatchState& st) {
                      // The kill is played out before the revival, so the revival's own times 0
                      // and 4 move by 8 to 8 and 12, and the end from 9 to 17.
                      Kill(st, {kPhil2});
                      st.ghost = kPhil1;
                      st.sorcerer = kPhil2;
                      st.sorcererUsed = true;
                  },
                  "1@4", "2@12",
                  "IDS_DARKGHOST@0 IDS_KILLGHOST(1)@4 IDS_REVIVED1@8 IDS_REVIVED2(2)@12", 17},
        NightCase{"LoverDiesOfGrief",
                  [](MatchState& st) {
                      // The victim is in lover1 and the partner, seat 3, in lover2. The partner
                      // dies in a step of its own, 8 later than the victim.
                      st.lover1 = kPhil1;
                      st.lover2 = kHealer;
                      st.ghost = kPhil1;
                  },
                  "1@4 3@12", "",
                  "IDS_DARKGHOST@0 IDS_KILLGHOST(1)@4 IDS_DARKLOVE@8 IDS_KILLLOVE(3)@12", 16},
        NightCase{"GriefThenRevival",
                  [](MatchState& st) {
                      Kill(st, {kPhil2});
                      // The victim sits in lover2 this time, so grief has to work from either
                      // slot. The revival starts only after the grief step, at 16.
                      st.lover1 = kHealer;
                      st.lover2 = kPhil1;
                      st.ghost = kPhil1;
                      st.sorcerer = kPhil2;
                      st.sorcererUsed = true;
                  },
                  "1@4 3@12", "2@20",
                  "IDS_DARKGHOST@0 IDS_KILLGHOST(1)@4 IDS_DARKLOVE@8 IDS_KILLLOVE(3)@12 "
                  "IDS_REVIVED1@16 IDS_REVIVED2(2)@20",
                  25},
        NightCase{"NoGriefForADeadPartner",
                  [](MatchState& st) {
                      // The partner is dead before the night starts, so there is no second death,
                      // no love message and no extra time.
                      Kill(st, {kHealer});
                      st.lover1 = kPhil1;
                      st.lover2 = kHealer;
                      st.ghost = kPhil1;
                  },
                  "1@4", "", "IDS_DARKGHOST@0 IDS_KILLGHOST(1)@4", 8},
        NightCase{"HealedLoverTakesNobody",
                  [](MatchState& st) {
                      // Grief follows a death, not a pick: the healed lover lives, so the partner
                      // is untouched.
                      st.lover1 = kPhil1;
                      st.lover2 = kPhil2;
                      st.ghost = kPhil1;
                      st.healer = kPhil1;
                  },
                  "", "", "IDS_HEALED@0", 4},
        NightCase{"KilledLeaderLosesTheLead",
                  [](MatchState& st) {
                      st.leader = kPhil1;
                      st.ghost = kPhil1;
                  },
                  "1@4", "", "IDS_DARKGHOST@0 IDS_KILLGHOST(1)@4", 8,
                  [](const MatchState& st) { EXPECT_EQ(st.leader, -1); }},
        NightCase{"GrievingLeaderLosesTheLead",
                  [](MatchState& st) {
                      // The leader is not the Ghost's target but dies of grief, and must lose the
                      // lead just like a leader who is killed directly.
                      st.leader = kHealer;
                      st.lover1 = kPhil1;
                      st.lover2 = kHealer;
                      st.ghost = kPhil1;
                  },
                  "1@4 3@12", "",
                  "IDS_DARKGHOST@0 IDS_KILLGHOST(1)@4 IDS_DARKLOVE@8 IDS_KILLLOVE(3)@12", 16,
                  [](const MatchState& st) { EXPECT_EQ(st.leader, -1); }},
        NightCase{"FollowBecomesLasting", [](MatchState& st) { st.handFollowed = kLegend; }, "", "",
                  "", 0, [](const MatchState& st) { EXPECT_TRUE(st.At(kLegend).followed); }}),
    [](const auto& info) { return info.param.name; });

// Blocked events name the captive's seat, and are expected only when a power was really stopped.
TEST(RulesNightBlocks, CaptiveReportsOnlyTheBlockedPowers) {
    MatchState st = Table(TenRoles(), Tour::DarkResults);
    st.ghost = kPhil1;
    // The heal is on a seat nobody attacks, yet it still counts as a blocked power because the
    // Healer had made a pick.
    st.healer = kPhil2;
    st.hand = kHealer;
    Resolution r = ResolveNight(st);
    ASSERT_EQ(OfKind(r.events, EventKind::Blocked).size(), 1u);
    EXPECT_EQ(OfKind(r.events, EventKind::Blocked)[0].seat, kHealer);

    // The same state serves for a second night; the first call has cleared the old picks, so only
    // the two set here are in play.
    st.hand = kPhil1;  // a Philosopher has no power to block
    st.ghost = kPhil2;
    r = ResolveNight(st);
    EXPECT_TRUE(OfKind(r.events, EventKind::Blocked).empty());
}

// Through the picks: a blocked Stalker is offered the stalk again next night.
TEST(RulesNightBlocks, BlockedStalkerMayStalkAgain) {
    MatchState st = Table(TenRoles(), Tour::DarkVoting);
    ASSERT_TRUE(Pick(st, kStalker, kHand).accepted);
    // Option 1 is the captive. The Stalker has already picked by now, so the stalk's camp mark
    // exists before the block takes effect.
    ASSERT_TRUE(Pick(st, kHand, kStalker, 1).accepted);  // captive
    st.tour = Tour::DarkResults;
    ResolveNight(st);
    st.tour = Tour::DarkVoting;
    // Opens the next night's turns; without it the Stalker would still count as having acted.
    st.PrepareTurns();
    const View v = ViewFor(st, kStalker);
    // The stalk button is back because the blocked stalk was not spent. The Hand's camp stays
    // visible from the first try, its role does not.
    EXPECT_EQ(v.seats[kPhil1].action[0], "IDS_STALK");
    EXPECT_TRUE(v.seats[kHand].camp);
    EXPECT_FALSE(v.seats[kHand].role);
}

}  // namespace
}  // namespace rules
