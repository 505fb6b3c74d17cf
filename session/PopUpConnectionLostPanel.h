#pragma once
#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"

class GameManager;

// Shown when a connection dropped. Stays until the player reconnects or quits.
class PopUpConnectionLostPanel : public ui::Panel {
  public:
    explicit PopUpConnectionLostPanel(GameManager& gm);
    ui::Text* txtTitle = nullptr;
    ui::Text* Error = nullptr;  // a diagnostic line (the manager's dcerrorcode)
    ui::Button* btnReConnect = nullptr;
    ui::Button* btnExitGame = nullptr;
};
