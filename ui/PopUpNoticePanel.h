#pragma once
#include <functional>
#include <string>

#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"

namespace services {
class LanguageManager;
}

// The single notice pop-up. A new notice replaces the one on show (text and
// action); there is no queue of notices. It needs nothing of the game: what
// happens after a notice is the action its caller hands in.
class PopUpNoticePanel : public ui::Panel {
  public:
    PopUpNoticePanel(engine::Engine& engine, services::LanguageManager& lang);

    // Shows `Text`, remembers `action` (may be empty) for Close, and shows the
    // ban decorations exactly when `isBan`.
    void Notice(const std::string& Text, std::function<void()> action = {}, bool isBan = false);
    // The button: hides the pop-up, then runs the remembered action once.
    void Close();

    ui::Text* NoticeText = nullptr;
    ui::Text* banText = nullptr;
    ui::Image* imgTimer = nullptr;
    ui::Button* btnClose = nullptr;
    std::function<void()> btnAciton;  // the action Close runs, or none
};
