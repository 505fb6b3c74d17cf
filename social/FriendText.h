#pragma once
// Nicks come from other players: they are shown exactly as typed (a '<' is
// no tag) and kept to what a row has room for.
#include <cstddef>
#include <string>

namespace friendtext {

// At most `maxChars` characters of `nick` (UTF-8), an ellipsis after a cut,
// as rich text that shows every character literally. Line breaks and other
// control characters become spaces, so a nick stays on its one line.
std::string ShownNick(const std::string& nick, std::size_t maxChars = 24);

}  // namespace friendtext
