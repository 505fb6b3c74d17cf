/*
 * Checks what the match screen lets the local player do in each tour, which bytes a tap sends, how
 * long vote marks stay and how the middle notice and countdown run. Most tests fill the table with
 * Seat, push a round message through Feed, then read the buttons with WithMain or the outgoing
 * frames with SentNow. SentNow returns only what was sent since its last call, so tests that
 * compare bytes call it once after Seat to drop the seating traffic. The notice and timer tests at
 * the end call the panel directly and move time with Wait.
 */
#include "MatchFixture.h"

using namespace qvtest;

using MatchActions = MatchFixture;

namespace {
// Lists the seats whose main action button is active, in the order of g.players; the expected
// lists below are ascending and rely on that order.
std::vector<int> WithMain(GamePanel& g) {
    std::vector<int> out;
    for (auto* s : g.players)
        if (s->btnAction0->active()) out.push_back(s->seat());
    return out;
}
}  // namespace

TEST_F(MatchActions, DayVotesLeaderVotesAndHangingOffers) {
    Seat(0, 5, D::ROLE_HEALER);  // seats 0..5
    // Seat 5 dies first, so a list ending at 4 shows that the dead are left out as well as the own
    // seat 0.
    Feed({D::GAME_DEAD, D::DEAD_HANG, 5, 1});

    Feed({D::GAME_ROUND, D::TOUR_LEADER_VOTING, 30});
    EXPECT_EQ(WithMain(*g), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(S(1).txtAction0->text, Text("IDS_VOTE"));
    EXPECT_TRUE(g->btnSkip->active());

    // Same targets as the leader vote, but this tour offers no skip.
    Feed({D::GAME_ROUND, D::TOUR_BRIGHT_VOTING, 30, 0});
    EXPECT_EQ(WithMain(*g), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FALSE(g->btnSkip->active());

    // After the tour come the number of defenders (2), their seats (2 and 4) and the countdown
    // (20); only those seats get a button.
    Feed({D::GAME_ROUND, D::TOUR_DEFEND_VOTING, 2, 2, 4, 20});
    EXPECT_EQ(WithMain(*g), (std::vector<int>{2, 4}));
    EXPECT_EQ(S(2).txtAction0->text, Text("IDS_HANG"));
    EXPECT_TRUE(g->btnSkip->active());

    // A defender may end the defence.
    Feed({D::GAME_ROUND, D::TOUR_DEFEND_1, 0, 20});
    EXPECT_TRUE(g->btnSkip->active());
    // Seat 2 defends now, so the local player in seat 0 has nothing to end.
    Feed({D::GAME_ROUND, D::TOUR_DEFEND_2, 2, 20});
    EXPECT_FALSE(g->btnSkip->active());
}

TEST_F(MatchActions, DeadPlayerGetsNoButtonAtAll) {
    Seat(0, 5, D::ROLE_LEGEND);
    Feed({D::GAME_ROUND, D::TOUR_BRIGHT_VOTING, 30, 0});
    // Shows that a living Legend has the kill button here, so its absence below comes from the
    // death.
    EXPECT_TRUE(g->btnKill->active());
    Feed({D::GAME_DEAD, D::DEAD_HANG, 0, 1});
    for (std::uint8_t tour :
         {D::TOUR_LEADER_VOTING, D::TOUR_BRIGHT_VOTING, D::TOUR_DEFEND_VOTING}) {
        auto p = Game({D::GAME_ROUND, tour, 30});
        // The payload differs by tour: bright voting carries one more byte after the countdown,
        // and defend voting puts the defender count and seats before it.
        if (tour == D::TOUR_BRIGHT_VOTING) p.AddByte(0);
        if (tour == D::TOUR_DEFEND_VOTING) {
            p = Game({D::GAME_ROUND, tour, 1, 2, 30});
        }
        Feed(p);
        EXPECT_TRUE(WithMain(*g).empty()) << int(tour);
        EXPECT_FALSE(g->btnKill->active());
        EXPECT_FALSE(g->btnSkip->active());
    }
}

TEST_F(MatchActions, NightButtonsFollowTheActingRole) {
    Seat(0, 5, D::ROLE_HEALER);
    // One dead seat is needed, or the role that targets the dead would have no button to show.
    Feed({D::GAME_DEAD, D::DEAD_HANG, 3, 1});
    struct Case {
        std::uint8_t role;
        std::vector<int> seats;
        const char* key;
    };
    for (const Case& k :
         {Case{D::ROLE_GHOST, {0, 1, 2, 4, 5}, "IDS_KILL"},  // the own seat too
          Case{D::ROLE_STALKER, {1, 2, 4, 5}, "IDS_STALK"},
          Case{D::ROLE_SORCERER, {3}, "IDS_REVIVE"},  // only the dead
          Case{D::ROLE_HEALER, {1, 2, 4, 5}, "IDS_HEAL"},
          Case{D::ROLE_EROS, {1, 2, 4, 5}, "IDS_LOVE"}, Case{D::ROLE_POLITICIAN, {}, ""},
          Case{D::ROLE_LEGEND, {}, ""}, Case{D::ROLE_PHILOSOPHER, {}, ""}}) {
        // The acting role comes from the message: the local player was seated as a healer, yet the
        // buttons change with k.role.
        Feed({D::GAME_ROUND, D::TOUR_DARK_VOTING, k.role, 15});
        EXPECT_EQ(WithMain(*g), k.seats) << int(k.role);
        // back() on an empty list is undefined, so roles without targets skip the label check.
        if (!k.seats.empty()) {
            EXPECT_EQ(S(k.seats.back()).txtAction0->text, Text(k.key));
        }
    }
}

TEST_F(MatchActions, HandOptionsSendCaptiveOneAndFollowTwo) {
    Seat(0, 5, D::ROLE_HAND);
    SentNow();
    Feed({D::GAME_ROUND, D::TOUR_DARK_VOTING, D::ROLE_HAND, 15});
    EXPECT_TRUE(S(3).btnTwo->active());
    EXPECT_EQ(S(3).txtAction1->text, Text("IDS_CAPTIVE"));
    EXPECT_EQ(S(3).txtAction2->text, Text("IDS_FOLLOW"));
    EXPECT_FALSE(S(0).btnTwo->active());
    S(3).btnAction1->Click();
    EXPECT_FALSE(S(4).btnTwo->active()) << "a tap closes every button";
    // The tap on seat 3 closed the buttons everywhere, so the round is sent again to reopen them
    // for seat 4.
    Feed({D::GAME_ROUND, D::TOUR_DARK_VOTING, D::ROLE_HAND, 15});
    S(4).btnAction2->Click();
    // The last two bytes are the tapped seat and the option: seat 3 with 1, then seat 4 with 2.
    EXPECT_EQ(SentNow(), (std::vector<Bytes>{{5, 9, 3, 1}, {5, 9, 4, 2}}));
}

TEST_F(MatchActions, ErosFirstTapRemembersSecondTapSendsBoth) {
    Seat(0, 5, D::ROLE_EROS);
    SentNow();
    Feed({D::GAME_ROUND, D::TOUR_EROS, 20});
    EXPECT_EQ(WithMain(*g), (std::vector<int>{1, 2, 3, 4, 5}));
    S(2).btnAction0->Click();
    // The first tap is only stored in the model; nothing goes out until a second seat is chosen.
    EXPECT_EQ(g->model.firstLover, 2);
    EXPECT_EQ(WithMain(*g), (std::vector<int>{1, 3, 4, 5})) << "only the tapped button goes";
    EXPECT_TRUE(SentNow().empty());
    S(5).btnAction0->Click();
    // The second seat tapped (5) comes before the remembered first one (2).
    EXPECT_EQ(SentNow(), (std::vector<Bytes>{{5, 9, 5, 2}}));
    EXPECT_TRUE(WithMain(*g).empty());
}

TEST_F(MatchActions, LegendKillSelectionTogglesAndSendsTheVictim) {
    Seat(0, 5, D::ROLE_LEGEND);
    SentNow();
    Feed({D::GAME_ROUND, D::TOUR_BRIGHT_VOTING, 30, 0});
    g->btnKill->Click();
    EXPECT_TRUE(g->model.killing);
    EXPECT_EQ(S(1).txtAction0->text, Text("IDS_KILL"));
    g->btnKill->Click();  // back to voting
    EXPECT_FALSE(g->model.killing);
    EXPECT_EQ(S(1).txtAction0->text, Text("IDS_VOTE"));
    g->btnKill->Click();
    // With killing on, the same main button sends a kill instead of a vote, uses up the power and
    // returns the seats to voting.
    S(4).btnAction0->Click();
    EXPECT_TRUE(g->model.legendUsed);
    EXPECT_FALSE(g->model.killing);
    EXPECT_FALSE(g->btnKill->active());
    EXPECT_EQ(S(1).txtAction0->text, Text("IDS_VOTE")) << "the Legend still votes";
    S(1).btnAction0->Click();
    // Bright voting leaves the skip button off, so it is switched on by hand to check its frame
    // too.
    g->btnSkip->SetActive(true);
    g->btnSkip->Click();
    EXPECT_EQ(SentNow(), (std::vector<Bytes>{{5, 19, 4}, {5, 9, 1, 0}, {5, 15}}));
}

TEST_F(MatchActions, VoteEchoesShowMarksAndCloseTheOwnButtons) {
    Seat(0, 5, D::ROLE_HEALER);
    Feed({D::GAME_ROUND, D::TOUR_LEADER_VOTING, 30});
    // Voter first, then target: seat 3 votes for seat 1, so the coloured marker appears on 1 and
    // the tick on 3.
    Feed({D::GAME_VOTENEW, 3, 1});
    EXPECT_EQ(S(1).LastVote, 1);
    EXPECT_EQ(S(1).Votes[0]->color, ui::Color::FromBytes(255, 103, 0));
    EXPECT_TRUE(S(3).MidFlag->active());
    EXPECT_FALSE(WithMain(*g).empty()) << "someone else's vote leaves the buttons";
    Feed({D::GAME_SKIP, 4});
    EXPECT_TRUE(g->skipPanel->active());
    EXPECT_TRUE(g->skipVotes[4]->active());
    // This echo names the local seat 0 as the voter, which is what closes the buttons.
    Feed({D::GAME_VOTENEW, 0, 2});
    EXPECT_TRUE(WithMain(*g).empty());
    // A new leader vote clears the marks.
    Feed({D::GAME_ROUND, D::TOUR_LEADER_SPEAKING, 30});
    EXPECT_EQ(S(1).LastVote, 0);
    EXPECT_FALSE(S(3).MidFlag->active());
    EXPECT_FALSE(g->skipPanel->active());
}

// A vote's marks stay while the table is told what it decided and go when
// the next tour has nothing to do with it, and with the match.
TEST_F(MatchActions, VoteMarksOutlastTheirOutcomeAndNoMore) {
    Seat(0, 5, D::ROLE_HEALER);
    const auto round = [&](std::uint8_t tour) {
        Feed(protocol::game::Round{.tour = tour, .countdown = 30});
    };
    // The voter's tick goes earlier when a leader is named (the crown takes its place).
    const auto shown = [&] {
        return S(1).LastVote == 1 && S(1).Votes[0]->active() && g->skipPanel->active();
    };
    // A case opens a vote, passes through the tours in kept, where the marks must stay, and ends
    // with over, where they must go. For example, TOUR_LEADER_VOTED keeps them and TOUR_DARK
    // clears them.
    struct Case {
        std::uint8_t vote;
        std::vector<std::uint8_t> kept;
        std::uint8_t over;
    };
    const Case cases[] = {
        {D::TOUR_LEADER_VOTING, {D::TOUR_LEADER_VOTED}, D::TOUR_DARK},
        {D::TOUR_LEADER_VOTING2, {D::TOUR_LEADER_VOTED2}, D::TOUR_LEADER_SPEAKING2},
        {D::TOUR_LEADER_VOTING2, {D::TOUR_LEADER_VOTED2}, D::TOUR_BRIGHT_SPEAKING},
        {D::TOUR_DARK_VOTING, {}, D::TOUR_BRIGHT},
        {D::TOUR_DARK_VOTING, {}, D::TOUR_DARK_RESULTS},
        {D::TOUR_BRIGHT_VOTING,
         {D::TOUR_DEFEND_STARTING, D::TOUR_DEFEND_1, D::TOUR_DEFEND_2},
         D::TOUR_DEFEND_VOTING},
        {D::TOUR_DEFEND_VOTING, {D::TOUR_BRIGHT_RESULTS}, D::TOUR_DARK},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.vote));
        round(k.vote);
        Feed({D::GAME_VOTENEW, 3, 1});
        Feed({D::GAME_SKIP, 4});
        // Without marks on show here, the later checks that they are gone would pass without
        // proving anything.
        ASSERT_TRUE(shown());
        EXPECT_TRUE(S(3).MidFlag->active());
        for (std::uint8_t t : k.kept) {
            round(t);
            EXPECT_TRUE(shown()) << "gone at tour " << static_cast<int>(t);
        }
        round(k.over);
        EXPECT_EQ(S(1).LastVote, 0) << "still there at tour " << static_cast<int>(k.over);
        EXPECT_FALSE(S(1).Votes[0]->active());
        EXPECT_FALSE(S(3).MidFlag->active());
        EXPECT_FALSE(g->skipPanel->active());
    }
    // The same marks once more, this time ended by the match result instead of another tour.
    round(D::TOUR_DEFEND_VOTING);
    Feed({D::GAME_VOTENEW, 3, 1});
    Feed({D::GAME_SKIP, 4});
    Feed(protocol::game::Done{.winner = 1, .countdown = 10, .roles = {7, 1, 9, 4, 5, 6}});
    EXPECT_EQ(S(1).LastVote, 0) << "the last vote is over with the match";
    EXPECT_FALSE(S(3).MidFlag->active());
    EXPECT_FALSE(g->skipPanel->active());
}

