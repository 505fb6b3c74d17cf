#pragma once
#include <string>
#include <vector>

#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"

namespace match {
class MatchHost;
}
class LocalGame;

// The seating screen of local play: a name and a mask for the next seat,
// chosen from ten slots remembered on the phone ("LocalPlayerNick_N" and
// "LocalPlayerMask_N"). Saved players are offered first, in slot order, then
// the free slots; slots already seated in this match are not offered.
class LocalGameCustomizePlayer : public ui::Panel {
  public:
    static constexpr int kSlots = 10;
    static std::string NickKey(int slot) { return "LocalPlayerNick_" + std::to_string(slot); }
    static std::string MaskKey(int slot) { return "LocalPlayerMask_" + std::to_string(slot); }

    LocalGameCustomizePlayer(LocalGame& game);

    void OnShow() override;
    void LoadPlayer();
    void LoadMask();
    void LeftPlayer();
    void RightPlayer();
    void LeftMask();
    void RightMask();
    // Saves the slot and seats the player when the name is not empty.
    void AddPlayer();
    // Back to the match screen without seating anybody.
    void BackButton();

    std::vector<int> inGamePlayers;
    std::vector<int> savedPlayers;
    int PlayerIndex = 0;
    std::string NickName;
    int MaskNum = 0;

    ui::Image* seatBadge = nullptr;  // the seat being filled
    ui::TextInput* txtNickName = nullptr;
    ui::Image* MaskArea = nullptr;
    ui::Button* ButtonLeft = nullptr;
    ui::Button* ButtonRight = nullptr;
    ui::Button* PlayerLeft = nullptr;
    ui::Button* PlayerRight = nullptr;
    ui::Button* btnAddPlayer = nullptr;
    ui::Button* btnBack = nullptr;

  private:
    match::MatchHost& host_;
    LocalGame& game_;
};
