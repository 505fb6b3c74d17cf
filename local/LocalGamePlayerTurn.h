#pragma once
#include <string>

#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"

namespace match {
class MatchHost;
}
class LocalGame;

// The turn screen: names the player whose turn it is, by name and mask, and
// shows nothing else of the match, so the phone can be handed over safely.
class LocalGamePlayerTurn : public ui::Panel {
  public:
    LocalGamePlayerTurn(LocalGame& game);

    // `seat` is the player's seat, shown by its number on its colour.
    void ShowPlayer(int seat, const std::string& nick, const std::string& maskSprite);
    // The button: the named player has the phone.
    void Ready();

    ui::Image* seatBadge = nullptr;
    ui::Text* txtNickName = nullptr;
    ui::Image* MaskArea = nullptr;
    ui::Button* btnReady = nullptr;

  private:
    LocalGame& game_;
};
