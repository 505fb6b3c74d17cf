#pragma once

// What the match screen shows of the buttons, as plain values: the online
// match computes it from the game server's messages, local play takes it from
// rules::ViewFor. The screen draws it and forwards the taps; it does not know
// which kind of match it draws.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// What local play reveals of a seat to the player holding the phone: the camp
// in the name's colour and on the card (or hidden again), the role picture,
// and the card turned to its back afterwards. Drawn whole, the card facing
// front first.
struct LocalReveal {
    bool camp = false;
    int role = -1;  // the dealt role the camp and picture are of; -1: as before
    bool picture = false;
    bool back = false;
};

// Everything one seat shows: the player and the marks the match put on it.
// The model keeps one per seat and the seat's frame draws it, so nothing of
// the match is ever read back from a widget.
struct SeatValue {
    bool taken = false;  // a player sits there
    bool local = false;  // a pass-and-play seat: an add control, no profile
    SeatCard card;       // the player, as last seated
    bool dead = true;
    bool disconnected = false;
    bool leader = false;
    bool voted = false;            // the seat has cast its vote
    std::vector<uint8_t> votesOn;  // the seats that voted for this one, in order
    bool lover = false;
    bool demon = false;  // shown to the demons: a red name and the dark side
    int role = -1;       // the role card revealed; -1: none
    int side = -1;       // the role whose side was revealed; -1: none
    uint8_t gift = 255;  // the last gift received; 255: none
    LocalReveal localReveal;
    // Each seating (or emptying) of the seat and each reveal counts up, since
    // the same card or role arriving again is drawn again: the frame opens,
    // the card turns to its back.
    uint32_t seating = 0;
    uint32_t reveals = 0;
    uint32_t localReveals = 0;
};

// What the online buttons know of one seat.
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
