#pragma once
#include <string>

#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"

namespace match {
class MatchHost;
}
class LocalGame;

// The role page: a player's role card and its description, shown once per
// match when the player first takes the phone.
class LocalGamePlayerAction : public ui::Panel {
  public:
    LocalGamePlayerAction(LocalGame& game);

    // `nick` names the player at the top of the page.
    void ShowRole(const std::string& nick, const std::string& cardSprite, const std::string& info);
    // The button: the role card has been read.
    void Action();

    ui::Text* txtTitle = nullptr;
    ui::Image* roleCard = nullptr;
    ui::Text* txtFrame = nullptr;
    ui::Button* btnAction = nullptr;

  private:
    LocalGame& game_;
};
