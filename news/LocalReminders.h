#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "engine/Services.h"

namespace engine {
class Engine;
}
namespace services {
class LanguageManager;
}

// The five repeating reminders that invite a player back on set days and
// hours, scheduled through the phone's local notifications after every
// sign-in. Each reminder's key is also the stored preference that keeps the
// id the service gave it, so signing in again refreshes the same reminder
// instead of adding another.
class LocalReminders {
  public:
    static constexpr const char* kTitle = "Quorvix";
    static constexpr const char* kSmallIcon = "app_icon_small";
    static constexpr const char* kLargeIcon = "app_icon_large";
    static const engine::NotificationChannel kChannel;

    static constexpr std::int64_t kMinute = 60 * 1000;
    static constexpr std::int64_t kHour = 60 * kMinute;
    static constexpr std::int64_t kDay = 24 * kHour;

    // One reminder: its key, first fire time (local time, milliseconds since
    // 1970-01-01) and repeat interval (0: once).
    struct Plan {
        const char* key;
        std::int64_t firstLocalMs;
        std::int64_t intervalMs;
    };
    // The five reminders as of local time `nowLocalMs`.
    static std::array<Plan, 5> PlanAt(std::int64_t nowLocalMs);

    LocalReminders(engine::Engine& engine, services::LanguageManager& language);

    // At start-up.
    void RegisterChannel();
    // One notification with this title and text, 2 seconds from now.
    void CreateNotification(const std::string& title, const std::string& text);
    // Schedules or refreshes all five reminders (after each sign-in).
    void CreateAllNotificaitons();
    // Schedules or refreshes the reminder `key`: first at `firstLocalMs`, or
    // one interval later when that has passed.
    void CreateNotificationRepeated(const std::string& key, std::int64_t firstLocalMs,
                                    std::int64_t intervalMs);

  private:
    engine::Engine& engine_;
    services::LanguageManager& language_;
};
