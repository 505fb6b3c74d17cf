#pragma once
#include <cstdint>
#include <optional>
#include <string>

// A ban's end as the server sends it: a count of 100-nanosecond ticks since
// 0001-01-01 00:00 (UTC), the range of such counts ending at 9999-12-31
// 23:59:59.9999999. Written in the device's local time (`localOffsetMinutes`
// from UTC) as the short date, a space and the short time: "dd.MM.yyyy HH:mm".
// None for a count outside that range.
std::optional<std::string> FormatBanDate(int64_t ticks, int localOffsetMinutes);

inline constexpr int64_t kMaxDateTicks = 3155378975999999999LL;
