// The five local reminders: their fire times across days and hours on the
// virtual wall clock, their texts and channel, and signing in again, which
// refreshes the same reminders rather than adding new ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "news/LocalReminders.h"
#include "protocol/Login.h"
#include "tests/news/NewsClient.h"

using newstest::NewsClient;

namespace {

// Milliseconds, like `kMonday`, so expected times are plain sums: `kMonday + kDay + 9 * kHour` is
// Tuesday 09:00 on the device.
constexpr std::int64_t kMin = LocalReminders::kMinute;
constexpr std::int64_t kHour = LocalReminders::kHour;
constexpr std::int64_t kDay = LocalReminders::kDay;
// Monday 2027-01-04 00:00, local time.
constexpr std::int64_t kMonday = 1799020800000;
constexpr int kOffsetMinutes = 180;  // the device is at UTC+3

// Sets the client's local wall time to `localMs`.
void SetLocalTime(NewsClient& c, std::int64_t localMs) {
    engine::Clock& clock = c.engine->clock();
    clock.localOffsetMinutes = kOffsetMinutes;
    // The wall start is a UTC instant at engine time zero, so both the zone offset and the seconds
    // already run are taken off. Monday 21:00 local is 18:00 UTC; without the last term the clock
    // would read late by the time the client has been running.
    clock.SetWallStart(localMs - kOffsetMinutes * kMin -
                       static_cast<std::int64_t>(clock.Time() * 1000));
}

// Puts a successful sign-in answer on the client's incoming queue, as if the server had sent it,
// and runs one frame to handle it. The reminders are computed from the clock during that frame, so
// call `SetLocalTime` first.
void SignIn(NewsClient& c) {
    FTServerCore::FPacket p = protocol::Encode(protocol::login::SignIn{.result = 1, .version = 16});
    c.gm->link.PacketQueue.Enqueue(FTServerCore::FPacket(p.PayloadBytes()));
    c.Frame();
}

// Each reminder's local fire time and interval, by key, as the service holds it.
std::map<std::string, std::pair<std::int64_t, std::int64_t>> Scheduled(const NewsClient& c) {
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> out;
    for (const auto& [id, posted] : c.notifications->posted) {
        for (const char* key : {"NOTIFICATIONMONDAY", "NOTIFICATIONSUNDAY", "NOTIFICATIONDAILY",
                                "NOTIFICATION72", "NOTIFICATIONWEEKLY"}) {
            // Ids are matched through the preferences, where each reminder's id is stored under
            // its key. A posted notification no key points to is left out, and a key whose id is
            // not posted is missing from the result, so check `count` before `at`.
            if (c.engine->prefs().GetInt(key) == id)
                out[key] = {posted.n.fireAtUtcMs + kOffsetMinutes * kMin, posted.n.repeatMs};
        }
    }
    return out;
}

}  // namespace

TEST(Reminders, FireTimesAcrossDaysAndHours) {
    struct Case {
        const char* when;
        std::int64_t now;
        const char* key;
        std::int64_t fires;
    };
    // Most rows sit on either side of a cut-off. The daily one moves from tomorrow to the day
    // after once the hour reaches 20, though it fires at 19:30; the 72-hour one moves from three
    // days ahead to four at 22:00. A weekday reminder whose time has passed today waits a full
    // week: Sunday 13:00 gives day 13, not day 6.
    const Case cases[] = {
        {"Monday 21:00: today's 20:30 has passed", kMonday + 21 * kHour, "NOTIFICATIONMONDAY",
         kMonday + 7 * kDay + 20 * kHour + 30 * kMin},
        {"Monday 20:00", kMonday + 20 * kHour, "NOTIFICATIONMONDAY",
         kMonday + 20 * kHour + 30 * kMin},
        {"Tuesday", kMonday + kDay + 9 * kHour, "NOTIFICATIONMONDAY",
         kMonday + 7 * kDay + 20 * kHour + 30 * kMin},
        {"Monday", kMonday + 9 * kHour, "NOTIFICATIONSUNDAY",
         kMonday + 6 * kDay + 12 * kHour + 30 * kMin},
        {"Sunday 10:00", kMonday + 6 * kDay + 10 * kHour, "NOTIFICATIONSUNDAY",
         kMonday + 6 * kDay + 12 * kHour + 30 * kMin},
        {"Sunday 13:00", kMonday + 6 * kDay + 13 * kHour, "NOTIFICATIONSUNDAY",
         kMonday + 13 * kDay + 12 * kHour + 30 * kMin},
        {"19:59", kMonday + 19 * kHour + 59 * kMin, "NOTIFICATIONDAILY",
         kMonday + kDay + 19 * kHour + 30 * kMin},
        {"20:00", kMonday + 20 * kHour, "NOTIFICATIONDAILY",
         kMonday + 2 * kDay + 19 * kHour + 30 * kMin},
        {"21:59", kMonday + 21 * kHour + 59 * kMin, "NOTIFICATION72",
         kMonday + 3 * kDay + 21 * kHour + 30 * kMin},
        {"22:00", kMonday + 22 * kHour, "NOTIFICATION72",
         kMonday + 4 * kDay + 21 * kHour + 30 * kMin},
        {"Thursday 23:59", kMonday + 3 * kDay + 23 * kHour + 59 * kMin, "NOTIFICATIONWEEKLY",
         kMonday + 10 * kDay + 20 * kHour},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.when);
        // A new client for each row, so no ids stored by an earlier row turn a first send into an
        // update.
        NewsClient c;
        SetLocalTime(c, k.now);
        SignIn(c);
        const auto got = Scheduled(c);
        ASSERT_EQ(got.count(k.key), 1u);
        EXPECT_EQ(got.at(k.key).first, k.fires);
    }
}

