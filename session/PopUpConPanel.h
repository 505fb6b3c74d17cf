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

// "Connecting": covers the client while a sign-in or registration is on its
// way. The sign-in reply hides it; a connection that fails or stays silent
// past its deadline gives way to the connection-lost pop-up. Meanwhile the
// player may start over or quit rather than wait.
class PopUpConPanel : public ui::Panel {
  public:
    PopUpConPanel(engine::Engine& engine, services::LanguageManager& lang);
    // What the two answers do; only the client can sign in again or quit, so
    // it sets them when it registers the pop-up.
    std::function<void()> reConnect;
    std::function<void()> exitGame;
    ui::Text* txtConnecting = nullptr;
    ui::Button* btnReConnect = nullptr;
    ui::Button* btnExitGame = nullptr;
};
