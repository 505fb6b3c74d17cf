#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/FPacket.h"

namespace engine {
class Prefs;
}

// One slot of the in-match emote bar: an emote pack index and an emote index
// within it, -1 -1 when the slot is empty.
struct EmoteBarSlot {
    std::int32_t pack = -1;
    std::int32_t emote = -1;
    bool Empty() const { return pack == -1; }
    friend bool operator==(const EmoteBarSlot&, const EmoteBarSlot&) = default;
};

inline constexpr std::size_t kEmoteSlots = 15;
using EmoteBar = std::array<EmoteBarSlot, kEmoteSlots>;

// The stored preference that holds the bar: the player's GameID in its text
// form followed by "_Emotes".
std::string EmoteBarKey(const FTServerCore::Guid& gameId);
// "p,e;p,e;..." with all 15 slots in order.
std::string FormatEmoteBar(const EmoteBar& bar);
// The stored form back. At most 15 entries are read; an entry whose first
// number is -1 leaves its slot empty. Nothing when an entry is not two
// whole numbers.
std::optional<EmoteBar> ParseEmoteBar(std::string_view text);

// Reads the bar stored for `gameId`. A missing or empty value is first stored
// as the empty bar. A value that cannot be read is replaced by the empty bar,
// stored and logged: a damaged preference must not keep the player from
// signing in.
EmoteBar LoadEmoteBar(engine::Prefs& prefs, const FTServerCore::Guid& gameId);
// Stores the bar and writes the preferences to disk.
void SaveEmoteBar(engine::Prefs& prefs, const FTServerCore::Guid& gameId, const EmoteBar& bar);
