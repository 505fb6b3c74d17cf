/*
 * These tests drive a real LocalGame through LocalFixture and compare its state with what
 * FakeTable recorded. Each one starts from a fixed seed, moves on by frames or plain presses until
 * the wanted situation is reached, and then makes the taps under test. Seeds and player counts
 * matter, because they settle who holds which role and so which turns come up. Time is the engine
 * clock, which advances as the fixture runs frames, so a wait of 60 seconds is simulated.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "local/LocalFixture.h"
#include "rules/WinCheck.h"

using namespace qvtest;
using rules::Role;
using rules::Tour;

TEST(LocalTimed, AddTimeTwiceWithTenSecondsLeftLeavesSeventy) {
    LocalFixture f;
    f.StartWith(4, 2);
    ASSERT_TRUE(f.UntilTimed(Tour::BrightSpeaking));
    EXPECT_EQ(f.table->message, f.T("IDS_DISCUSS"));
    EXPECT_EQ(f.table->countdown, 30);
    EXPECT_TRUE(f.table->skip);
    EXPECT_TRUE(f.table->addSecond);
    // About 10 of the 30 seconds remain after this. Each added step is worth 30, giving 40 and
    // then 70.
    f.Wait(19.95);
    f.game->LocalAddSecond();
    EXPECT_EQ(f.table->countdown, 40);
    f.game->LocalAddSecond();
    EXPECT_EQ(f.table->countdown, 70);
    // The tolerance leaves room for one frame of 0.05 seconds.
    EXPECT_NEAR(f.game->TimedRemaining(), 70, 0.06);
    // The two waits bracket the new end: 69.9 seconds is just short of 70, and 70.1 is just past
    // it. The first also runs well beyond the original 30 second end, which must no longer fire.
    f.Wait(69.9);
    EXPECT_TRUE(f.game->TimedPhaseRunning());
    f.Wait(0.2);
    EXPECT_FALSE(f.game->TimedPhaseRunning());
    EXPECT_FALSE(f.table->skip);
    EXPECT_FALSE(f.table->addSecond);
    EXPECT_EQ(f.game->State().tour, Tour::BrightVoting);
}

TEST(LocalTimed, SkippingEndsThePhaseAtOnceAndItsEndNeverRunsLater) {
    LocalFixture f;
    f.StartWith(4, 2);
    ASSERT_TRUE(f.UntilTimed(Tour::BrightSpeaking));
    // Copied before the skip so that the votes can be compared afterwards.
    std::vector<uint8_t> votes;
    for (const auto& p : f.game->State().players) votes.push_back(p.vote);
    f.game->ActionSkip_Click();
    EXPECT_FALSE(f.game->TimedPhaseRunning());
    EXPECT_EQ(f.game->State().tour, Tour::BrightVoting);
    // No frame has run since the skip, so the first voter's turn must already be set by the click
    // itself.
    const int seat = f.game->TurnSeat();
    ASSERT_GE(seat, 0);
    for (size_t i = 0; i < votes.size(); ++i)
        EXPECT_EQ(f.game->State().players[i].vote, votes[i]);  // nothing recorded
    f.Wait(60);  // past where the 30 s phase would have ended
    // A leftover end of the phase would show here as a changed tour or a different turn seat.
    // Nobody taps Ready, so the turn itself cannot move on.
    EXPECT_EQ(f.game->State().tour, Tour::BrightVoting);
    EXPECT_EQ(f.game->TurnSeat(), seat);
    // Adding time outside a timed phase changes nothing.
    f.game->LocalAddSecond();
    EXPECT_EQ(f.game->TurnSeat(), seat);
}

TEST(LocalTimed, ASkippedTurnCountsAsTheSkipPick) {
    LocalFixture f;
    f.StartWith(4, 2);
    // PlayUntil asks its predicate only while a private view is open and before pressing anything,
    // so on success the Philosopher's view is still open and unanswered.
    ASSERT_TRUE(f.PlayUntil([&] {
        return f.game->State().tour == Tour::DarkVoting && f.Acting() == Role::Philosopher;
    }));
    // Saved before the skip, since the turn may have left this seat once the pick is recorded.
    const int seat = f.game->TurnSeat();
    EXPECT_TRUE(f.table->skip);
    f.game->ActionSkip_Click();
    EXPECT_EQ(f.game->State().At(seat).vote, rules::kVoteSkip);
    EXPECT_TRUE(f.game->State().At(seat).voted);
}

TEST(LocalPhase, NoElectionWithFourAndAnElectionWithFive) {
    for (int n : {4, 5}) {
        LocalFixture f;
        f.StartWith(n, 9);
        // The first private view after the role phase shows which way the match went: night voting
        // with four players, the leader vote with five.
        ASSERT_TRUE(f.PlayUntil([&] { return f.game->State().tour != Tour::RoleAssigning; }));
        if (n == 4) {
            EXPECT_EQ(f.game->State().tour, Tour::DarkVoting);
            EXPECT_FALSE(f.table->SawMessage(f.T("IDS_WHOISLEADER")));
        } else {
            EXPECT_EQ(f.game->State().tour, Tour::LeaderVoting);
            // The question came before the timed talk and has been replaced since, so it is looked
            // up in the log, while the call to vote must be the current message.
            EXPECT_TRUE(f.table->SawMessage(f.T("IDS_WHOISLEADER")));
            EXPECT_EQ(f.table->message, f.T("IDS_VOTEFORLEADER"));
        }
    }
}

TEST(LocalPhase, EverybodySkippingTheLeaderVoteStillGivesALeader) {
    LocalFixture f;
    f.StartWith(5, 4);
    // PlayUntil presses skip wherever it is offered, which is what makes everybody pass in the
    // election.
    ASSERT_TRUE(f.PlayUntil([&] { return f.game->State().tour == Tour::DarkVoting; }));
    const int leader = f.game->LocalLeader;
    ASSERT_GE(leader, 0);
    EXPECT_TRUE(f.table->SawMessage(f.T("IDS_ISLEADER", {f.table->GetName(leader, true)})));
    // Goes over all ten chairs, so the five empty ones must be unmarked and exactly one seat
    // carries the leader sign.
    for (int s = 0; s < 10; ++s)
        EXPECT_EQ(f.table->seats[static_cast<size_t>(s)].leader, s == leader);
    EXPECT_EQ(f.table->skipVotes.size(), 0u);  // the marks went with the night
}

TEST(LocalPhase, LegendKillsDuringTheDayVoteAndTheVictimDiesWithTheDefence) {
    LocalFixture f;
    f.StartWith(10, 3);
    ASSERT_TRUE(f.PlayUntil([&] { return f.table->kill; }));
    const int legend = f.game->TurnSeat();
    EXPECT_EQ(f.Acting(), Role::Legend);
    // Opens the kill choice without using it up. From here the same main button means kill instead
    // of vote, which the label checks tell apart.
    f.game->ActionKill_Click();
    std::vector<int> offered = f.table->Offered();
    ASSERT_FALSE(offered.empty());
    for (int s : offered)
        EXPECT_EQ(f.table->seats[static_cast<size_t>(s)].actions.action[0], "IDS_KILL");
    // A second press closes the choice: votes again.
    f.game->ActionKill_Click();
    EXPECT_EQ(f.table->seats[static_cast<size_t>(offered[0])].actions.action[0], "IDS_VOTE");
    f.game->ActionKill_Click();
    // Taken from the list gathered in kill mode, so this seat is a legal victim.
    const int victim = offered.back();
    f.game->Action0_Click(victim);
    EXPECT_TRUE(f.game->State().legendUsed);
    EXPECT_FALSE(f.table->kill);
    EXPECT_TRUE(f.game->ViewOpen());  // the Legend still votes
    EXPECT_EQ(f.game->TurnSeat(), legend);
    EXPECT_EQ(f.table->seats[static_cast<size_t>(victim)].actions.action[0], "IDS_VOTE");
    // The kill is spent but the death is held back, so the victim can still be voted for below.
    EXPECT_TRUE(f.game->State().Alive(victim));
    f.game->Action0_Click(victim);
    // PlayUntil also returns false when the match ends before a defence vote opens. That is
    // accepted, because the death must have been shown either way.
    ASSERT_TRUE(f.PlayUntil([&] { return f.game->State().tour == Tour::DefendVoting; }) ||
                !f.game->isGameStarted);
    EXPECT_TRUE(f.table->seats[static_cast<size_t>(victim)].dead);
    EXPECT_TRUE(f.table->SawMessage(f.T("IDS_LEGEND2", {f.table->GetName(victim, true)})));
}

TEST(LocalWin, OutcomesByWhoIsLeft) {
    // Ten players: seats found by role, everybody else killed.
    const struct {
        std::vector<Role> living;
        const char* key;  // nullptr: the match goes on
        // Not read when key is nullptr, as the loop moves on before the sound check.
        local::Sound sound;
    } cases[] = {
        {{Role::Philosopher, Role::Healer, Role::Stalker},
         "IDS_WINNERGOODS",
         local::Sound::WinGood},
        {{Role::Ghost, Role::Healer}, "IDS_WINNEREVILS", local::Sound::WinEvil},
        {{Role::Politician, Role::Healer}, "IDS_WINNERPOLITICIAN", local::Sound::WinPolitician},
        {{Role::Politician, Role::Ghost}, "IDS_WINNEREVILS", local::Sound::WinEvil},
        {{Role::Politician, Role::Ghost, Role::Healer}, nullptr, local::Sound::WinGood},
        {{Role::Ghost, Role::Hand, Role::Healer, Role::Stalker, Role::Sorcerer},
         nullptr,
         local::Sound::WinGood},
    };
    for (const auto& tc : cases) {
        LocalFixture f;
        f.StartWith(10, 1);
        auto& st = f.game->Match().MutableState();
        for (int s = 0; s < 10; ++s) {
            // SeatOf names one seat for a role, so if several seats share a role only that one is
            // kept. The case Ghost and Healer thus leaves two alive, not one per matching card.
            const bool keep =
                std::find(tc.living.begin(), tc.living.end(), st.RoleOf(s)) != tc.living.end() &&
                st.SeatOf(st.RoleOf(s)) == s;
            st.At(s).alive = keep;
        }
        // The deaths were written straight into the state, so the engine has to be moved on by
        // hand before it judges who is left.
        f.game->LocalNext();
        if (tc.key == nullptr) {
            EXPECT_TRUE(f.game->isGameStarted);
            continue;
        }
        EXPECT_FALSE(f.game->isGameStarted) << tc.key;
        EXPECT_EQ(f.table->message, f.T(tc.key));
        EXPECT_EQ(f.table->countdown, 0);
        // The winner's sound has to be the last one played, not merely one among the others.
        EXPECT_EQ(f.table->sounds.back(), tc.sound);
        EXPECT_GE(f.table->gray, 1);
        for (int s = 0; s < 10; ++s) {
            const auto& seat = f.table->seats[static_cast<size_t>(s)];
            EXPECT_TRUE(seat.side && seat.rolePicture && seat.back);
        }
        // The 5-second continuation of the start comes and finds the match over.
        f.Wait(10);
        EXPECT_EQ(f.game->TurnSeat(), -1);
    }
}

TEST(LocalBadTaps, TapsOutOfTurnChangeNothing) {
    LocalFixture f;
    // Calls the click handlers and the entry points behind them, including seats off the table (12
    // and -1) and an option of 7. It is run at moments when none of these calls may count.
    auto everything = [&] {
        f.game->Action0_Click(1);
        f.game->Action1_Click(2);
        f.game->Action2_Click(3);
        f.game->ActionSkip_Click();
        f.game->ActionKill_Click();
        f.game->LocalAddSecond();
        f.game->LocalVote(12, 0);
        f.game->LocalVote(-1, 7);
        f.game->LocalLegendKill(4);
        f.game->Ready();
        f.game->LocalPrepareAction();
    };
    everything();  // before local play was even entered
    f.StartWith(5, 8);
    everything();  // during the start countdown
    EXPECT_EQ(f.game->State().tour, Tour::RoleAssigning);
    EXPECT_EQ(f.game->TurnSeat(), -1);
    ASSERT_TRUE(f.UntilTurn());
    ASSERT_TRUE(f.PlayUntil([&] { return f.game->State().tour == Tour::LeaderVoting; }));
    const int seat = f.game->TurnSeat();
    // In the view: the own seat, seats off the table and unknown options are refused.
    for (auto [t, o] : std::vector<std::pair<int, int>>{
             {seat, 0}, {10, 0}, {-1, 0}, {200, 0}, {(seat + 1) % 5, 1}, {(seat + 1) % 5, 9}}) {
        // The modulo keeps the neighbour at the table of five: from seat 4 it is seat 0. Those
        // pairs are refused for their option, the others for their seat.
        f.game->LocalVote(t, o);
        EXPECT_TRUE(f.game->ViewOpen());
        EXPECT_FALSE(f.game->State().At(seat).voted);
    }
    f.game->LocalLegendKill((seat + 1) % 5);  // not the Legend's day
    EXPECT_FALSE(f.game->State().legendUsed);
    // Between a pick and the next turn screen nothing counts.
    f.game->Action0_Click((seat + 1) % 5);
    EXPECT_FALSE(f.game->ViewOpen());
    everything();
    // The calls above aim at several seats, so a late tap that got through could replace the vote
    // just given.
    EXPECT_EQ(f.game->State().At(seat).vote, (seat + 1) % 5);
    // After the end, nothing either.
    ASSERT_FALSE(f.PlayUntil([] { return false; }));
    // PlayUntil also returns false when it finds nothing to press or runs out of its 5000 taps, so
    // this line is what proves the match reached its end.
    EXPECT_FALSE(f.game->isGameStarted);
    everything();
    // Gives anything still queued on the clock time to run before the last check.
    f.Wait(30);
    EXPECT_FALSE(f.game->isGameStarted);
}
