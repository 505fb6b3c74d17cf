// The quest pop-up from the lobby's quest lists, the collect request, and
// the countdowns to the daily and weekly resets on UTC+3.
#include "RewardsFixture.h"
#include "services/LanguageManager.h"
#include "session/FakeServer.h"
#include "ui/Theme.h"

namespace rewardstest {
namespace {

using State = QuestBar2::State;

// The count is taken from the size before the vector is moved into the message, because a
// moved-from vector no longer has a dependable size. It is narrowed to eight bits, so it matches
// the list only up to 255 entries.
lobby::Quest Quests(std::vector<lobby::QuestEntry> q) {
    lobby::Quest m;
    m.count = static_cast<std::uint8_t>(q.size());
    m.quests = std::move(q);
    return m;
}

// Feeds a list before the pop-up is opened, then a second one while it is open, so both ways of
// filling the bars are covered.
TEST(Quests, EachRowShowsItsTaskProgressRewardAndState) {
    Client c;
    c.Feed(Quests({{.type = 0, .current = 3, .target = 3, .role = 9, .collected = false},
                   {.type = 1, .current = 1, .target = 2, .role = 4, .collected = false},
                   {.type = 3, .current = 1, .target = 1, .role = 1, .collected = true},
                   {.type = 5, .current = 4, .target = 20, .role = 6, .collected = false}}));
    c.gm->mainPanel->QuestClick();
    c.Frame();
    PopUpQuest& q = c.Quests();
    ASSERT_TRUE(q.ActiveInTree());
    struct Row {
        const char* desc;
        const char* count;
        const char* coin;
        const char* exp;
        State state;
        bool marks;
    };
    // Each row answers the entry of the same index fed above. The sentence names the target, not
    // what is left: 1 of 2 wins reads "Win 2 games" beside "1/2". A full count gives Finished only
    // while the entry is not collected, so 3/3 is Finished but the collected 1/1 is Collected. The
    // coins and experience are not among the fields fed.
    const Row rows[] = {
        {"Play 3 games as <sprite name=\"PHILOSOPHER\">", "3/3", "50", "500", State::Finished,
         false},
        {"Win 2 games as <sprite name=\"STALKER\">", "1/2", "50", "500", State::Open, false},
        {"Use the power of <sprite name=\"GHOST\"> 1 times", "1/1", "50", "500", State::Collected,
         true},
        {"Play 20 ranked games as <sprite name=\"SORCERER\">", "4/20", "200", "2000", State::Open,
         false},
    };
    for (std::size_t k = 0; k < std::size(rows); ++k) {
        SCOPED_TRACE(k);
        const QuestBar2& bar = *q.questBars[k];
        EXPECT_EQ(bar.questDesc->text, rows[k].desc);
        EXPECT_EQ(bar.questCount->text, rows[k].count);
        EXPECT_EQ(bar.questCoin->text, rows[k].coin);
        EXPECT_EQ(bar.questExp->text, rows[k].exp);
        EXPECT_EQ(bar.state, rows[k].state);
        EXPECT_EQ(bar.imgCoinC->active(), rows[k].marks);
        EXPECT_EQ(bar.imgExpC->active(), rows[k].marks);
    }
    // Bars past the end of the list must hold no row and no leftover text.
    for (std::size_t k = std::size(rows); k < q.questBars.size(); ++k) {
        EXPECT_TRUE(q.questBars[k]->IsEmpty());
        EXPECT_TRUE(q.questBars[k]->questDesc->text.empty());
    }
    EXPECT_TRUE(q.btnCollect->interactable);  // row 0 is finished and not collected

    // The next list, here shorter and with nothing to collect, replaces it.
    c.Feed(Quests({{.type = 0, .current = 3, .target = 3, .role = 9, .collected = true}}));
    EXPECT_EQ(q.questBars[0]->state, State::Collected);
    EXPECT_TRUE(q.questBars[0]->imgCoinC->active());
    // Bar 1 held the Stalker row a moment ago, so this shows that a shorter list clears the bars
    // it no longer reaches, without the pop-up being reopened.
    EXPECT_TRUE(q.questBars[1]->IsEmpty());
    EXPECT_FALSE(q.btnCollect->interactable);
}

// A refused entry keeps its place: the valid fourth entry lands in bar 3 and does not move up into
// the first empty bar.
TEST(Quests, ARowWhoseTextOrRoleIsNotInItsTableStaysEmpty) {
    Client c;
    c.Feed(Quests({{.type = 40, .current = 0, .target = 3, .role = 9},
                   {.type = 1, .current = 0, .target = 3, .role = 0},
                   {.type = 1, .current = 0, .target = 3, .role = 10},
                   {.type = 2, .current = 1, .target = 3, .role = 7}}));
    c.gm->mainPanel->QuestClick();
    c.Frame();
    PopUpQuest& q = c.Quests();
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(q.questBars[std::size_t(k)]->IsEmpty()) << k;
    EXPECT_FALSE(q.questBars[3]->IsEmpty());
    EXPECT_EQ(c.LogsWith("quest type 40 has no text"), 1);
    // LogsWith matches substrings. The word before the number keeps this search from also counting
    // the line about role 10, and the exact count of 1 fails if a bad row is reported more than
    // once.
    EXPECT_EQ(c.LogsWith("role 0 of quest type 1"), 1);
    EXPECT_EQ(c.LogsWith("role 10 of quest type 1"), 1);
}

TEST(Quests, CollectAsksForEveryFinishedQuestOnceAndWaitsForTheNewList) {
    qvtest::FakeServer server;
    Client c(server.port());
    ASSERT_TRUE(c.gm->link.Lobby().Connect());
    // The server has to hold the connection before the click, since the frames are later read from
    // connection 0.
    ASSERT_TRUE(server.WaitConnections(1));
    c.Feed(Quests({{.type = 0, .current = 3, .target = 3, .role = 9},
                   {.type = 1, .current = 2, .target = 2, .role = 4}}));
    c.gm->mainPanel->QuestClick();
    c.Frame();
    PopUpQuest& q = c.Quests();
    const ui::Button& menuQuest = *c.gm->mainPanel->btnQuest;
    EXPECT_EQ(menuQuest.color, ui::theme().color.actionPrimary);  // something to collect
    ASSERT_TRUE(q.btnCollect->Click());
    // Asserted, because calling back() on an empty frame list would be undefined.
    ASSERT_TRUE(server.WaitFrames(0, 1));
    EXPECT_EQ(server.Frames(0).back(), (std::vector<std::uint8_t>{2, 4, 0}));
    EXPECT_FALSE(q.btnCollect->interactable);
    // The list held still says both quests are finished, so a button worked out afresh from it on
    // a later frame would light up again and let the request be sent twice.
    c.Frames(3);
    EXPECT_FALSE(q.btnCollect->interactable);
    EXPECT_FALSE(q.btnCollect->Click());
    // The server's answer: the collect sound, then the list with both collected.
    c.Feed(lobby::Collect{.coins = 100, .exp = 1000});
    c.Feed(Quests({{.type = 0, .current = 3, .target = 3, .role = 9, .collected = true},
                   {.type = 1, .current = 2, .target = 2, .role = 4, .collected = true}}));
    EXPECT_EQ(q.questBars[0]->state, State::Collected);
    EXPECT_EQ(q.questBars[1]->state, State::Collected);
    EXPECT_FALSE(q.btnCollect->interactable);
    EXPECT_EQ(menuQuest.color, ui::theme().button.face);
}

// No new list arrives after the language changes, so reopening must build the sentence again from
// the stored entry. The Turkish text puts the role first and the number after it, so the order of
// the parts belongs to the language too.
TEST(Quests, ARowIsWordedAgainInTheLanguageShownNow) {
    Client c;
    c.Feed(Quests({{.type = 1, .current = 0, .target = 2, .role = 4}}));
    c.gm->mainPanel->QuestClick();
    c.Frame();
    PopUpQuest& q = c.Quests();
    q.Close();
    ASSERT_TRUE(c.gm->language().ChangeCurrentLanguage("tr-tr"));
    c.gm->mainPanel->QuestClick();
    c.Frame();
    EXPECT_EQ(q.questBars[0]->questDesc->text, "<sprite name=\"STALKER\"> olarak 2 oyun kazan");
}

// The daily column traces the edge: 1799000 ms after 23:30 leaves one second, and 1800000 ms is
// midnight itself, which shows a full 24:00:00 and not zero. Ten hours later 14 remain.
TEST(Quests, TheResetsAreCountedOnUtcPlusThreeWeeksEndingWithSaturday) {
    struct Case {
        const char* name;
        std::int64_t utcMs;
        const char* daily;
        const char* weekly;
    };
    // Saturday 23:30 on UTC+3, then across midnight into Sunday, then Monday.
    const Case cases[] = {
        {"saturday night", kSaturdayEvening, "00:30:00", "01:00:30:00"},
        {"last second", kSaturdayEvening + 1799000, "00:00:01", "01:00:00:01"},
        {"sunday midnight", kSaturdayEvening + 1800000, "24:00:00", "08:00:00:00"},
        {"sunday morning", kSaturdayEvening + 1800000 + 10 * kHourMs, "14:00:00", "07:14:00:00"},
        {"monday noon", kSaturdayEvening + 1800000 + 36 * kHourMs, "12:00:00", "06:12:00:00"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Client c;
        c.gm->mainPanel->QuestClick();
        c.Frame();
        PopUpQuest& q = c.Quests();
        // Set after the opening frame, because SetWall subtracts the engine time already run;
        // calling the fixed step directly then reads the clock before another frame can move it.
        c.SetWall(k.utcMs);
        q.FixedUpdate();  // a fixed step at exactly that time
        EXPECT_EQ(q.txtDailyTime->text, std::string("Daily quests renew in ") + k.daily);
        EXPECT_EQ(q.txtWeeklyTime->text, std::string("Weekly quests renew in ") + k.weekly);
    }
    // The phone's own time zone plays no part.
    Client c;
    // At five hours behind UTC the phone would read 15:30, and a countdown to its own midnight
    // would show 08:30:00 instead of the 00:30:00 expected below.
    c.engine->clock().localOffsetMinutes = -300;
    c.gm->mainPanel->QuestClick();
    c.Frame();
    c.SetWall(kSaturdayEvening);
    c.Quests().FixedUpdate();
    EXPECT_EQ(c.Quests().txtDailyTime->text, "Daily quests renew in 00:30:00");
}

}  // namespace
}  // namespace rewardstest