TEST_F(MatchActions, ActingAtNightSwitchesTheMessageWhileTheCountdownRuns) {
    Seat(0, 5, D::ROLE_HEALER);
    Feed({D::GAME_ROUND, D::TOUR_DARK_VOTING, D::ROLE_HEALER, 15});
    c.Wait(2);
    ASSERT_EQ(g->midNotice->text, Text("IDS_ROLEHEALER"));
    S(2).btnAction0->Click();
    EXPECT_EQ(g->midNotice->text, Text("IDS_ROLEPHILOSOPHER"));
    c.Wait(1);
    EXPECT_NE(g->midCounter->text, "");
    // About 12 of the 15 seconds are left after waiting 2 and 1; a countdown restarted by the tap
    // would still read about 14. The check above does not stop the test, and std::stoi throws on
    // an empty text.
    EXPECT_LT(std::stoi(g->midCounter->text), 14);
}

TEST_F(MatchActions, DoubleMessageShowsTheSecondTextAndActsAtHalfTime) {
    int acted = 0;
    g->PanelDoubleMessage(
        "one", "two", [&] { ++acted; }, 6, 0);
    c.Frames(2);
    EXPECT_EQ(g->midNotice->text, "one");
    EXPECT_EQ(g->midCounter->text, "");
    // Half of 6 seconds is 3: at about 2.9 the action has not run, and 0.2 later it has run once
    // and the text has changed.
    c.Wait(2.9);
    EXPECT_EQ(acted, 0);
    c.Wait(0.2);
    EXPECT_EQ(g->midNotice->text, "two");
    EXPECT_EQ(acted, 1);
}

