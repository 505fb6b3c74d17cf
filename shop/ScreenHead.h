#pragma once
#include <functional>

#include "engine/ui/Widgets.h"

namespace services {
class LanguageManager;
}

// The head the shop and the bank share: the screen's ground, its title, the
// back button and the two balances in the upper right corner.
struct ScreenHead {
    ui::Text* coin = nullptr;
    ui::Text* gem = nullptr;
};
ScreenHead BuildScreenHead(ui::Node& screen, services::LanguageManager& lang, const char* titleKey,
                           std::function<void()> back);
