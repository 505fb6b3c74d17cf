/*
 * Turns the emote bar into one preference string per player and back. Saving formats all slots and
 * writes the preferences; loading parses the string and, when it is missing or unreadable, stores
 * the empty bar and returns it. The parser has to accept what the formatter writes, so the two
 * must change together.
 */
#include "session/EmoteBar.h"

#include <charconv>

#include "engine/Log.h"
#include "engine/Prefs.h"

std::string EmoteBarKey(const FTServerCore::Guid& gameId) {
    return gameId.ToString() + "_Emotes";
}

std::string FormatEmoteBar(const EmoteBar& bar) {
    std::string out;
    for (std::size_t i = 0; i < bar.size(); ++i) {
        if (i > 0) out += ';';
        out += std::to_string(bar[i].pack);
        out += ',';
        out += std::to_string(bar[i].emote);
    }
    return out;
}

namespace {

std::string_view Trim(std::string_view s) {
    const auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && ws(s.front())) s.remove_prefix(1);
    while (!s.empty() && ws(s.back())) s.remove_suffix(1);
    return s;
}

// The whole trimmed text has to be a number that fits 32 bits: " 7 " gives 7, while "7x", "+7" and
// "" give nothing.
std::optional<std::int32_t> ParseInt(std::string_view s) {
    s = Trim(s);
    std::int32_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

std::optional<EmoteBar> ParseEmoteBar(std::string_view text) {
    EmoteBar bar{};
    std::size_t slot = 0;
    std::size_t start = 0;
    while (slot < kEmoteSlots) {
        const std::size_t semi = text.find(';', start);
        const std::string_view entry =
            text.substr(start, semi == std::string_view::npos ? semi : semi - start);
        const std::size_t comma = entry.find(',');
        if (comma == std::string_view::npos) return std::nullopt;
        const std::string_view second = entry.substr(comma + 1);
        const auto pack = ParseInt(entry.substr(0, comma));
        // Numbers after the second are ignored: "3,7,9" reads as pack 3, emote 7.
        const auto emote = ParseInt(second.substr(0, second.find(',')));
        if (!pack || !emote) return std::nullopt;
        // An entry such as "-1,4" leaves the slot at -1 -1, so empty slots compare equal.
        if (*pack != -1) bar[slot] = EmoteBarSlot{*pack, *emote};
        ++slot;
        // A shorter text leaves the remaining slots empty, but "3,7;" fails: what follows its ';'
        // is an entry without a comma.
        if (semi == std::string_view::npos) break;
        start = semi + 1;
    }
    return bar;
}

EmoteBar LoadEmoteBar(engine::Prefs& prefs, const FTServerCore::Guid& gameId) {
    const std::string key = EmoteBarKey(gameId);
    std::string stored = prefs.GetString(key, "");
    if (stored.empty()) {
        SaveEmoteBar(prefs, gameId, EmoteBar{});
        stored = prefs.GetString(key, "");
    }
    if (auto bar = ParseEmoteBar(stored)) return *bar;
    engine::Log("emote bar: stored value of {} could not be read, reset to the empty bar", key);
    SaveEmoteBar(prefs, gameId, EmoteBar{});
    return EmoteBar{};
}

void SaveEmoteBar(engine::Prefs& prefs, const FTServerCore::Guid& gameId, const EmoteBar& bar) {
    prefs.SetString(EmoteBarKey(gameId), FormatEmoteBar(bar));
    prefs.Save();
}
