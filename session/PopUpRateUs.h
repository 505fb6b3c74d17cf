#pragma once
#include <string>

#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"

namespace engine {
class Engine;
}
namespace services {
class LanguageManager;
}

// Asks a player who has reached level 3 to rate the game, once per device
// (the stored preference "hasRatedNew").
class PopUpRateUs : public ui::Panel {
  public:
    PopUpRateUs(engine::Engine& engine, services::LanguageManager& lang);
    // Opens the store page, when this build has one, and closes.
    void RateClick();
    void CloseClick() { SetActive(false); }

    ui::Button* btnRate = nullptr;
    ui::Button* btnClose = nullptr;
    // The game's page in the phone's store; a build setting, empty on the desktop.
    std::string storePageUrl;
};
