/*
 * Puts the shared top on a screen, then adds two icon-and-number rows beneath its upper right
 * corner and returns the number texts for the caller to fill.
 */
#include "shop/ScreenHead.h"

#include <utility>

#include "ui/Factories.h"
#include "ui/Theme.h"

ScreenHead BuildScreenHead(ui::Node& screen, services::LanguageManager& lang, const char* titleKey,
                           std::function<void()> back) {
    const auto& th = ui::theme();
    ui::BuildScreenTop(screen, lang, titleKey, 460, std::move(back));

    auto balance = [&](const char* icon, const char* sprite, const char* text, float y) {
        auto& i = screen.Add<ui::Image>(icon, sprite);
        // Offsets are from the right edge: the icon spans 320 to 260 and its text 250 to 10,
        // leaving a gap of 10.
        i.anchor = {1, 1};
        i.position = {-290, y};
        i.size = {60, 60};
        i.preserveAspect = true;
        auto& t = screen.Add<ui::Text>(text, "0", th.font.body);
        t.anchor = {1, 1};
        t.position = {-130, y};
        t.size = {240, 70};
        t.halign = ui::HAlign::Left;
        return &t;
    };
    ScreenHead head;
    head.coin = balance("imgCoin", "iconCoin", "txtCoin", -80);
    head.gem = balance("imgGem", "iconGem", "txtGem", -160);
    return head;
}
