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

// Shown when a connection dropped, could not be made, or left a request
// unanswered past its deadline. Stays until the player reconnects or quits
// (the back key quits too).
// The two answers to a connection that is not there, on both pop-ups that say
// so (connecting, lost): try again, or leave the game. The buttons call the
// pop-up's own `reConnect` and `exitGame`, whenever those are set.
void AddReconnectOrExit(ui::Panel& popUp, services::LanguageManager& lang, ui::Button*& reconnect,
                        ui::Button*& exit, const std::function<void()>& reConnect,
                        const std::function<void()>& exitGame);

class PopUpConnectionLostPanel : public ui::Panel {
  public:
    PopUpConnectionLostPanel(engine::Engine& engine, services::LanguageManager& lang);
    // What the two answers do; only the client can sign in again or quit, so
    // it sets them when it registers the pop-up.
    std::function<void()> reConnect;
    std::function<void()> exitGame;
    ui::Text* txtTitle = nullptr;
    ui::Text* Error = nullptr;  // a diagnostic line (the manager's dcerrorcode)
    ui::Button* btnReConnect = nullptr;
    ui::Button* btnExitGame = nullptr;
};
