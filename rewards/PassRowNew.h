#pragma once
#include <cstdint>
#include <string>

#include "engine/ui/Widgets.h"
#include "session/LobbyContext.h"

namespace services {
class LanguageLabel;
}

// Gems for the cult level of row `passNum` (counted from 0): 5 for the first
// five, then 5 more for every five after them.
constexpr std::int32_t CultLevelPrice(std::int32_t passNum) {
    return (passNum / 5) * 5 + 5;
}

// One level of a pass screen: the level on its track, the level's reward
// picture, locked or unlocked by the player's level on that track, and on the
// cult pass the buy control of the first locked level with its price.
class PassRowNew : public ui::Image {
  public:
    enum Type { LevelPass = 0, CultPass = 1 };
    static constexpr ui::Vec2 kCell{1000, 240};
    // The track's sprites: the half above the level's badge and the half below.
    static constexpr const char* kLockedUp = "passLockedUp";
    static constexpr const char* kLockedDown = "passLockedDown";
    static constexpr const char* kUnLockedUp = "passUnlockedUp";
    static constexpr const char* kUnLockedDown = "passUnlockedDown";

    PassRowNew(std::string name, const LobbyContext& lobby);

    // Shows row `passNum` of the level pass (0) or of the season's cult pass (1).
    void Build(std::uint8_t passNum, int passType);
    // The row's buy control: the next cult level, when the gems are there.
    void BuyPassLevel();

    ui::Image* productImage = nullptr;
    ui::Image* statusUp = nullptr;
    ui::Image* statusDown = nullptr;
    ui::Button* buyAble = nullptr;
    ui::Image* productLocked = nullptr;
    ui::Text* txtLevel = nullptr;
    ui::Text* txtBuyPrice = nullptr;
    services::LanguageLabel* txtState = nullptr;  // claimed or locked, in words
    ui::Image* imgClaimed = nullptr;              // an unlocked level's mark
    std::string lockedUp = kLockedUp;
    std::string lockedDown = kLockedDown;
    std::string unLockedUp = kUnLockedUp;
    std::string unLockedDown = kUnLockedDown;
    std::uint8_t passNum = 0;
    int passType = LevelPass;

  private:
    LobbyContext lobby_;
};
