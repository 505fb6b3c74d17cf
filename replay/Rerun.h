#pragma once

// Plays a record through the rules again. The rules are deterministic in
// their seed and presses, so what comes out is the original match step for
// step; a press the rules refuse means the record was not made by these
// rules (or was altered in a way its check missed) and the whole record is
// refused.

#include <optional>
#include <vector>

#include "replay/Record.h"
#include "rules/Match.h"

namespace replay {

// One step of the match as it ran: the step itself, the state right after
// it, the presses that came during it and what the rules answered them, and
// the state once they were made (what the table showed when the next step
// began).
struct Frame {
    rules::Step step;
    rules::MatchState state;
    std::vector<Press> presses;
    std::vector<rules::PickResult> results;
    rules::MatchState after;
};

// Frame 0 is the deal (Start); then one frame per step the record counts.
// Nothing, with one log line, when the record does not play out.
std::optional<std::vector<Frame>> Rerun(const Record& record);

// Applies one press to a match, as a driver did (false: refused).
rules::PickResult Apply(rules::Match& match, const Press& press);

}  // namespace replay
