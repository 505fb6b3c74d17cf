#pragma once
#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"

class GameManager;

// The loading screen (the manager's LoadingScreen): covers the client from a
// sign-in until the lobby has sent everything, and while a purchase is being
// confirmed.
class LoadingScreenPanel : public ui::Panel {
  public:
    explicit LoadingScreenPanel(GameManager& gm);
    // Shows the screen, with or without its caption.
    void Show(bool withCaption);
    void Hide() { SetActive(false); }
    ui::Image* imgSpinner = nullptr;
    ui::Text* txtLoading = nullptr;  // the caption
};
