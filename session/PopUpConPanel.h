#pragma once
#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"

namespace engine {
class Engine;
}
namespace services {
class LanguageManager;
}

// "Connecting": covers the client while a sign-in or registration is on its
// way. The sign-in reply hides it.
class PopUpConPanel : public ui::Panel {
  public:
    PopUpConPanel(engine::Engine& engine, services::LanguageManager& lang);
    ui::Text* txtConnecting = nullptr;
};
