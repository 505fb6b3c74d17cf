#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "rules/FixedVector.h"
#include "rules/MatchState.h"

namespace rules {

// What one seat looks like to the player holding the phone.
struct SeatView {
    bool camp = false;        // its camp colour and camp card are shown
    bool role = false;        // its role card is shown
    bool love = false;        // the lovers' mark is on
    bool twoButtons = false;  // the Hand's captive and follow buttons stand together
    // Text key of each action button, empty when hidden. The index is the
    // option a press passes to Pick: 0 the main button, 1 the Hand's captive,
    // 2 the Hand's follow.
    std::array<std::string_view, 3> action{};

    bool HasAction(int option) const {
        return option >= 0 && option < 3 && !action[static_cast<size_t>(option)].empty();
    }
};

// The private view and the buttons of one player.
struct View {
    int viewer = -1;
    FixedVector<SeatView, kMaxSeats> seats;  // one per seat of the match
    bool skip = false;                       // the skip button is offered
    bool killButton = false;                 // the Legend's day-kill button is offered
};

// Builds the view of `viewer` in the current phase. With `legendChoice` the
// Legend's target choice is open: the normal buttons give way to a kill
// button on every other living seat. Buttons appear only in a turn phase,
// never on the viewer's own seat and never for a dead viewer. An invalid
// viewer gets a view with every seat hidden and no buttons.
View ViewFor(const MatchState& state, int viewer, bool legendChoice = false);

// The buttons of a view without the seats' knowledge, for a driver that
// only needs to press (a bot) and for checking a press. Every seat that
// carries buttons carries the same ones.
// The keys of a seat's action buttons, as in SeatView::action.
using Buttons = std::array<std::string_view, 3>;
inline constexpr Buttons kNoButtons{};

// Two words: an offer is returned in registers rather than through memory,
// which a bot would read back at once.
struct Offer {
    // Points into the rules' own tables (never at a copy), so an offer is a
    // few words to pass around.
    const Buttons* action = &kNoButtons;
    SeatSet seats = 0;    // the seats carrying `action`
    uint8_t options = 0;  // how many of `action` are shown
    bool twoButtons = false;
    bool skip = false;        // as View::skip
    bool killButton = false;  // as View::killButton

    bool Has(int target, int option) const {
        return target >= 0 && target < kMaxSeats && option >= 0 && option < 3 &&
               (seats >> target & 1u) != 0 && !(*action)[static_cast<size_t>(option)].empty();
    }
    // The number of presses on seats, and the i-th of them in seat order,
    // then option order: the order of the buttons in the view.
    int Presses() const { return SeatCount(seats) * options; }
    void Press(int i, int& target, int& option) const;
};

// Inline: a bot presses right after counting the presses, and the count and
// the press then share their work.
inline void Offer::Press(int i, int& target, int& option) const {
    target = option = -1;
    if (options == 0 || i < 0 || i >= Presses()) return;
    // The (i / options)-th seat in the set, then the (i % options)-th button.
    // At most three buttons: divisions by constants, which are
    // multiplications, where a division by a variable would cost more than
    // the rest of the press.
    const int nth = options == 1 ? i : options == 2 ? i / 2 : i / 3;
    int k = i - nth * options;
    target = NthSeat(seats, static_cast<unsigned>(nth));
    for (option = 0; option < 3; ++option)
        if (!(*action)[static_cast<size_t>(option)].empty() && k-- == 0) break;
}

// What ViewFor(state, viewer, legendChoice) offers.
Offer OffersOf(const MatchState& state, int viewer, bool legendChoice = false);
// The same for a caller that already holds the living seats of this state
// (state.AliveSeats()).
Offer OffersOf(const MatchState& state, int viewer, bool legendChoice, SeatSet alive);

// Whether that view offers button `option` on seat `target`, tested on that
// seat alone: how a press is checked.
bool Offers(const MatchState& state, int viewer, int target, int option, bool legendChoice = false);

}  // namespace rules
