#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace engine {
class Engine;
}

// The one cool-down that a spin of the reward wheel and the main menu's
// advertisement share. It lives on the phone as the stored preference
// "NextWatchTime": the local date and time it ends, as text
// ("2027-01-02 21:15:00"), so that it survives a restart. A missing or
// unreadable value counts as now: the reward is due.
namespace reward_cooldown {

inline constexpr const char* kPref = "NextWatchTime";
inline constexpr int kSeconds = 900;

// Local milliseconds since 1970 as "YYYY-MM-DD HH:MM:SS", and back.
std::string FormatLocal(std::int64_t localMs);
std::optional<std::int64_t> ParseLocal(const std::string& text);

// When the cool-down ends, on the device's local clock.
std::int64_t EndsAt(engine::Engine& engine);
// Whole seconds left, 0 once it is over.
int SecondsLeft(engine::Engine& engine);
// Starts it anew: now + 900 s, written to disk at once.
void Start(engine::Engine& engine);
// "mm:ss" of a number of seconds (minutes past 99 are shown as they are).
std::string MinutesSeconds(int seconds);

}  // namespace reward_cooldown
