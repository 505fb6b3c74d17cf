/*
 * Drives the seating screen against a table that merely records what it is told, then checks three
 * places: the recorded seats, the stored preferences and the local game's own counters. Adding a
 * player runs from the screen's name and mask fields into the preferences and on to the next seat,
 * after which the table is the current panel again. Slots, which keep a saved name and mask, are
 * numbered apart from seats, which fill from 0. The last test starts matches and waits out the
 * countdown.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "local/LocalFixture.h"
#include "rules/Deal.h"

using namespace qvtest;

namespace {

// Turns slot and name pairs into the key and value pairs that the fixture takes as stored
// preferences, so a test can begin with players already saved.
std::vector<std::pair<std::string, std::string>> Saved(
    std::initializer_list<std::pair<int, std::string>> nicks) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [slot, nick] : nicks)
        out.emplace_back(LocalGameCustomizePlayer::NickKey(slot), nick);
    return out;
}

}  // namespace

TEST(LocalSeating, SavedPlayersComeFirstThenFreeSlotsAndSeatedSlotsAreNotOffered) {
    LocalFixture f(Saved({{3, "Ann"}, {7, "Bob"}}));
    f.c.engine->prefs().SetInt(LocalGameCustomizePlayer::MaskKey(3), 2);
    f.game->StartLocalGame();
    f.c.gm->navigator.OpenPanel(f.seating, false);
    // Slots 3 and 7 hold names, so they lead in rising order; the eight free slots follow, also
    // rising. PlayerIndex is a position in this list, not a slot number.
    EXPECT_EQ(f.seating->savedPlayers, (std::vector<int>{3, 7, 0, 1, 2, 4, 5, 6, 8, 9}));
    EXPECT_EQ(f.seating->txtNickName->text(), "Ann");
    EXPECT_EQ(f.seating->MaskNum, 2);  // the saved mask is preselected
    EXPECT_FALSE(f.seating->PlayerLeft->active());
    EXPECT_TRUE(f.seating->PlayerRight->active());

    f.seating->btnAddPlayer->Click();
    f.Wait(0.3);
    EXPECT_EQ(f.table->seats[0].nick, "Ann");
    EXPECT_EQ(f.table->seats[0].mask, 2);
    EXPECT_EQ(f.c.gm->navigator.curPanel, f.table);

    // Ann is seated: the next browse starts with Bob and never offers slot 3.
    f.c.gm->navigator.OpenPanel(f.seating, false);
    EXPECT_EQ(f.seating->savedPlayers, (std::vector<int>{7, 0, 1, 2, 4, 5, 6, 8, 9}));
    EXPECT_EQ(f.seating->txtNickName->text(), "Bob");
    // Two clicks move from position 0 to position 2 of {7, 0, 1, ...}, which is slot 1. That is
    // why Cem's name is expected under the key of slot 1.
    f.seating->PlayerRight->Click();
    f.seating->PlayerRight->Click();
    EXPECT_EQ(f.seating->PlayerIndex, 2);
    EXPECT_EQ(f.seating->txtNickName->text(), "");  // slot 1 is free
    f.seating->txtNickName->SetText("Cem");
    f.seating->btnAddPlayer->Click();
    f.Wait(0.3);
    EXPECT_EQ(f.table->seats[1].nick, "Cem");
    EXPECT_EQ(f.c.engine->prefs().GetString(LocalGameCustomizePlayer::NickKey(1)), "Cem");
    // The list holds slots in the order they were seated: Ann from slot 3 took seat 0, Cem from
    // slot 1 took seat 1.
    EXPECT_EQ(f.seating->inGamePlayers, (std::vector<int>{3, 1}));
}

TEST(LocalSeating, BrowsingStopsAtBothEnds) {
    LocalFixture f;
    f.game->StartLocalGame();
    f.c.gm->navigator.OpenPanel(f.seating, false);
    f.seating->LeftPlayer();
    EXPECT_EQ(f.seating->PlayerIndex, 0);
    // Twenty steps are more than the ten slots, so the index has to stop at 9 rather than wrap
    // round or run past the list.
    for (int i = 0; i < 20; ++i) f.seating->RightPlayer();
    EXPECT_EQ(f.seating->PlayerIndex, 9);
    EXPECT_TRUE(f.seating->PlayerLeft->active());
    EXPECT_FALSE(f.seating->PlayerRight->active());

    const int masks = f.game->MaskCount();
    ASSERT_GT(masks, 1);
    EXPECT_FALSE(f.seating->ButtonLeft->active());
    // The button hides at the last mask, so the surplus rounds click nothing. Both branches are
    // cast to void because a conditional expression needs matching types.
    for (int i = 0; i < masks + 3; ++i)
        f.seating->ButtonRight->active() ? (void)f.seating->ButtonRight->Click() : (void)0;
    EXPECT_EQ(f.seating->MaskNum, masks - 1);
    EXPECT_FALSE(f.seating->ButtonRight->active());
    EXPECT_TRUE(f.seating->ButtonLeft->active());
    // Called directly, past the hidden button, to show that the method itself keeps MaskNum within
    // the table; the MaskAt lookup below relies on that range.
    f.seating->RightMask();
    EXPECT_EQ(f.seating->MaskNum, masks - 1);
    EXPECT_EQ(f.seating->MaskArea->sprite, f.game->Tables().MaskAt(masks - 1)->Texture);
}

TEST(LocalSeating, EmptyNameIsStoredButSeatsNobody) {
    LocalFixture f(Saved({{0, "Ann"}}));
    f.game->StartLocalGame();
    f.c.gm->navigator.OpenPanel(f.seating, false);
    f.seating->txtNickName->SetText("");
    // Moves from mask 0 to mask 1, the value expected in the preferences below. The mask is stored
    // even though no seat is taken.
    f.seating->RightMask();
    f.seating->btnAddPlayer->Click();
    f.Wait(0.3);
    EXPECT_EQ(f.game->localLastPlayerID, 0);
    EXPECT_FALSE(f.table->seats[0].occupied);
    EXPECT_EQ(f.c.engine->prefs().GetString(LocalGameCustomizePlayer::NickKey(0)), "");
    EXPECT_EQ(f.c.engine->prefs().GetInt(LocalGameCustomizePlayer::MaskKey(0)), 1);
    EXPECT_EQ(f.c.gm->navigator.curPanel, f.table);
}

TEST(LocalSeating, SeatsFillInOrderUpToTenAndStartNeedsFour) {
    LocalFixture f;
    f.game->StartLocalGame();
    for (const char* n : {"A", "B", "C"}) f.SeatThroughScreen(n);
    f.game->LocalGameStart();
    EXPECT_FALSE(f.game->isGameStarted);  // three players: silently nothing
    EXPECT_TRUE(f.table->start);
    for (const char* n : {"D", "E", "F", "G", "H", "I", "J"}) f.SeatThroughScreen(n);
    EXPECT_EQ(f.game->localLastPlayerID, 10);
    for (int s = 0; s < 10; ++s)
        EXPECT_EQ(f.table->seats[static_cast<size_t>(s)].nick, std::string(1, char('A' + s)));
    // An eleventh has no slot and no seat.
    f.c.gm->navigator.OpenPanel(f.seating, false);
    EXPECT_TRUE(f.seating->savedPlayers.empty());
    f.seating->btnAddPlayer->Click();
    // Goes round the screen, so the limit of ten must also hold in the game itself and not just in
    // the list of slots.
    f.game->AddLocalPlayer("K", 0);
    EXPECT_EQ(f.game->localLastPlayerID, 10);
}

TEST(LocalSeating, StartDealsTheTableForFourFiveAndTen) {
    const struct {
        int n;
        std::vector<rules::Role> pool;
    } cases[] = {
        {4, {rules::kRoles4, rules::kRoles4 + 4}},
        {5, {rules::kRoles5, rules::kRoles5 + 5}},
        {10, {rules::kRoles, rules::kRoles + 10}},
    };
    for (const auto& tc : cases) {
        LocalFixture f;
        f.StartWith(tc.n, 7);
        ASSERT_TRUE(f.game->isGameStarted);
        std::vector<rules::Role> dealt;
        for (const auto& p : f.game->State().players) dealt.push_back(p.role);
        std::vector<rules::Role> want = tc.pool;
        // The seed decides who gets which role, so both lists are sorted and compared as
        // collections: each role must turn up as often as the pool holds it.
        std::sort(dealt.begin(), dealt.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(dealt, want) << tc.n;
        EXPECT_FALSE(f.table->start);
        // After the start, seats within the match keep addShown and the rest lose it; with four
        // players that is seats 0 to 3.
        for (int s = 0; s < 10; ++s)
            EXPECT_EQ(f.table->seats[static_cast<size_t>(s)].addShown, s < tc.n);
        EXPECT_EQ(f.table->message, f.T("IDS_GAMESTARTING"));
        EXPECT_EQ(f.table->countdown, 5);
        // Nothing happens until the countdown is over, then the first turn.
        f.Wait(4.9);
        // The countdown is 5 seconds: at 4.9 no seat has the turn yet, and 0.2 later, at 5.1, seat
        // 0 has it.
        EXPECT_EQ(f.game->TurnSeat(), -1);
        f.Wait(0.2);
        EXPECT_EQ(f.game->TurnSeat(), 0);
        EXPECT_EQ(f.c.gm->navigator.curPanel == f.turn || f.turn->active(), true);
    }
}
