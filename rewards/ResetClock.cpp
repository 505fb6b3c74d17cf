/*
 * Turns a UTC time in milliseconds into what is left of the UTC+3 day and week, and turns
 * durations into two-digit clock text. The countdowns first shift the time by the zone and then
 * use floor arithmetic, so a time before 1970 falls in the right day too.
 */
#include "rewards/ResetClock.h"

#include <cstdio>

namespace reset_clock {

namespace {
// Needs b > 0. C++'s % takes the sign of the dividend, so a negative remainder is lifted into 0 to
// b - 1: FloorMod(-1, 7) is 6.
std::int64_t FloorMod(std::int64_t a, std::int64_t b) {
    const std::int64_t r = a % b;
    return r < 0 ? r + b : r;
}
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return (a - FloorMod(a, b)) / b;
}
}  // namespace

std::int64_t DayLeftMs(std::int64_t utcMs) {
    // Exactly at midnight the remainder is 0 and the result is a full day.
    return kDayMs - FloorMod(utcMs + kZoneMs, kDayMs);
}

int WeekDay(std::int64_t utcMs) {
    // 1970-01-01 was a Thursday (4).
    return static_cast<int>(FloorMod(FloorDiv(utcMs + kZoneMs, kDayMs) + 4, 7));
}

std::int64_t WeekLeftMs(std::int64_t utcMs) {
    return (7 - WeekDay(utcMs)) * kDayMs + DayLeftMs(utcMs);
}

std::string HoursMinutes(std::int64_t ms) {
    // The hours do not wrap at a day: 1500 minutes give "25:00".
    const std::int64_t m = ms / 60000;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", static_cast<long long>(m / 60),
                  static_cast<long long>(m % 60));
    return buf;
}

std::string HoursMinutesSeconds(std::int64_t ms) {
    const std::int64_t s = ms / 1000;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    return buf;
}

std::string DaysHoursMinutesSeconds(std::int64_t ms) {
    const std::int64_t s = ms / 1000;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld:%02lld", static_cast<long long>(s / 86400),
                  static_cast<long long>(s / 3600 % 24), static_cast<long long>(s / 60 % 60),
                  static_cast<long long>(s % 60));
    return buf;
}

}  // namespace reset_clock
