/*
 * Checks the notice pop-up from two sides: called directly, to pin how notices replace each other
 * and when a close action runs, and through server packets, to pin the text each sub-code shows.
 * In the packet tests Receive queues a message and the next Frame handles it. The pop-up keeps its
 * last text, so some tests set a marker or close it first to tell a new notice from an old one.
 * The ban date formatter is also tested alone.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/Log.h"
#include "net/Define.h"
#include "services/LanguageManager.h"
#include "session/BanDate.h"
#include "session/TestClient.h"
#include "ui/PopUpNoticePanel.h"

using namespace qvtest;
namespace Define = FTServerCore::Define;

namespace {
// 2026-01-01 00:00 UTC in ticks since 0001-01-01.
constexpr int64_t kNewYear2026 = 621355968000000000LL + 1767225600LL * 10000000LL;
}  // namespace

// The third argument decides whether banText and imgTimer show. A new notice replaces text, action
// and this choice together, so closing records only "two" and the first action never runs.
TEST(Notice, NewNoticeReplacesTheShownOneAndCloseRunsOnlyTheLatestAction) {
    TestClient c;
    auto& pop = *c.gm->popUpNoticePanel;
    std::vector<std::string> ran;
    pop.Notice(
        "one", [&] { ran.push_back("one"); }, true);
    EXPECT_TRUE(pop.banText->active());
    EXPECT_TRUE(pop.imgTimer->active());
    pop.Notice(
        "two", [&] { ran.push_back("two"); }, false);
    EXPECT_TRUE(pop.active());
    EXPECT_EQ(pop.NoticeText->text, "two");
    EXPECT_FALSE(pop.banText->active());
    EXPECT_FALSE(pop.imgTimer->active());
    ASSERT_TRUE(pop.btnClose->Click());
    EXPECT_FALSE(pop.active());
    EXPECT_EQ(ran, std::vector<std::string>{"two"});
    // Forgotten once run.
    pop.Notice("three");
    // This notice came without an action; one left over from before would make ran grow to 2.
    pop.Close();
    EXPECT_EQ(ran.size(), 1u);
}

// The pop-up has to be hidden before the action runs. Hiding it afterwards would take the second
// notice off the screen at once.
TEST(Notice, ActionThatShowsAnotherNoticeKeepsItOnScreen) {
    TestClient c;
    auto& pop = *c.gm->popUpNoticePanel;
    pop.Notice("first", [&] { pop.Notice("second"); });
    pop.Close();
    EXPECT_TRUE(pop.active());
    EXPECT_EQ(pop.NoticeText->text, "second");
}

TEST(Notice, EveryServerNoticeShowsItsText) {
    TestClient c;
    c.Frame();
    auto& gm = *c.gm;
    struct Case {
        std::uint8_t sub;
        std::string want;
    };
    // 99 is a sub-code without a text of its own: it still opens the pop-up, but with an empty
    // line.
    const std::vector<Case> cases = {
        {Define::NOTICE_REPORTFAIL, gm.GetText("IDS_NOTICE_REPORTFAIL")},
        {Define::NOTICE_REPORTSUCCESS, gm.GetText("IDS_NOTICE_REPORTSUCCESS")},
        {Define::NOTICE_FRIENDADDFAIL, gm.GetText("IDS_NOTICE_FRIENDADDFAIL")},
        {Define::NOTICE_FRIENDADDSUCCESS, gm.GetText("IDS_NOTICE_FRIENDADDSUCCESS")},
        {Define::NOTICE_BANDEVICE, gm.GetText("IDS_NOTICE_BANDEVICE")},
        {99, ""},
    };
    for (const auto& k : cases) {
        // The marker makes sure that a message which leaves the text untouched cannot pass.
        gm.popUpNoticePanel->Notice("stale");
        c.Receive({Define::FT_NOTICE, k.sub});
        c.Frame();
        EXPECT_TRUE(gm.popUpNoticePanel->active()) << int(k.sub);
        EXPECT_EQ(gm.popUpNoticePanel->NoticeText->text, k.want) << int(k.sub);
        EXPECT_NE(k.want, "IDS_NOTICE_REPORTFAIL");  // the language file has the keys
        EXPECT_FALSE(gm.popUpNoticePanel->banText->active());
    }
}

TEST(Notice, CustomAndCustomLanguageNotices) {
    TestClient c;
    c.Frame();
    auto custom = Msg({Define::FT_NOTICE, Define::NOTICE_CUSTOM});
    custom.AddStr8("Server restarts at 12:00");
    c.Receive(custom);
    c.Frame();
    EXPECT_EQ(c.gm->popUpNoticePanel->NoticeText->text, "Server restarts at 12:00");

    // This notice carries two texts, and the language in force when it is handled picks one: the
    // first at start, the second under tr-tr.
    auto both = Msg({Define::FT_NOTICE, Define::NOTICE_CUSTOMLANGUAGE});
    both.AddStr8("Hello");
    both.AddStr8("Merhaba");
    c.Receive(both);
    c.Frame();
    EXPECT_EQ(c.gm->popUpNoticePanel->NoticeText->text, "Hello");
    ASSERT_TRUE(c.gm->language().ChangeCurrentLanguage(std::string("tr-tr")));
    c.Receive(both);
    c.Frame();
    EXPECT_EQ(c.gm->popUpNoticePanel->NoticeText->text, "Merhaba");
}

TEST(Notice, BanDateFormatting) {
    struct Case {
        int64_t ticks;
        int offset;
        std::optional<std::string> want;
    };
    // A second is 10000000 ticks. In the fifth row, 31 + 28 days after 1 January 2026 is 1 March,
    // and 1234 minutes are 20 h 34 min. The offset is in minutes, so -60 moves midnight back into
    // the previous year. Valid ticks run from 0 to kMaxDateTicks, both included; one step outside
    // either end gives nullopt.
    const std::vector<Case> cases = {
        {kNewYear2026, 0, "01.01.2026 00:00"},
        {kNewYear2026, 180, "01.01.2026 03:00"},
        {kNewYear2026, -60, "31.12.2025 23:00"},
        {kNewYear2026 + 59LL * 10000000LL, 0, "01.01.2026 00:00"},  // seconds are not shown
        {kNewYear2026 + (31LL + 28) * 86400 * 10000000LL + 1234LL * 60 * 10000000LL, 0,
         "01.03.2026 20:34"},
        {621355968000000000LL - 86400LL * 10000000LL, 0, "31.12.1969 00:00"},
        {0, 0, "01.01.0001 00:00"},
        {kMaxDateTicks, 0, "31.12.9999 23:59"},
        {-1, 0, std::nullopt},
        {kMaxDateTicks + 1, 0, std::nullopt},
        {std::numeric_limits<int64_t>::min(), 0, std::nullopt},
        {std::numeric_limits<int64_t>::max(), 0, std::nullopt},
    };
    for (const auto& k : cases)
        EXPECT_EQ(FormatBanDate(k.ticks, k.offset), k.want) << k.ticks << " " << k.offset;
    // The extreme offsets stay defined (no overflow), they only leave the usual years.
    EXPECT_TRUE(FormatBanDate(kMaxDateTicks, std::numeric_limits<int>::max()).has_value());
    // Only the ticks are range-checked, not the offset. An int's limit in minutes is about 4083
    // years, so this result lies long before year 1 and is still a string.
    EXPECT_TRUE(FormatBanDate(0, std::numeric_limits<int>::min()).has_value());
}

TEST(Notice, BanUserShowsTheLocalDateAndAHostileDateIsDropped) {
    TestClient c;
    // The packet carries UTC ticks; 180 minutes of local offset turn midnight into 03:00 in the
    // text.
    c.engine->clock().localOffsetMinutes = 180;
    c.Frame();
    auto ban = Msg({Define::FT_NOTICE, Define::NOTICE_BANUSER});
    ban.AddInt64(kNewYear2026);
    c.Receive(ban);
    c.Frame();
    const auto& pop = *c.gm->popUpNoticePanel;
    EXPECT_EQ(pop.NoticeText->text, c.gm->GetText("IDS_NOTICE_BANUSER", {"01.01.2026 03:00"}));
    EXPECT_NE(pop.NoticeText->text.find("01.01.2026 03:00"), std::string::npos);
    EXPECT_FALSE(pop.banText->active());

    // Without this the earlier ban notice would still be up, and the check that the bad date shows
    // nothing would fail.
    c.gm->popUpNoticePanel->Close();
    auto hostile = Msg({Define::FT_NOTICE, Define::NOTICE_BANUSER});
    hostile.AddInt64(std::numeric_limits<int64_t>::min());
    c.Receive(hostile);
    engine::LogCapture log;
    c.Frame();
    EXPECT_FALSE(pop.active());
    EXPECT_TRUE(log.Contains("dropped notice message 7: failed on 'until'"));
}
