// The online buttons as a plain value, without a screen.
#include <gtest/gtest.h>

#include "match/MatchView.h"

namespace {

using match::OnlineButtons;
using match::OnlineTurn;

// Occupies seats 0 to players - 1 and leaves the rest empty, so Seated(3, 1, ...) gives seats 0, 1
// and 2 with the player on seat 1. Role and tour are plain numbers; an acting role of -1 names
// nobody.
OnlineTurn Seated(int players, int self, int role, int tour, int acting = -1) {
    OnlineTurn t;
    t.self = self;
    t.selfRole = role;
    t.tour = tour;
    t.actingRole = acting;
    for (int s = 0; s < players; ++s) t.seats[static_cast<size_t>(s)].occupied = true;
    return t;
}

// Flattens the view to one string in seat order, then in button order within a seat. Each entry
// ends with a space, so an expected string needs the trailing space too, and "" means that no seat
// has a button.
std::string Keys(const rules::View& v) {
    std::string out;
    for (size_t s = 0; s < v.seats.size(); ++s) {
        for (auto k : v.seats[s].action)
            if (!k.empty()) out += std::to_string(s) + ":" + std::string(k) + " ";
    }
    return out;
}

TEST(MatchView, ButtonsFollowTheTableForTheNamedRole) {
    struct Case {
        const char* name;
        OnlineTurn turn;
        std::string keys;
        bool skip, kill;
    };
    // The dead seat 2 is the only one that gets a button here; the three living seats get none.
    OnlineTurn sorcerer = Seated(4, 0, 6, 8, 6);
    sorcerer.seats[2].dead = true;
    OnlineTurn defend = Seated(4, 0, 9, 19);
    defend.defender1 = 2;
    OnlineTurn deadSelf = Seated(4, 0, 1, 5);
    deadSelf.seats[0].dead = true;
    // With four seats and the player on seat 0, the votes on seats 1 to 3 must stay after the kill
    // is used; only the kill button goes.
    OnlineTurn legendUsed = Seated(4, 0, 5, 15);
    legendUsed.legendUsed = true;
    const Case cases[] = {
        {"ghost kills, own seat too", Seated(3, 1, 1, 8, 1), "0:IDS_KILL 1:IDS_KILL 2:IDS_KILL ",
         false, false},
        {"hand has two buttons", Seated(2, 0, 2, 8, 2), "1:IDS_CAPTIVE 1:IDS_FOLLOW ", false,
         false},
        {"sorcerer revives the dead", sorcerer, "2:IDS_REVIVE ", false, false},
        {"politician picks nothing", Seated(3, 0, 3, 8, 3), "", false, false},
        {"leader vote", Seated(3, 0, 9, 5), "1:IDS_VOTE 2:IDS_VOTE ", true, false},
        {"second election offers nothing online", Seated(3, 0, 9, 12), "", false, false},
        {"hang only the defender", defend, "2:IDS_HANG ", true, false},
        {"eros phase, the eros only", Seated(3, 0, 8, 3), "1:IDS_LOVE 2:IDS_LOVE ", false, false},
        {"eros phase, anyone else", Seated(3, 0, 4, 3), "", false, false},
        {"legend may kill", Seated(3, 0, 5, 15), "1:IDS_VOTE 2:IDS_VOTE ", false, true},
        {"legend kill used", legendUsed, "1:IDS_VOTE 2:IDS_VOTE 3:IDS_VOTE ", false, false},
        {"the dead get nothing", deadSelf, "", false, false},
        {"a defender may end the speech",
         [] {
             OnlineTurn t = Seated(3, 1, 9, 17);
             // The player's own seat is the defender's, which is what turns skip on although no
             // seat has a button.
             t.defender1 = 1;
             return t;
         }(),
         "", true, false},
    };
    for (const Case& c : cases) {
        const rules::View v = OnlineButtons(c.turn);
        EXPECT_EQ(Keys(v), c.keys) << c.name;
        EXPECT_EQ(v.skip, c.skip) << c.name;
        EXPECT_EQ(v.killButton, c.kill) << c.name;
    }
}

TEST(MatchView, KillChoiceOffersEveryOtherLivingSeatInTheBrightVoteOnly) {
    // Seat 0 is the player's own and seat 3 is dead, which leaves seats 1 and 2. The same table in
    // tour 14 must offer nothing.
    OnlineTurn t = Seated(4, 0, 5, 15);
    t.seats[3].dead = true;
    EXPECT_EQ(Keys(match::OnlineKillChoice(t)), "1:IDS_KILL 2:IDS_KILL ");
    t.tour = 14;
    EXPECT_EQ(Keys(match::OnlineKillChoice(t)), "");
}

}  // namespace
