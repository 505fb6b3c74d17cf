// The shared button table: the role the server names for a night turn, the
// buttons that role's row offers and the presses the rules accept must agree,
// or a player sees a button whose press is refused.
#include <gtest/gtest.h>

#include "RulesFixture.h"
#include "rules/ButtonTable.h"
#include "rules/Picks.h"
#include "rules/View.h"

namespace rules::test {
namespace {

struct Night {
    const char* name;
    void (*setup)(MatchState&);
};

const Night kNights[] = {
    {"fresh", [](MatchState&) {}},
    {"ghost dead", [](MatchState& st) { Kill(st, {kGhost}); }},
    {"ghost and politician dead",
     [](MatchState& st) {
         Kill(st, {kGhost, kPolitician});
     }},
    {"powers spent",
     [](MatchState& st) {
         st.stalkerUsed = st.sorcererUsed = st.erosUsed = true;
         Kill(st, {kPhil1});
     }},
    {"a dead seat to revive",
     [](MatchState& st) {
         Kill(st, {kPhil2, kHealer});
     }},
};

TEST(ButtonTable, EveryNightButtonTheRowOffersIsAPressTheRulesAccept) {
    for (const Night& n : kNights) {
        for (int seat = 0; seat < 10; ++seat) {
            MatchState st = Table(TenRoles());
            n.setup(st);
            if (!st.Alive(seat)) {
                EXPECT_EQ(ActingRole(st, seat), Role::Philosopher) << n.name << " seat " << seat;
                continue;
            }
            const Role acting = ActingRole(st, seat);
            const View view = ViewFor(st, seat);
            bool anyPower = false;
            for (int target = 0; target < st.Count(); ++target) {
                const SeatView& v = view.seats[static_cast<size_t>(target)];
                for (int option = 0; option < 3; ++option) {
                    if (!v.HasAction(option)) continue;
                    if (v.action[static_cast<size_t>(option)] != "IDS_SKIP") anyPower = true;
                    MatchState copy = st;
                    EXPECT_TRUE(Pick(copy, seat, target, option).accepted)
                        << n.name << " seat " << seat << " target " << target << " option "
                        << option;
                }
            }
            // A role whose row picks nothing is passed by the server; the
            // phone holder only ever sees the skip presses for it. The
            // Sorcerer's row needs a dead seat to show.
            bool anyDead = false;
            for (int s = 0; s < st.Count(); ++s) anyDead = anyDead || !st.Alive(s);
            if (acting == Role::Sorcerer && !anyDead) continue;
            EXPECT_EQ(anyPower, !NightButtonsOf(acting).PicksNothing())
                << n.name << " seat " << seat << " acting " << int(acting);
        }
    }
}

TEST(ButtonTable, DayRowsNameTheVotesOfTheirPhases) {
    EXPECT_EQ(DayButtonsOf(Tour::LeaderVoting).key, "IDS_VOTE");
    EXPECT_TRUE(DayButtonsOf(Tour::DefendVoting).skipButton);
    EXPECT_EQ(DayButtonsOf(Tour::DefendVoting).targets, Targets::Defenders);
    for (Tour t : {Tour::Dark, Tour::DarkVoting, Tour::BrightSpeaking, Tour::Defend1})
        EXPECT_TRUE(DayButtonsOf(t).key.empty()) << int(t);
}

}  // namespace
}  // namespace rules::test
