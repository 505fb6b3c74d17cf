#pragma once
#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"

class GameManager;

// "Connecting": covers the client while a sign-in or registration is on its
// way. The sign-in reply hides it.
class PopUpConPanel : public ui::Panel {
  public:
    explicit PopUpConPanel(GameManager& gm);
    ui::Text* txtConnecting = nullptr;
};
