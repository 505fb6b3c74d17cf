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

// The deal of a match of `players` seats: rules::Deal on `rng`, then each
// seat's wish (a role, 0: none) granted by swapping with a seat that holds
// that role and did not wish for it itself. Without wishes it is the deal
// rules::Match::Start makes.
std::vector<rules::Role> DealFor(int players, rules::Random& rng,
                                 const std::vector<uint8_t>& wishes);

// A running digest of a match, step by step: a driver folds in each step as
// the rules gave it (with the state right after it) and the final state;
// Digest(frames) folds a re-run the same way. Equal digests mean the two ran
// the same steps over the same tables.
uint64_t Fold(uint64_t digest, const rules::Step& step, const rules::MatchState& state);
uint64_t Fold(uint64_t digest, const rules::MatchState& state);
inline constexpr uint64_t kDigestStart = 14695981039346656037ull;
uint64_t Digest(const std::vector<Frame>& frames);

// Applies one press to a match, as a driver did (false: refused).
rules::PickResult Apply(rules::Match& match, const Press& press);

}  // namespace replay
