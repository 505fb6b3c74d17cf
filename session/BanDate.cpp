#include "session/BanDate.h"

#include <fmt/format.h>

namespace {

constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kSecondsPerDay = 86400;
// Days from 0001-01-01 to 1970-01-01 in the proleptic Gregorian calendar.
constexpr int64_t kDaysToUnixEpoch = 719162;

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Civil date of a day count since 1970-01-01 (H. Hinnant's algorithm).
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    if (m <= 2) ++y;
}

}  // namespace

std::optional<std::string> FormatBanDate(int64_t ticks, int localOffsetMinutes) {
    if (ticks < 0 || ticks > kMaxDateTicks) return std::nullopt;
    // Both terms are far from the int64 limits: at most ~3.2e11 seconds, and
    // an offset of a few thousand minutes at most in practice (any int fits).
    const int64_t seconds = ticks / kTicksPerSecond + int64_t(localOffsetMinutes) * 60;
    const int64_t days = FloorDiv(seconds, kSecondsPerDay);
    const int64_t secOfDay = seconds - days * kSecondsPerDay;
    int64_t y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(days - kDaysToUnixEpoch, y, m, d);
    return fmt::format("{:02}.{:02}.{:04} {:02}:{:02}", d, m, y, secOfDay / 3600,
                       (secOfDay / 60) % 60);
}
