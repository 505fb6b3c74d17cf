#pragma once
#include <cstdint>
#include <string>

// The game's days and weeks run on UTC+3 whatever the phone's own zone: the
// countdowns of the daily-reward and quest pop-ups are computed from the
// engine's wall clock (UTC) alone.
namespace reset_clock {

inline constexpr std::int64_t kZoneMs = 3LL * 60 * 60 * 1000;
inline constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;

// What is left of the day on UTC+3 (24 hours less its time of day), > 0.
std::int64_t DayLeftMs(std::int64_t utcMs);
// The day of the week on UTC+3, Sunday 0 ... Saturday 6.
int WeekDay(std::int64_t utcMs);
// (7 - week day) days plus what is left of the day.
std::int64_t WeekLeftMs(std::int64_t utcMs);

// "hh:mm", "hh:mm:ss" and "dd:hh:mm:ss" of a duration, each part two digits,
// rounded down to the part shown last.
std::string HoursMinutes(std::int64_t ms);
std::string HoursMinutesSeconds(std::int64_t ms);
std::string DaysHoursMinutesSeconds(std::int64_t ms);

}  // namespace reset_clock
