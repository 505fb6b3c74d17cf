#pragma once
#include <cstdint>
#include <string>

#include "net/FPacket.h"

// The signed-in player's account state as the lobby server last reported it.
// Only the lobby handler writes it; screens read it through the game manager.
struct PlayerProfile {
    std::string Nick;
    std::int32_t NickQueue = 0;
    // Nick, "#" and NickQueue padded to four digits; see MakeNickLong.
    std::string NickLong;
    std::int32_t Level = 0;
    std::int32_t Exp = 0;
    std::int32_t LevelExp = 0;
    std::int32_t Coin = 0;
    std::int32_t Gem = 0;
    std::int32_t Chalice = 0;
    std::int32_t CultLevel = 0;
    std::int32_t CultExp = 0;
    std::int32_t CultLevelExp = 0;
    std::int32_t EloRate = 0;
    std::int16_t WinRatio = 0;  // tenths of a percent
    // Indexes into the content tables, as the server sent them. Screens check
    // them before use: an index without a record is shown nowhere.
    std::uint8_t Rank = 0;
    std::uint8_t MostPlayed = 0;  // role identifier
    std::uint8_t LastMask = 0;
    std::uint8_t LastFrame = 0;
    std::uint8_t LastBG = 0;
    std::uint8_t LastTomb = 0;
    std::uint8_t CultSeason = 0;  // from 1
    std::uint8_t DailyRewardsSuccess = 0;
    std::uint8_t DailyRewardsFailure = 0;
    std::uint8_t DailyRewardsDoubled = 0;
    bool isCultPassUser = false;
    bool isTutorialNeed = false;
    // Names the local storage keys (the emote bar). Nothing assigns it.
    FTServerCore::Guid GameID;
};

// "ana" and 7 give "ana#0007"; 12345 gives "ana#12345". The number is padded
// to four digits after its sign.
std::string MakeNickLong(const std::string& nick, std::int32_t queue);
