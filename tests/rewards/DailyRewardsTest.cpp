// The daily-reward row as the lobby sends it, its double through an
// advertisement, and the time left of the day on UTC+3.
#include "RewardsFixture.h"

namespace rewardstest {
namespace {

using State = DailyRewardItem::State;

// One letter for each cell in order, so a whole row compares as a string. A state other than
// Played or Missed reads as a dot.
std::string Row(PopUpDailyGameRewards& d) {
    std::string out;
    for (const DailyRewardItem* cell : d.dailyRewardItems)
        out += cell->state == State::Played ? 'P' : cell->state == State::Missed ? 'M' : '.';
    return out;
}

lobby::DailyRewards Daily(int success, int failure, bool show, int doubled = 0) {
    return {.success = static_cast<std::uint8_t>(success),
            .failure = static_cast<std::uint8_t>(failure),
            .show = show,
            .doubled = static_cast<std::uint8_t>(doubled)};
}

// Played days fill from the left and missed ones from the right: 3 and 2 give PPP..MM, with the
// two days between still open. The cases 0 and 7, 7 and 0, and 1 and 6 fill the row with no gap.
TEST(DailyRewards, TheRowShowsPlayedDaysFromTheStartAndMissedOnesAtTheEnd) {
    struct Case {
        int success, failure;
        const char* row;
    };
    const Case cases[] = {
        {3, 0, "PPP...."}, {3, 2, "PPP..MM"}, {0, 7, "MMMMMMM"},
        {0, 0, "......."}, {7, 0, "PPPPPPP"}, {1, 6, "PMMMMMM"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.row);
        Client c;
        c.Feed(Daily(k.success, k.failure, true));
        PopUpDailyGameRewards& d = c.Daily();
        ASSERT_TRUE(d.ActiveInTree());
        EXPECT_EQ(Row(d), k.row);
        EXPECT_EQ(d.txMissedDays->text, "Missed days: " + std::to_string(k.failure));
    }
}

TEST(DailyRewards, OnlyTodaysNewCellIsAnimated) {
    Client c;
    c.Feed(Daily(3, 0, true));
    PopUpDailyGameRewards& d = c.Daily();
    // With three played days the newest cell is index 2. The one before it is full at once, while
    // this one starts empty and clear.
    EXPECT_FLOAT_EQ(d.dailyRewardItems[1]->imgResultFG->fillAmount, 1);
    EXPECT_FLOAT_EQ(d.dailyRewardItems[2]->imgResultFG->fillAmount, 0);
    EXPECT_FLOAT_EQ(d.dailyRewardItems[2]->imgResultBG->color.a, 0);
    // At 0.4 s the fill has not begun, and at 1.1 s in all it is complete, so the check holds for
    // a delay as well as for the end.
    c.Wait(0.4);
    EXPECT_FLOAT_EQ(d.dailyRewardItems[2]->imgResultFG->fillAmount, 0);
    c.Wait(0.7);
    EXPECT_FLOAT_EQ(d.dailyRewardItems[2]->imgResultFG->fillAmount, 1);
    EXPECT_FLOAT_EQ(d.dailyRewardItems[2]->imgResultBG->color.a, 1);

    // The menu's button opens the same row still.
    d.Close();
    c.gm->mainPanel->DailyRewardClick();
    c.Frame();
    ASSERT_TRUE(d.ActiveInTree());
    EXPECT_EQ(Row(d), "PPP....");
    // Full after a single frame: opening from the menu does not play the animation again.
    EXPECT_FLOAT_EQ(d.dailyRewardItems[2]->imgResultFG->fillAmount, 1);
}

TEST(DailyRewards, ARowThatDoesNotFitIsRefusedWithOneLine) {
    // 4 and 4 would each fit a row of 7 alone and are refused for their sum of 8. 255 is the
    // largest value the byte can carry.
    for (const auto& [success, failure] : {std::pair{8, 0}, std::pair{4, 4}, std::pair{0, 255}}) {
        SCOPED_TRACE(success);
        Client c;
        c.Feed(Daily(success, failure, true));
        EXPECT_FALSE(c.Daily().ActiveInTree());
        // More frames pass before counting, so a line repeated on each frame would show.
        c.Frames(3);
        EXPECT_EQ(c.LogsWith("do not fit a row of 7"), 1);
    }
}

TEST(DailyRewards, TheDoubleIsOfferedUntilTheServerSaysItIsDone) {
    Client c;
    c.Feed(Daily(2, 0, true));
    PopUpDailyGameRewards& d = c.Daily();
    ASSERT_TRUE(d.btnDailyDouble->active());
    ASSERT_TRUE(d.btnDailyDouble->Click());
    ASSERT_EQ(c.ads->shown.size(), 1u);
    EXPECT_EQ(c.ads->shown.back().customData, "daily");
    EXPECT_EQ(c.ads->shown.back().userId, "a1b2c3d4-0000-4000-8000-000000000001");
    // Still offered: nothing is credited until the server's row says so.
    c.Frames(2);
    EXPECT_TRUE(d.btnDailyDouble->active());
    // Sent with show false and doubled 1: the open row takes the new state although the message
    // does not ask for it to be shown.
    c.Feed(Daily(2, 0, false, 1));
    EXPECT_FALSE(d.btnDailyDouble->active());
    EXPECT_EQ(Row(d), "PP.....");
    // A day that ends while the row is open is drawn as it now stands.
    c.Feed(Daily(2, 1, false, 0));
    EXPECT_EQ(Row(d), "PP....M");
    EXPECT_TRUE(d.btnDailyDouble->active());
}

TEST(DailyRewards, TheDayEndsAtMidnightOnUtcPlusThree) {
    struct Case {
        std::int64_t utcMs;
        const char* left;
    };
    // 20:30 UTC is 23:30 on UTC+3, which leaves 30 minutes. Seconds are cut off, so with one
    // second left the text is 00:00, and at the midnight itself a full 24:00 begins.
    const Case cases[] = {
        {kSaturdayEvening - 3 * kHourMs, "03:30"},      // 17:30 UTC
        {kSaturdayEvening, "00:30"},                    // 20:30 UTC
        {kSaturdayEvening + 1799000, "00:00"},          // 20:59:59 UTC
        {kSaturdayEvening + 1800000, "24:00"},          // 21:00 UTC: Sunday begins
        {kSaturdayEvening + 1800000 + 60000, "23:59"},  // 21:01 UTC
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.left);
        Client c;
        c.gm->mainPanel->DailyRewardClick();
        c.Frame();
        // Set after the panel has opened, with the fixed step called by hand, so no frame moves
        // the clock between setting it and reading the text.
        c.SetWall(k.utcMs);
        c.Daily().FixedUpdate();  // a fixed step at exactly that time
        EXPECT_EQ(c.Daily().txTimeLeftForDay->text, std::string("Today ends in ") + k.left);
    }
    // It counts on while open, across the midnight.
    Client c;
    // One second before the midnight. Two seconds later 23:59:59 is left of the new day, shown as
    // 23:59.
    c.SetWall(kSaturdayEvening + 1799000);
    c.gm->mainPanel->DailyRewardClick();
    c.Wait(2);
    EXPECT_EQ(c.Daily().txTimeLeftForDay->text, "Today ends in 23:59");
}

}  // namespace
}  // namespace rewardstest
