#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace devserver {

// The client's nick rule, checked again here because the server trusts no
// client: white space trimmed, 4 to 12 characters, each a letter or digit of
// plain ASCII (upper case counts, since the rule lowers the nick first).
// Returns the trimmed nick, or nullopt.
inline std::optional<std::string> CleanNick(std::string_view raw) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!raw.empty() && space(raw.front())) raw.remove_prefix(1);
    while (!raw.empty() && space(raw.back())) raw.remove_suffix(1);
    if (raw.size() < 4 || raw.size() > 12) return std::nullopt;
    for (char c : raw) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!ok) return std::nullopt;
    }
    return std::string(raw);
}

// "nick#0007": the nick and its number, padded to four digits.
inline std::string NickLong(std::string_view nick, int queue) {
    std::string n = std::to_string(queue);
    if (n.size() < 4) n.insert(0, 4 - n.size(), '0');
    return std::string(nick) + "#" + n;
}

}  // namespace devserver
