/*
 * Checks the leaderboard both as server messages fill it and as a player moves through it. The
 * filling tests feed a rank message, in one case with the player's own info, and read the row
 * texts. The others open the panel and sample positions or the current panel as time advances.
 * There are eleven rows: ten places counted from 1, then the player's own row.
 */
#include <gtest/gtest.h>

#include "LobbyFixture.h"
#include "protocol/Lobby.h"
#include "session/GameModePanel.h"
#include "social/LeaderPanel.h"

using namespace lobbytest;

TEST(LeaderBoard, TenPlacesAndTheOwnRowLast) {
    Client c;
    c.Frame();
    protocol::lobby::Rank rank;
    // Names, numbers and points all differ by index, so a row shifted by one would show: place 1
    // is entry 0, "n0#0100", and place 10 has 5000 - 9 = 4991 points.
    for (int i = 0; i < 10; ++i)
        rank.places[static_cast<size_t>(i)] = {"n" + std::to_string(i), 100 + i, 5000 - i};
    c.Feed(protocol::Encode(rank));
    // The own row is filled from this message and not from the rank message, so it can show place
    // 321.
    MyInfo me;
    me.place = 321;
    me.elo = 777;
    c.Feed(me.Build());
    LeaderPanel& l = *c.gm->leaderPanel;
    ASSERT_EQ(l.rankRows.size(), 11u);
    EXPECT_EQ(l.Place(1)->txtName->text, "n0#0100");
    EXPECT_EQ(l.Place(10)->txtPoint->text, "4991");
    // Places run from 1 to 10. Row 11 exists but is the player's own, so it is reached through
    // OwnRow and not by place.
    EXPECT_EQ(l.Place(0), nullptr);
    EXPECT_EQ(l.Place(11), nullptr);
    EXPECT_EQ(&l.OwnRow(), l.rankRows[10]);
    EXPECT_EQ(l.OwnRow().txtNum->text, "321");
    EXPECT_EQ(l.OwnRow().txtPoint->text, "777");
    EXPECT_EQ(l.OwnRow().txtName->text, "ana#0007");
    EXPECT_NE(c.Find("leaderPanel/rankRows/10"), nullptr);
}

TEST(LeaderBoard, PlacesNobodyHoldsStayEmpty) {
    Client c;
    c.Frame();
    protocol::lobby::Rank rank;  // every place empty but the first two
    rank.places[0] = {"ana", 7, 1200};
    rank.places[1] = {"bo", 8, 1100};
    c.Feed(protocol::Encode(rank));
    LeaderPanel& l = *c.gm->leaderPanel;
    EXPECT_EQ(l.Place(2)->txtName->text, "bo#0008");
    // These are the first and the last empty place. An empty row keeps its number, shows a dash
    // for the name and leaves the points blank.
    for (int place : {3, 10}) {
        EXPECT_EQ(l.Place(place)->txtNum->text, std::to_string(place));
        EXPECT_EQ(l.Place(place)->txtName->text, "-");
        EXPECT_EQ(l.Place(place)->txtPoint->text, "");
    }
    // The podium on the game-mode screen leaves the name blank too, where the board shows a dash.
    EXPECT_EQ(c.gm->gameModePanel->txRankName3->text, "");
    EXPECT_EQ(c.gm->gameModePanel->txRankPoint3->text, "");
    EXPECT_EQ(c.gm->gameModePanel->txRankPoint2->text, "1100");
}

TEST(LeaderBoard, RowsSlideInThenTheOwnRowThenTheBackButton) {
    Client c;
    c.Frame();
    LeaderPanel& l = *c.gm->leaderPanel;
    c.gm->navigator.OpenPanel(&l, false);
    // Positions are read before any frame runs, so opening the panel must already have put each
    // part at its start; the first two rows come from opposite sides.
    EXPECT_EQ(l.rankRows[0]->position.x, -1080);
    EXPECT_EQ(l.rankRows[1]->position.x, 1080);
    EXPECT_EQ(l.OwnRow().position.y, -150);
    EXPECT_EQ(l.btnBack->position.x, -90);
    c.Wait(0.55);
    EXPECT_EQ(l.rankRows[0]->position.x, 0);
    EXPECT_NE(l.rankRows[9]->position.x, 0);
    c.Wait(0.9);  // 0.9 s delay + 0.5 s for the last place
    EXPECT_EQ(l.rankRows[9]->position.x, 0);
    // At 1.45 s the own row is in place and the back button is still on its way; it arrives by
    // 1.55 s.
    EXPECT_EQ(l.OwnRow().position.y, 115);
    EXPECT_NE(l.btnBack->position.x, 90);
    c.Wait(0.1);
    EXPECT_EQ(l.btnBack->position.x, 90);
}

TEST(LeaderBoard, BackSlidesBackToTheGameModeScreen) {
    Client c;
    c.Frame();
    c.gm->navigator.OpenPanel(c.gm->gameModePanel, false);
    c.Wait(0.3);
    c.gm->leaderPanel->btnBack->Click();  // not yet on show: nothing to tap
    c.gm->navigator.OpenPanel(c.gm->leaderPanel, false);
    c.Wait(0.3);
    c.gm->leaderPanel->btnBack->Click();
    // Read within the click, before a frame can move it, so this is the start of the slide.
    EXPECT_EQ(c.gm->gameModePanel->position.x, -1080);  // comes in from the left
    c.Wait(0.3);
    EXPECT_EQ(c.gm->navigator.curPanel, static_cast<ui::Panel*>(c.gm->gameModePanel));
}

TEST(LeaderBoard, TheBackKeyAlsoReturnsToTheGameModeScreen) {
    Client c;
    c.Frame();
    c.gm->navigator.OpenPanel(c.gm->gameModePanel, false);
    c.Wait(0.3);
    c.gm->navigator.OpenPanel(c.gm->leaderPanel, false);
    c.Wait(0.3);
    c.engine->PressBack();
    // The slide has to end before curPanel is compared.
    c.Wait(0.3);
    EXPECT_EQ(c.gm->navigator.curPanel, static_cast<ui::Panel*>(c.gm->gameModePanel));
}
