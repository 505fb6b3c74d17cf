#pragma once

// A match kept for watching again. The rules are a pure function of their
// seed and the presses fed to them, so a record holds only those: the seed
// (and stream) the match's random source was made with, the seating, every
// accepted press with the step it came in, and how many steps the match ran.
// Running the presses through rules::Match again gives back every step of the
// original (replay/Rerun.h). Online records add the chat lines with their
// times, which the rules know nothing of.
//
// The bytes (little-endian):
//   "QVRP"  u16 format  u16 rules  u64 seed  u64 stream  i64 playedAt
//   u8 flags (bit 0: online, bit 1: wishes)  u8 winner  u8 players  { u8 len  nick  u8 mask }
//   (with bit 1) { u8 wish }, one per seat
//   u32 steps  u32 presses { u32 step  u8 kind  u8 seat  u8 target  u8 option }
//   u32 lines  { u32 ms  u8 seat  u16 len  text }
//   u32 check (FNV-1a of every byte before it)
// A record of another format or rules version, or one whose bytes do not add
// up to exactly this, is refused: a replay that drifts from what happened
// would be worse than none.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/Defs.h"

namespace replay {

// Bumped whenever a change of rules/ could make an old record play out
// differently (a new tie-break, another deal, a new press). Records of
// another version are refused, never replayed wrongly.
inline constexpr uint16_t kRulesVersion = 1;
// Bumped when the bytes above change.
inline constexpr uint16_t kFormatVersion = 1;

inline constexpr size_t kMaxNickBytes = 64;
inline constexpr size_t kMaxChatBytes = 1000;
// The chat lines one record keeps; the match goes on without more.
inline constexpr size_t kMaxChatLines = 2000;
// Far beyond any match (a ten-seat match runs a few hundred steps), and the
// bound on what a re-run of a forged record may cost.
inline constexpr uint32_t kMaxSteps = 20000;

enum class PressKind : uint8_t {
    ConfirmRole = 1,
    Pick = 2,
    Skip = 3,
    Pass = 4,
    LegendKill = 5,
};

struct Press {
    uint32_t step = 0;  // steps taken (Advance calls after Start) when it came
    PressKind kind = PressKind::Pass;
    uint8_t seat = 0;
    uint8_t target = 0;
    uint8_t option = 0;
};

struct ChatLine {
    uint32_t ms = 0;     // since the match started
    uint8_t seat = 255;  // the sender; 255 for the room itself
    std::string text;
};

struct Record {
    uint16_t rulesVersion = kRulesVersion;
    uint64_t seed = 0;
    uint64_t stream = 0;
    int64_t playedAt = 0;  // wall clock, seconds since the epoch, when it began
    bool online = false;
    rules::Winner winner = rules::Winner::None;
    std::vector<std::string> nicks;
    std::vector<uint8_t> masks;  // one per seat: the mask it sat down with (0: none chosen)
    // One per seat, or none: the role a seat asked for before the deal (0:
    // none). A wish is an input of the deal like the seed (replay/Rerun.h).
    std::vector<uint8_t> wishes;
    uint32_t steps = 0;
    std::vector<Press> presses;
    std::vector<ChatLine> chat;
};

std::string Encode(const Record& record);

// The record in `bytes`, or nothing with one log line naming `source` and
// what failed.
std::optional<Record> Decode(std::string_view bytes, std::string_view source);

// Keeps a record of a match while it is played: the driver tells it of each
// press the rules accepted and of each step it took.
class Recorder {
  public:
    void Begin(uint64_t seed, uint64_t stream, std::vector<std::string> nicks, int64_t playedAt,
               std::vector<uint8_t> masks = {});
    void Wishes(std::vector<uint8_t> wishes) {
        if (on_) record_.wishes = std::move(wishes);
    }
    void Press(PressKind kind, int seat, int target = 0, int option = 0);
    void Advanced() {
        if (on_) ++record_.steps;
    }
    // False, and the line left out, when the record holds kMaxChatLines.
    bool Chat(uint32_t ms, int seat, std::string text);
    // The record as it stands, the winner set; recording stops.
    Record Finish(rules::Winner winner);
    bool On() const { return on_; }
    const Record& Current() const { return record_; }

  private:
    Record record_;
    bool on_ = false;
};

}  // namespace replay
