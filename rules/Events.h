#pragma once

#include <string_view>

#include "rules/Defs.h"
#include "rules/FixedVector.h"

namespace rules {

// A text for the central message: a text key and up to two seats whose
// coloured names fill its arguments 0 and 1. A countdown of 0 or more restarts
// the countdown with the text (0 stops it); kKeepCountdown only replaces the
// text, which is how the announcements inside a step are shown.
inline constexpr int kKeepCountdown = -1;

struct Message {
    std::string_view key;
    int arg0 = -1;
    int arg1 = -1;
    int countdown = kKeepCountdown;

    bool Empty() const { return key.empty(); }
};

enum class EventKind : uint8_t {
    Message,       // show `message` at `at`
    Death,         // `seat` dies at `at` of `reason`; announced from `announce` for `duration` s
    Revival,       // `seat` lives again at `at`; announced as a death is
    Healed,        // the night's victim was healed; announced at `announce` for `duration` s
    Unhanged,      // the hanging vote hanged nobody; announced at `announce` for `duration` s
    Reveal,        // `by` alone sees `seat`'s camp, and its role when `role` is set, for
                   // `duration` s (0: from now on). A follow or stalk shows its target for
                   // 3 s and is then hidden again, because the phone is about to be passed
                   // on; lasting knowledge also shows in ViewFor.
    Lovers,        // `seat` and `other` are bound in love
    Blocked,       // `seat` was held captive tonight and its power came to nothing
    ShowVote,      // voter `by` picked `seat`
    ShowSkipVote,  // voter `by` skipped
    HideVotes,     // every vote mark and the skip marks are cleared
    Leader,        // `seat` leads from now on (-1: nobody)
    RevealAll,     // the match is over: every seat shows its camp and role
};

// Something that happens during a step, `at` seconds after the step began.
struct Event {
    EventKind kind = EventKind::Message;
    int at = 0;
    int seat = -1;
    int other = -1;
    int by = -1;
    Role role = Role::None;
    DeathReason reason = DeathReason::Ghost;
    int announce = 0;
    int duration = 0;
    Message message;
};

// The events of one step or one press. The largest step is the defence: a
// vote mark for each of ten voters, the Legend's victim and a grieving lover
// (three events each), the defenders' message and the cleared marks, 18 in
// all; the capacity leaves room above that.
inline constexpr std::size_t kMaxEvents = 24;
using EventList = FixedVector<Event, kMaxEvents>;

// What a resolution step produced: its events and how long they take before
// the match may go on.
struct Resolution {
    EventList events;
    int delay = 0;
};

}  // namespace rules
