#pragma once

// What the match screen shows of the buttons, as plain values: the online
// match computes it from the game server's messages, local play takes it from
// rules::ViewFor. The screen draws it and forwards the taps; it does not know
// which kind of match it draws.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "rules/Defs.h"
#include "rules/View.h"

namespace match {

// What the online seating messages tell of a player beyond the name and mask.
struct SeatProfile {
    bool connected = false;
    uint8_t frame = 0, background = 0, tomb = 0;
    int32_t level = 0, exp = 0, levelExp = 0;
    uint8_t rank = 0, bestRole = 0;
    int16_t winRatio = 0;
    uint8_t gift = 255;  // 255: none
    uint8_t showRank = 0;
    std::string about;
};

// What a seat shows of the player sitting there. The online match fills it
// from the seating messages; local play knows only the name and the mask, so
// a local seat leaves the profile out and keeps what its frame showed.
struct SeatCard {
    std::string nick;
    int32_t nickQueue = 0;
    bool moderator = false;
    uint8_t mask = 0;
    bool dead = false;
    std::optional<SeatProfile> profile;
};

// What the online match knows of one seat.
struct SeatState {
    bool occupied = false;  // a player sits there
    bool dead = false;
};

// The state the online buttons depend on, as the server last told it.
struct OnlineTurn {
    int self = 255;      // the local player's seat; 255 before seating
    int selfRole = 255;  // 255 before the deal
    int tour = 255;
    int defender1 = -1, defender2 = -1;
    int actingRole = -1;  // the role whose night turn it is
    bool legendUsed = false;
    std::array<SeatState, rules::kMaxSeats> seats{};
};

// The buttons of the local player: one SeatView per seat (only its buttons
// are used online), the skip and the Legend's kill button. The server alone
// decides whether a press counts.
rules::View OnlineButtons(const OnlineTurn& turn);
// The Legend's target choice: a kill button on every other living seat
// during the bright vote, nothing else changes.
rules::View OnlineKillChoice(const OnlineTurn& turn);

}  // namespace match