TEST_F(MatchActions, ThreeSecondSoundOncePerCountdownInVotingToursOnly) {
    for (std::uint8_t tour : {5, 15, 19, 4, 9, 14}) {
        g->model.tour = tour;
        // Drops sounds played earlier, so each tour counts only its own.
        Played();
        g->ChangePanelTimer(6, 0);
        // Outlasts the 6 seconds, so both the sound and the final clearing of the counter fall
        // inside the wait.
        c.Wait(6.5);
        const auto played = Played();
        const auto n = std::count(played.begin(), played.end(), g->audioLastThreeSec);
        EXPECT_EQ(n, (tour == 5 || tour == 15 || tour == 19) ? 1 : 0) << int(tour);
        EXPECT_EQ(g->midCounter->text, "") << "cleared when done";
    }
}

TEST_F(MatchActions, CountdownFollowsTheWallClock) {
    g->ChangePanelTimer(10, 0);
    c.Frames(2);
    EXPECT_EQ(g->midCounter->text, "10");
    c.Wait(2.5);
    // About 7.5 seconds remain, and the counter rounds up to 8.
    EXPECT_EQ(g->midCounter->text, "8");
    g->ChangePanelTimer(3, 0);  // a new countdown replaces the running one
    c.Frames(2);
    EXPECT_EQ(g->midCounter->text, "3");
}
