#pragma once
#include "engine/Tweens.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"

namespace engine {
class Engine;
}
namespace services {
class LanguageManager;
}

// The loading screen (the manager's LoadingScreen): covers the client from a
// sign-in until the lobby has sent everything, and while a purchase is being
// confirmed.
class LoadingScreenPanel : public ui::Panel {
  public:
    LoadingScreenPanel(engine::Engine& engine, services::LanguageManager& lang);
    // Shows the screen, with or without its caption.
    void Show(bool withCaption);
    void Hide() { SetActive(false); }
    void OnShow() override;
    void OnHide() override;
    ui::Image* imgSpinner = nullptr;  // turns while the screen is up
    ui::Text* txtLoading = nullptr;   // the caption

  private:
    engine::TweenPtr spin_;
};
