/*
 * Checks what the rules let each seat see and press, by building positions by hand and reading
 * back the view computed for one viewer. The parameterised cases start from the ten-role table,
 * let a callback change it, then compare the offered buttons, flattened into one string, with the
 * expected text. Other tests look at camps, roles, love marks and the Legend's kill choice. The
 * fixture seats its roles in a fixed order, so a seat constant doubles as a role name and the
 * numbers in expected strings can be read as roles. The last test covers turning a position in a
 * bit set of seats into a seat.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "RulesFixture.h"
#include "rules/Picks.h"
#include "rules/View.h"

namespace rules {
namespace {

using namespace rules::test;

// "KEY@option:seat,seat ..." for every button group, then "+skip" when offered.
std::string Buttons(const View& v) {
    // The map sorts groups by their text, so expected strings list them alphabetically rather than
    // by option number. The outer loop runs over seats, which keeps the seats inside each group
    // ascending.
    std::map<std::string, std::string> groups;
    for (size_t s = 0; s < v.seats.size(); ++s)
        for (int o = 0; o < 3; ++o)
            if (v.seats[s].HasAction(o)) {
                // The option number is part of the key, so the same label offered on two options
                // stays in two groups.
                std::string& g = groups[std::string(v.seats[s].action[static_cast<size_t>(o)]) +
                                        "@" + std::to_string(o)];
                g += (g.empty() ? "" : ",") + std::to_string(s);
            }
    std::string out;
    for (const auto& [k, seats] : groups) out += (out.empty() ? "" : " ") + k + ":" + seats;
    // Skip comes last, outside the sorting. With no group and no skip the result is the empty
    // string, which is what the dead viewer and talk phase cases expect.
    if (v.skip) out += (out.empty() ? "" : " ") + std::string("+skip");
    return out;
}

struct ButtonCase {
    // Becomes the test's name in gtest, so it must be letters and digits only and unique within
    // its instantiation.
    std::string name;
    int viewer;
    Tour tour;
    // Changes the fresh table in place before the view is taken; it may even remove a player.
    std::function<void(MatchState&)> setup;
    std::string buttons;
};

class RulesViewButtons : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(RulesViewButtons, Offers) {
    const ButtonCase& c = GetParam();
    MatchState st = Table(TenRoles(), c.tour);
    c.setup(st);
    EXPECT_EQ(Buttons(ViewFor(st, c.viewer)), c.buttons);
}

const auto kNone = [](MatchState&) {};

// The viewer's own seat is absent from each expected list. The Hand's lists also leave out seats 0
// and 9, the Ghost and the Politician, even while those live.
INSTANTIATE_TEST_SUITE_P(
    Night, RulesViewButtons,
    ::testing::Values(
        ButtonCase{"GhostKillsAnyLivingSeat", kGhost, Tour::DarkVoting,
                   [](MatchState& st) { Kill(st, {kPhil2}); }, "IDS_KILL@0:1,3,4,5,6,7,8,9"},
        ButtonCase{"HandCaptiveOrFollowOnGoodSeats", kHand, Tour::DarkVoting, kNone,
                   "IDS_CAPTIVE@1:1,2,3,4,6,7,8 IDS_FOLLOW@2:1,2,3,4,6,7,8"},
        ButtonCase{"HandWithGhostDeadPoliticianLiving", kHand, Tour::DarkVoting,
                   [](MatchState& st) { Kill(st, {kGhost}); },
                   "IDS_CAPTIVE@1:1,2,3,4,6,7,8 IDS_FOLLOW@2:1,2,3,4,6,7,8"},
        ButtonCase{"HandKillsOnceGhostAndPoliticianAreDead", kHand, Tour::DarkVoting,
                   [](MatchState& st) {
                       // With 0, 9 and 1 dead and the Hand's own seat 5 left out, six targets
                       // remain: 2, 3, 4, 6, 7 and 8.
                       Kill(st, {kGhost, kPolitician, kPhil1});
                   },
                   "IDS_KILL@0:2,3,4,6,7,8"},
        ButtonCase{"HandKillsWithGhostDeadAndNoPolitician", kHand, Tour::DarkVoting,
                   [](MatchState& st) {
                       // The Politician is last in TenRoles, so removing the last player leaves
                       // the other seat constants valid.
                       st.players.pop_back();  // nine players: no Politician in play
                       Kill(st, {kGhost});
                   },
                   "IDS_KILL@0:1,2,3,4,6,7,8"},
        ButtonCase{"PoliticianWaitsWhileGhostLives", kPolitician, Tour::DarkVoting, kNone,
                   "IDS_SKIP@0:0,1,2,3,4,5,6,7,8"},
        ButtonCase{"PoliticianKillsOnceGhostIsDead", kPolitician, Tour::DarkVoting,
                   [](MatchState& st) { Kill(st, {kGhost}); }, "IDS_KILL@0:1,2,3,4,5,6,7,8"},
        ButtonCase{"StalkerStalks", kStalker, Tour::DarkVoting, kNone,
                   "IDS_STALK@0:0,1,2,3,5,6,7,8,9 +skip"},
        ButtonCase{"StalkerSpent", kStalker, Tour::DarkVoting,
                   [](MatchState& st) { st.stalkerUsed = true; },
                   "IDS_SKIP@0:0,1,2,3,5,6,7,8,9 +skip"},
        ButtonCase{"SorcererRevivesTheDead", kSorcerer, Tour::DarkVoting,
                   [](MatchState& st) {
                       Kill(st, {kPhil1, kEros});
                   },
                   "IDS_REVIVE@0:1,8 +skip"},
        ButtonCase{"SorcererSpent", kSorcerer, Tour::DarkVoting,
                   [](MatchState& st) {
                       // A dead seat is still needed here: the button stays on seat 1 and the
                       // spent flag changes only its label, from revive to skip.
                       Kill(st, {kPhil1});
                       st.sorcererUsed = true;
                   },
                   "IDS_SKIP@0:1 +skip"},
        ButtonCase{"HealerHealsOthers", kHealer, Tour::DarkVoting, kNone,
                   "IDS_HEAL@0:0,1,2,4,5,6,7,8,9"},
        ButtonCase{"ErosLoves", kEros, Tour::DarkVoting, kNone, "IDS_LOVE@0:0,1,2,3,4,5,6,7,9"},
        ButtonCase{"ErosSecondPickHidesTheFirst", kEros, Tour::DarkVoting,
                   [](MatchState& st) { st.erosFirst = kPhil2; }, "IDS_LOVE@0:0,1,3,4,5,6,7,9"},
        ButtonCase{"ErosAfterTheLovers", kEros, Tour::DarkVoting,
                   [](MatchState& st) { st.erosUsed = true; }, "IDS_SKIP@0:0,1,2,3,4,5,6,7,9"},
        ButtonCase{"PhilosopherOnlySkips", kPhil1, Tour::DarkVoting, kNone,
                   "IDS_SKIP@0:0,2,3,4,5,6,7,8,9 +skip"},
        ButtonCase{"LegendSkipsAtNight", kLegend, Tour::DarkVoting, kNone,
                   "IDS_SKIP@0:0,1,2,3,4,5,6,8,9 +skip"},
        ButtonCase{"DeadViewerGetsNothing", kGhost, Tour::DarkVoting,
                   [](MatchState& st) { Kill(st, {kGhost}); }, ""}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Day, RulesViewButtons,
    ::testing::Values(ButtonCase{"LeaderVote", kPhil1, Tour::LeaderVoting,
                                 [](MatchState& st) { Kill(st, {kEros}); },
                                 "IDS_VOTE@0:0,2,3,4,5,6,7,9 +skip"},
                      ButtonCase{"DayVoteHasNoSkip", kPhil1, Tour::BrightVoting, kNone,
                                 "IDS_VOTE@0:0,2,3,4,5,6,7,8,9"},
                      ButtonCase{"HangOnlyLivingDefenders", kPhil1, Tour::DefendVoting,
                                 [](MatchState& st) {
                                     st.hanging1 = kHand;
                                     // Seat 8 is named for hanging but dead, so of the two
                                     // defenders only seat 5 gets a button.
                                     st.hanging2 = kEros;
                                     Kill(st, {kEros});
                                 },
                                 "IDS_HANG@0:5 +skip"},
                      ButtonCase{"NoButtonsInTalk", kPhil1, Tour::BrightSpeaking, kNone, ""}),
    [](const auto& info) { return info.param.name; });

TEST(RulesViewSight, EvilSeesCampsAndFollowedRolesFromTheLegendUp) {
    MatchState st = Table(TenRoles());
    // Both seats carry the same followed flag, so the different results below come from their
    // roles alone.
    st.At(kLegend).followed = true;
    st.At(kStalker).followed = true;
    const View v = ViewFor(st, kHand);
    for (int s = 0; s < 10; ++s) EXPECT_TRUE(v.seats[static_cast<size_t>(s)].camp) << s;
    EXPECT_TRUE(v.seats[kLegend].role);
    EXPECT_FALSE(v.seats[kStalker].role) << "a followed Stalker shows only its camp";
    EXPECT_FALSE(v.seats[kPhil1].role);
    EXPECT_TRUE(v.seats[kHand].role) << "own seat";
}

TEST(RulesViewSight, StalkerSeesWhatItStalked) {
    MatchState st = Table(TenRoles());
    st.At(kGhost).stalked = true;
    // The two flags are separate: stalked alone reveals the camp, as on the Ghost, and stalkedRole
    // adds the role.
    st.At(kHand).stalked = st.At(kHand).stalkedRole = true;
    const View v = ViewFor(st, kStalker);
    EXPECT_TRUE(v.seats[kGhost].camp);
    EXPECT_FALSE(v.seats[kGhost].role);
    EXPECT_TRUE(v.seats[kHand].camp && v.seats[kHand].role);
    EXPECT_FALSE(v.seats[kPhil1].camp);
    // Knowledge belongs to the Stalker alone.
    const View other = ViewFor(st, kHealer);
    // The flags sit on the stalked player, not on the Stalker, so the view has to check who is
    // looking before it uses them.
    EXPECT_FALSE(other.seats[kHand].camp);
    EXPECT_TRUE(other.seats[kHealer].camp && other.seats[kHealer].role);
}

TEST(RulesViewSight, LoveMarksOnlyForTheLovers) {
    MatchState st = Table(TenRoles());
    st.lover1 = kPhil1;
    st.lover2 = kGhost;
    // The viewer is the second lover, who sees the mark on both lovers, own seat included.
    const View lover = ViewFor(st, kGhost);
    EXPECT_TRUE(lover.seats[kPhil1].love);
    EXPECT_TRUE(lover.seats[kGhost].love);
    EXPECT_FALSE(lover.seats[kPhil2].love);
    const View eros = ViewFor(st, kEros);
    EXPECT_FALSE(eros.seats[kPhil1].love) << "the Eros does not see the mark";
}

TEST(RulesViewSight, InvalidViewerSeesNothing) {
    const MatchState st = Table(TenRoles());
    // With seats 0 to 9, the value 10 is the first one past the end.
    for (int viewer : {-1, 10, 200}) {
        const View v = ViewFor(st, viewer);
        // The seats must still be listed, or the loop below would pass without checking anything.
        ASSERT_EQ(v.seats.size(), 10u);
        EXPECT_EQ(Buttons(v), "");
        for (const SeatView& s : v.seats) EXPECT_FALSE(s.camp || s.role);
    }
}

TEST(RulesViewLegend, KillButtonAndTargetChoice) {
    MatchState st = Table(TenRoles(), Tour::BrightVoting);
    EXPECT_TRUE(ViewFor(st, kLegend).killButton);
    EXPECT_FALSE(ViewFor(st, kPhil1).killButton);
    // The third argument asks for the Legend's target choice: the same nine seats that carry a
    // vote button in the plain day vote now carry a kill button.
    const View choice = ViewFor(st, kLegend, true);
    EXPECT_EQ(Buttons(choice), "IDS_KILL@0:0,1,2,3,4,5,6,8,9");
    st.legendUsed = true;
    EXPECT_FALSE(ViewFor(st, kLegend).killButton);
    EXPECT_EQ(Buttons(ViewFor(st, kLegend, true)), "IDS_VOTE@0:0,1,2,3,4,5,6,8,9")
        << "a spent kill opens no choice";
    // Restored so that the phase is the only thing left that can hide the button.
    st.legendUsed = false;
    st.tour = Tour::DefendVoting;
    EXPECT_FALSE(ViewFor(st, kLegend).killButton) << "only during the day vote";
}

// A press index becomes a seat through NthSeat, and a tally's random member
// too: every set of the ten seats, every position in it, against a plain walk.
TEST(RulesSeatSet, NthSeatIsThePositionInSeatOrder) {
    // 1024 is 2 to the 10th, one value for each subset of ten seats, the empty set included.
    for (unsigned set = 0; set < 1024; ++set) {
        unsigned k = 0;
        for (int seat = 0; seat < kMaxSeats; ++seat) {
            // Only members advance k. For set 10, binary 1010, seat 1 is checked at k 0 and seat 3
            // at k 1, and k ends at 2, the count compared below.
            if ((set >> seat & 1u) == 0) continue;
            ASSERT_EQ(NthSeat(static_cast<SeatSet>(set), k), seat) << "set " << set << " k " << k;
            ++k;
        }
        ASSERT_EQ(static_cast<int>(k), SeatCount(static_cast<SeatSet>(set)));
    }
}

}  // namespace
}  // namespace rules
