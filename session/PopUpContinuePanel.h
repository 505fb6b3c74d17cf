#pragma once
#include <functional>

#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"

namespace engine {
class Engine;
}
namespace services {
class LanguageManager;
}

// Offers to go back to a match the player left while it still runs
// (ROOM_CONTINUE). Both answers go to the lobby server.
class PopUpContinuePanel : public ui::Panel {
  public:
    PopUpContinuePanel(engine::Engine& engine, services::LanguageManager& lang);
    // Sends the answer (true: back into the match); the client sets it when it
    // registers the pop-up.
    std::function<void(bool)> continueRoom;

    ui::Button* btnAccept = nullptr;   // ContinueRoom(true)
    ui::Button* btnDecline = nullptr;  // ContinueRoom(false)
};
