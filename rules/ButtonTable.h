#pragma once

// The one table of the buttons each role gets in each phase. The
// pass-and-play view, the match screen and the development game server all
// read it, so a button the screen offers is a press the server expects.

#include <array>
#include <string_view>

#include "rules/Defs.h"
#include "rules/MatchState.h"

namespace rules {

// Which seats carry a phase's buttons (never the presser's own seat unless
// the row says so).
enum class Targets : uint8_t {
    Living,     // every living seat
    Dead,       // every dead seat
    Defenders,  // the living seats on trial (hanging1, hanging2)
};

// What the night turn of an acting role offers.
struct NightButtons {
    // Text key of each action option, empty when not offered: 0 the main
    // button, 1 the Hand's captive, 2 the Hand's follow. All empty: the role
    // picks nothing tonight.
    std::array<std::string_view, 3> action{};
    Targets targets = Targets::Living;
    // The own seat is a target too. Only the Ghost's kill: the match screen
    // has always offered it; a pass-and-play turn never shows a button on the
    // seat of the player holding the phone.
    bool ownSeat = false;
    // A pass-and-play turn also offers the skip button.
    bool skipButton = false;

    constexpr bool PicksNothing() const {
        return action[0].empty() && action[1].empty() && action[2].empty();
    }
    constexpr bool TwoButtons() const { return !action[1].empty(); }
};

// The night row of a role (Role::None: nothing).
constexpr NightButtons NightButtonsOf(Role acting) {
    switch (acting) {
        case Role::Ghost:
            return {{"IDS_KILL", "", ""}, Targets::Living, true, false};
        case Role::Hand:
            return {{"", "IDS_CAPTIVE", "IDS_FOLLOW"}, Targets::Living, false, false};
        case Role::Politician:
            return {{}, Targets::Living, false, false};
        case Role::Stalker:
            return {{"IDS_STALK", "", ""}, Targets::Living, false, true};
        case Role::Legend:
            return {{}, Targets::Living, false, true};
        case Role::Sorcerer:
            return {{"IDS_REVIVE", "", ""}, Targets::Dead, false, true};
        case Role::Healer:
            return {{"IDS_HEAL", "", ""}, Targets::Living, false, false};
        case Role::Eros:
            return {{"IDS_LOVE", "", ""}, Targets::Living, false, false};
        case Role::Philosopher:
            return {{}, Targets::Living, false, true};
        case Role::None:
            break;
    }
    return {};
}

// The role whose night row a seat plays tonight: the seat's own role, the
// Ghost's kill for a Hand that holds it or a Politician whose Ghost is dead,
// and nothing to pick (the Philosopher's row) for a dead seat or a one-time
// power already spent. The game server sends it with the dark vote.
Role ActingRole(const MatchState& state, int seat);

// The vote of a day phase.
struct DayButtons {
    std::string_view key;  // empty: the phase has no vote
    Targets targets = Targets::Living;
    bool skipButton = false;
};

// The day row of a phase. The Eros phase is the Eros's alone.
constexpr DayButtons DayButtonsOf(Tour t) {
    switch (t) {
        case Tour::LeaderVoting:
        case Tour::LeaderVoting2:
            return {"IDS_VOTE", Targets::Living, true};
        case Tour::BrightVoting:
            return {"IDS_VOTE", Targets::Living, false};
        case Tour::DefendVoting:
            return {"IDS_HANG", Targets::Defenders, true};
        case Tour::Eros:
            return {"IDS_LOVE", Targets::Living, false};
        default:
            break;
    }
    return {};
}

// The Legend's day kill: offered in the bright vote until used, on every
// other living seat.
inline constexpr Tour kLegendKillTour = Tour::BrightVoting;
inline constexpr std::string_view kLegendKillKey = "IDS_KILL";

}  // namespace rules
