/*
 * Keeps one shared cool-down as a local date and time in the preferences and answers how long it
 * still runs. Start writes the end as text, and EndsAt turns that text back into milliseconds,
 * falling back to the present when it can't be read. SecondsLeft compares that end with the clock
 * on each call, so no timer has to be kept running.
 */
#include "session/RewardCooldown.h"

#include <algorithm>
#include <cstdio>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace reward_cooldown {

namespace {
constexpr std::int64_t kDayMs = 86400000;

// Rounds towards minus infinity where plain division rounds towards zero: FloorDiv(-1, 400) is -1,
// not 0, so the remainder taken from it is never negative.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    // The year is counted from March, which puts the leap day last. 1970-01-01 becomes year 1969,
    // era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    const int mp = (m + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}
}  // namespace

std::string FormatLocal(std::int64_t localMs) {
    const std::int64_t days = FloorDiv(localMs, kDayMs);
    const std::int64_t secs = (localMs - days * kDayMs) / 1000;
    std::int64_t y = 0;
    int m = 0, d = 0;
    CivilFromDays(days, y, m, d);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d %02d:%02d:%02d", static_cast<long long>(y), m,
                  d, static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
                  static_cast<int>(secs % 60));
    return buf;
}

std::optional<std::int64_t> ParseLocal(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
    // %n is not counted among the six fields; it gives the characters read, so text after the
    // seconds is refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) !=
            6 ||
        static_cast<std::size_t>(used) != text.size())
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || y < 1970)
        return std::nullopt;
    return (DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s) * 1000;
}

std::int64_t EndsAt(engine::Engine& engine) {
    const std::int64_t now = engine.clock().WallLocalMs();
    const std::string stored = engine.prefs().GetString(kPref);
    if (stored.empty()) return now;
    if (auto at = ParseLocal(stored)) return *at;
    engine::Log("reward cool-down: stored end \"{}\" is not a date; the reward is due", stored);
    return now;
}

int SecondsLeft(engine::Engine& engine) {
    const std::int64_t left = EndsAt(engine) - engine.clock().WallLocalMs();
    // Rounded up below: 1 ms left still shows as 1 s.
    if (left <= 0) return 0;
    // An end further away than one cool-down (the phone's clock was set back,
    // or the file was edited) waits one cool-down, never longer.
    return std::min(kSeconds, static_cast<int>((left + 999) / 1000));
}

void Start(engine::Engine& engine) {
    // FormatLocal drops the milliseconds, so the stored end may lie up to 999 ms early.
    const std::int64_t end = engine.clock().WallLocalMs() + std::int64_t{kSeconds} * 1000;
    engine.prefs().SetString(kPref, FormatLocal(end));
    engine.prefs().Save();
}

std::string MinutesSeconds(int seconds) {
    if (seconds < 0) seconds = 0;
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02d:%02d", seconds / 60, seconds % 60);
    return buf;
}

}  // namespace reward_cooldown
