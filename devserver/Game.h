#pragma once
// Internal to the development server: what the room files (Game.cpp,
// Match.cpp, InMatch.cpp) share beyond ServerImpl.h.
#include <cstdint>

#include "rules/Defs.h"

namespace devserver {

// The countdown before a full or bot-filled room starts its match; seating
// starts it when the tenth seat fills, the room tick when bots fill it.
inline constexpr double kStartCountdown = 5;

// A tour as the byte the wire and EnterTour carry.
inline constexpr std::uint8_t B(rules::Tour t) {
    return static_cast<std::uint8_t>(t);
}

}  // namespace devserver
