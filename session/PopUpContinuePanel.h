#pragma once
#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"

class GameManager;

// Offers to go back to a match the player left while it still runs
// (ROOM_CONTINUE). Both answers go to the lobby server.
class PopUpContinuePanel : public ui::Panel {
  public:
    explicit PopUpContinuePanel(GameManager& gm);

    ui::Button* btnAccept = nullptr;   // ContinueRoom(true)
    ui::Button* btnDecline = nullptr;  // ContinueRoom(false)
};
