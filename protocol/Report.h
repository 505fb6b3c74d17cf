#pragma once
// FT_REPORT, the game socket: a player reports the player in another seat.
#include <array>
#include <cstdint>

#include "protocol/Message.h"

namespace protocol::report {

// (no sub-code) seat, flag abuse, flag sabotage, flag spam, flag leaving, flag behaviour,
// flag cheating
struct Report {
    PROTOCOL_MESSAGE_NO_SUB(FT_REPORT);
    static constexpr std::array<const char*, 6> kCauses = {"abuse",   "sabotage",  "spam",
                                                           "leaving", "behaviour", "cheating"};
    std::uint8_t seat = 0;
    // In the order of kCauses.
    std::array<bool, 6> causes{};

    // Bit i set when cause i is ticked; 0 when none is.
    int Flags() const;
    void Write(FPacket& p) const;
    static Report Read(Reader& r);
    bool operator==(const Report&) const = default;
};

}  // namespace protocol::report
