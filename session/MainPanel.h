#pragma once
#include <string>

#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"

class GameManager;

// The main menu: the player's nick, level and balances, and the buttons that
// lead to the other screens. It owns no profile state; the lobby handler
// pushes values through the setters. Controls of screens that are not there
// yet answer "Not Ready Yet".
class MainPanel : public ui::Panel {
  public:
    explicit MainPanel(GameManager& gm);
    void OnShow() override;

    void SetName(const std::string& name);
    void NotReady();

    ui::Text* txtPlayerName = nullptr;
    ui::Text* txtPlayerLv = nullptr;
    ui::Text* txtCoin = nullptr;
    ui::Text* txtGem = nullptr;
    ui::Button* btnJoin = nullptr;
    ui::Button* btnSettings = nullptr;
    ui::Button* btnProfile = nullptr;
    ui::Button* btnShop = nullptr;
    ui::Button* btnFriends = nullptr;

  private:
    GameManager& gm_;
};
