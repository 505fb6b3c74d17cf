#pragma once
#include <cstdint>
#include <string>

#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"

namespace match {
class MatchHost;
}
class GamePanel;

// The result of an online match: counters for coins and experience, a level
// bar that fills through every level-up, and (ranked instance only) a rating
// bar with the rank badge. One class serves both instances of the match
// screen; the normal one has no rating widgets. The advertisement button
// offers to double a win or recover a loss; the server grants it.
class PopUpGameEndPanel : public ui::Panel {
  public:
    PopUpGameEndPanel(std::string name, match::MatchHost& host, GamePanel& game, bool ranked);

    // Fills and animates the pop-up; `rank` is not read, the badge follows
    // from the rating.
    void BuildNew(bool isWin, int32_t coin, int32_t exp, int32_t oldLevel, int32_t oldExp,
                  int32_t oldLevelExp, int32_t newLevel, int32_t newExp, int32_t newLevelExp,
                  int32_t eloOld, int32_t eloNew, uint8_t rank);
    void Close() { SetActive(false); }

    ui::Image* background = nullptr;
    ui::Button* closeButton = nullptr;
    ui::Image* lvBackground = nullptr;
    ui::Image* lvSlider = nullptr;
    ui::Image* Frame1 = nullptr;
    ui::Image* Frame2 = nullptr;
    ui::Image* WinCoinRecover = nullptr;
    ui::Image* WinExpRecover = nullptr;
    ui::Text* txTitle = nullptr;
    ui::Text* txCoin = nullptr;
    ui::Text* txExp = nullptr;
    ui::Text* txCoinRec = nullptr;
    ui::Text* txExpRec = nullptr;
    ui::Text* txLevel = nullptr;
    ui::Text* txLevelPct = nullptr;
    ui::Text* txAds = nullptr;
    ui::Button* btnDoubleReward = nullptr;
    std::string LoseBG = "LoseBG", LoseLvFrame = "LoseLvFrame", LoseLvBar = "LoseLvBar",
                LoseFrame = "LoseFrame";
    std::string WinBG = "WinBG", WinLvFrame = "WinLvFrame", WinLvBar = "WinLvBar",
                WinFrame = "WinFrame";
    std::string Recover = "Recover", Plus = "Plus";
    // Absent (none) in the normal instance.
    ui::Image* rankBackground = nullptr;
    ui::Image* rankSlider = nullptr;
    ui::Image* rankImage = nullptr;
    ui::Text* txtRank = nullptr;
    ui::Text* txRankPct = nullptr;
    std::string audioRankUp = "audioRankUp", audioRankDown = "audioRankDown";

  private:
    std::string Percent(int64_t n) const;
    match::MatchHost& host_;
    GamePanel& game_;
};
