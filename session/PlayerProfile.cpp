#include "session/PlayerProfile.h"

#include <cstdlib>

std::string MakeNickLong(const std::string& nick, std::int32_t queue) {
    // Widened first: the magnitude of the smallest Int32 does not fit one.
    const std::int64_t q = queue;
    std::string digits = std::to_string(q < 0 ? -q : q);
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    return nick + "#" + (q < 0 ? "-" : "") + digits;
}