TEST(Reminders, EachCarriesItsTextIntervalAndChannel) {
    NewsClient c;
    ASSERT_EQ(c.notifications->channels.size(), 1u) << "registered at start-up";
    EXPECT_EQ(c.notifications->channels[0].id, "default_channel");
    EXPECT_EQ(c.notifications->channels[0].name, "Default Channel");
    EXPECT_EQ(c.notifications->channels[0].description, "For Generic notification");
    EXPECT_EQ(c.notifications->channels[0].importance, 3);
    SetLocalTime(c, kMonday + 9 * kHour);
    SignIn(c);
    const auto got = Scheduled(c);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got.at("NOTIFICATIONMONDAY").second, 7 * kDay);
    EXPECT_EQ(got.at("NOTIFICATIONSUNDAY").second, 7 * kDay);
    // Zero means no repeat: the daily reminder is a one-off that each sign-in has to schedule
    // again.
    EXPECT_EQ(got.at("NOTIFICATIONDAILY").second, 0);
    EXPECT_EQ(got.at("NOTIFICATION72").second, 72 * kHour);
    EXPECT_EQ(got.at("NOTIFICATIONWEEKLY").second, 7 * kDay);
    for (const auto& [id, p] : c.notifications->posted) {
        EXPECT_EQ(p.n.title, "Quorvix");
        EXPECT_EQ(p.channel, "default_channel");
        EXPECT_EQ(p.n.smallIcon, "app_icon_small");
        EXPECT_EQ(p.n.largeIcon, "app_icon_large");
        EXPECT_FALSE(p.n.text.empty());
        // `rfind` with position 0 can match only at the very start, so this is a prefix test: a
        // text key left untranslated would begin with `IDS_`.
        EXPECT_EQ(p.n.text.rfind("IDS_", 0), std::string::npos) << "a text, not its key";
    }
}

TEST(Reminders, SigningInAgainDaysLaterRefreshesTheSameReminders) {
    NewsClient c;
    SetLocalTime(c, kMonday + 9 * kHour);
    SignIn(c);
    ASSERT_EQ(c.notifications->sends, 5);
    // The ids are kept from before the second sign-in, to tell a reminder updated in place (same
    // id) from one sent anew (new id).
    const int daily = c.engine->prefs().GetInt("NOTIFICATIONDAILY");
    const int monday = c.engine->prefs().GetInt("NOTIFICATIONMONDAY");

    // Three days on the daily one-off has been shown; the others still wait.
    c.engine->RunFrame(3 * 86400.0);
    // Set on Monday at 09:00, the daily one was due on Tuesday at 19:30, so by Thursday it counts
    // as delivered. It is marked by hand, and before signing in, since the sign-in chooses between
    // update and resend by this status.
    c.notifications->Deliver(daily);
    SignIn(c);
    EXPECT_EQ(c.notifications->updates, 4) << "the scheduled ones are updated in place";
    EXPECT_EQ(c.notifications->sends, 6) << "the delivered one is sent anew";
    EXPECT_EQ(c.notifications->posted.count(daily), 0u) << "and the old one cancelled";
    EXPECT_NE(c.engine->prefs().GetInt("NOTIFICATIONDAILY"), daily);
    EXPECT_EQ(c.engine->prefs().GetInt("NOTIFICATIONMONDAY"), monday);
    // Four updated and one new; a sixth entry would mean the delivered notification was left
    // behind.
    EXPECT_EQ(c.notifications->posted.size(), 5u);
    // Thursday 09:00: the daily one is Friday's now.
    EXPECT_EQ(Scheduled(c).at("NOTIFICATIONDAILY").first,
              kMonday + 4 * kDay + 19 * kHour + 30 * kMin);
}

TEST(Reminders, AnIdTheServiceNeitherHoldsNorForgetsIsLeftAlone) {
    NewsClient c({}, {{"NOTIFICATIONWEEKLY", 40}});
    // Forces the status reported for the stored id 40 to one that is neither scheduled, delivered
    // nor unknown. The reminder is then neither sent nor updated and its id stays, leaving four
    // sends out of five.
    c.notifications->forced[40] = engine::NotificationStatus::Other;
    SetLocalTime(c, kMonday);
    SignIn(c);
    EXPECT_EQ(c.notifications->sends, 4);
    EXPECT_EQ(c.engine->prefs().GetInt("NOTIFICATIONWEEKLY"), 40);
}

TEST(Reminders, AStoredIdTheServiceForgotIsSentAgain) {
    // Id 40 is stored but was never posted to this service, and no status is forced for it. The
    // weekly reminder is therefore sent like the other four, and its new id replaces 40 in the
    // preferences.
    NewsClient c({}, {{"NOTIFICATIONWEEKLY", 40}});
    SetLocalTime(c, kMonday);
    SignIn(c);
    EXPECT_EQ(c.notifications->sends, 5);
    EXPECT_NE(c.engine->prefs().GetInt("NOTIFICATIONWEEKLY"), 40);
}
