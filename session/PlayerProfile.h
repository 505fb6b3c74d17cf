#pragma once
#include <string>

// The signed-in player's account state as the lobby server last reported it.
// Only the lobby handler writes it; screens read it through the game manager.
struct PlayerProfile {
    std::string Nick;
    std::string NickLong;
};
