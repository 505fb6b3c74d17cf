#pragma once
// What the profile screens write from a profile's numbers and texts, shared by
// the player's own profile screen and another player's profile pop-up.
#include <cstddef>
#include <cstdint>
#include <string>

namespace profile {

// The longest "about" text a profile shows or sends: its request carries the
// length in one byte.
inline constexpr std::size_t kAboutMax = 255;
// The longest nick a profile shows; the wire allows far more.
inline constexpr std::size_t kNickMax = 64;

// Text from a server or a player as rich text that shows exactly those
// characters: tags stay visible, line breaks and other control characters
// cannot start a new line or hide what follows, and anything past `maxChars`
// characters (UTF-8 sequences counted once) is cut.
std::string Literal(const std::string& text, std::size_t maxChars);
// The first `maxChars` characters of UTF-8 text.
std::string Clip(const std::string& text, std::size_t maxChars);

// The Elo bar's share: empty below 800, full from 800 and at 3200 or more,
// and in between the progress through the current 400 points.
float EloFill(std::int32_t elo);
// The favourite role's name, "UNKNOWN" for a role outside the table.
std::string RoleText(int role);
// Tenths of a per cent as "53.7%" ("50%" for a whole number).
std::string WinRatioText(std::int16_t ratio);
// "x" and the count.
std::string ChaliceText(std::int32_t count);

}  // namespace profile
