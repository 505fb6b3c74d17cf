#pragma once
#include <cstdint>
#include <string>

#include "net/FPacket.h"

// One entry of the friend list the server last sent.
struct Friend {
    FTServerCore::Guid ID;
    std::string Nick;
    // 0 offline, 1 online, 2 in a match, 3 a friend request from this player.
    std::uint8_t Status = 0;

    friend bool operator==(const Friend&, const Friend&) = default;
};
