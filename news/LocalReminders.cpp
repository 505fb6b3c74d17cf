/*
 * Works out when each reminder is next due and hands it to the notification service. PlanAt does
 * the calendar arithmetic on local time alone; CreateAllNotificaitons passes its rows to
 * CreateNotificationRepeated, which converts to UTC, then updates or sends. The id is kept in the
 * preferences under the reminder's key, and the next call uses it to find the same notification.
 */
#include "news/LocalReminders.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "services/LanguageManager.h"

const engine::NotificationChannel LocalReminders::kChannel{"default_channel", "Default Channel",
                                                           "For Generic notification", 3};

namespace {

// Division rounding down, so times before 1970 fall on the right day: -1 ms gives day -1, hour 23,
// where plain division would give day 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

}  // namespace

std::array<LocalReminders::Plan, 5> LocalReminders::PlanAt(std::int64_t nowLocalMs) {
    const std::int64_t days = FloorDiv(nowLocalMs, kDay);
    const std::int64_t today = days * kDay;
    const int hour = static_cast<int>((nowLocalMs - today) / kHour);
    // 1970-01-01 was a Thursday: weekday 0 is Sunday, 1 Monday.
    const int weekday = static_cast<int>(((days + 4) % 7 + 7) % 7);
    // The first such weekday among today and the seven days after it.
    auto first = [&](int wanted) { return today + ((wanted - weekday + 7) % 7) * kDay; };
    // On a Thursday (4), first(1) is (1 - 4 + 7) % 7 = 4 days on. On a Monday it is today even
    // after 20:30; CreateNotificationRepeated then adds the week.
    return {{
        {"NOTIFICATIONMONDAY", first(1) + 20 * kHour + 30 * kMinute, 7 * kDay},
        {"NOTIFICATIONSUNDAY", first(0) + 12 * kHour + 30 * kMinute, 7 * kDay},
        {"NOTIFICATIONDAILY", today + 19 * kHour + 30 * kMinute + (hour >= 20 ? 2 : 1) * kDay, 0},
        {"NOTIFICATION72", today + 21 * kHour + 30 * kMinute + (hour >= 22 ? 4 : 3) * kDay,
         72 * kHour},
        {"NOTIFICATIONWEEKLY", today + 7 * kDay + 20 * kHour, 7 * kDay},
    }};
}

LocalReminders::LocalReminders(engine::Engine& engine, services::LanguageManager& language)
    : engine_(engine), language_(language) {}

void LocalReminders::RegisterChannel() {
    engine_.notifications().RegisterChannel(kChannel);
}

void LocalReminders::CreateNotification(const std::string& title, const std::string& text) {
    engine::LocalNotification n;
    n.title = title;
    n.text = text;
    n.smallIcon = kSmallIcon;
    n.largeIcon = kLargeIcon;
    n.fireAtUtcMs = engine_.clock().WallUtcMs() + 2000;
    engine_.notifications().Send(n, kChannel.id);
}

void LocalReminders::CreateAllNotificaitons() {
    for (const Plan& p : PlanAt(engine_.clock().WallLocalMs()))
        CreateNotificationRepeated(p.key, p.firstLocalMs, p.intervalMs);
}

void LocalReminders::CreateNotificationRepeated(const std::string& key, std::int64_t firstLocalMs,
                                                std::int64_t intervalMs) {
    auto& prefs = engine_.prefs();
    int id = prefs.GetInt(key, 0);
    const engine::Clock& clock = engine_.clock();
    // Adds a single interval, enough for PlanAt's rows, which are less than a day late at most. An
    // interval of 0 leaves the time as it is.
    if (firstLocalMs < clock.WallLocalMs()) firstLocalMs += intervalMs;

    engine::LocalNotification n;
    n.title = kTitle;
    n.text = language_.GetText("IDS_" + key);
    n.smallIcon = kSmallIcon;
    n.largeIcon = kLargeIcon;
    // With an offset of 120 minutes, 20:30 local becomes 18:30 UTC.
    n.fireAtUtcMs = firstLocalMs - std::int64_t(clock.localOffsetMinutes) * kMinute;
    n.repeatMs = intervalMs;

    engine::Notifications& service = engine_.notifications();
    switch (service.Status(id)) {
        case engine::NotificationStatus::Scheduled:
            service.Update(id, n, kChannel.id);
            break;
        case engine::NotificationStatus::Delivered:
            // Sending again gives a new id, which must reach the preferences below or the next
            // call would look up the old one.
            service.Cancel(id);
            id = service.Send(n, kChannel.id);
            break;
        case engine::NotificationStatus::Unknown:
            id = service.Send(n, kChannel.id);
            break;
        default:
            engine::Log("reminders: {} left as the service holds it", key);
            break;
    }
    prefs.SetInt(key, id);
    prefs.Save();
}
