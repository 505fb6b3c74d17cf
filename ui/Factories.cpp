/*
 * Builds themed controls as children of a given node and returns a reference into what was built,
 * so the caller can go on adjusting it. The three captioned button makers all end in the plain
 * MakeButton, which sets the face, press time and corner radius, and MakePlate likewise starts
 * from MakePanel. Texts that depend on the language become LanguageLabel nodes given a key; the
 * others are plain Text nodes.
 */
#include "ui/Factories.h"

#include <utility>

#include "services/LanguageLabel.h"

namespace ui {

Button& MakeButton(Node& parent, std::string name, services::LanguageManager& lang, const char* key,
                   Vec2 pos, Vec2 size, const ButtonStyle& style) {
    auto& b = MakeButton(parent, std::move(name), pos, size, style);
    // The null test must come first, since the second one reads through the pointer.
    if (key != nullptr && *key != '\0') {
        auto& caption = b.Add<services::LanguageLabel>("label", lang, key, style.fontSize);
        // With an inset of {20, 10}, a 360 by 120 button gets a 340 by 110 caption.
        caption.size = {size.x - style.captionInset.x, size.y - style.captionInset.y};
        caption.color = style.caption;
    }
    return b;
}

Button& MakeTextButton(Node& parent, std::string name, const std::string& caption, Vec2 pos,
                       Vec2 size, const ButtonStyle& style) {
    auto& b = MakeButton(parent, std::move(name), pos, size, style);
    if (!caption.empty()) {
        auto& t = b.Add<Text>("label", caption, style.fontSize);
        t.size = {size.x - style.captionInset.x, size.y - style.captionInset.y};
        t.color = style.caption;
    }
    return b;
}

Button& MakeDialogButton(Node& parent, std::string name, services::LanguageManager& lang,
                         const char* key, int side, const ButtonStyle& style) {
    const PopUpSizes& p = theme().popUp;
    // The side acts as a sign: with the gap of 420, -1 gives x = -210 and +1 gives 210. Buttons
    // 380 wide then leave 40 units free between them.
    const Vec2 pos{static_cast<float>(side) * theme().space.dialogButtonGap / 2, p.dialogButtonsY};
    return MakeButton(parent, std::move(name), lang, key, pos, p.dialogButton, style);
}

Button& MakeButton(Node& parent, std::string name, Vec2 pos, Vec2 size, const ButtonStyle& style) {
    auto& b = parent.Add<Button>(std::move(name));
    b.position = pos;
    b.size = size;
    b.color = style.face;
    b.pressSeconds = theme().state.pressSeconds;
    b.cornerRadius = theme().radius.button;
    return b;
}

services::LanguageLabel& MakeLabel(Node& parent, std::string name, services::LanguageManager& lang,
                                   const char* key, float fontSize, Vec2 size, Vec2 pos) {
    auto& l = parent.Add<services::LanguageLabel>(std::move(name), lang, key, fontSize);
    l.size = size;
    l.position = pos;
    return l;
}

Text& MakeText(Node& parent, std::string name, float fontSize, Vec2 size, Vec2 pos) {
    auto& t = parent.Add<Text>(std::move(name), "", fontSize);
    t.size = size;
    t.position = pos;
    return t;
}

Image& MakePanel(Node& parent, std::string name, Vec2 size, Color color) {
    auto& p = parent.Add<Image>(std::move(name));
    p.size = size;
    p.color = color;
    p.cornerRadius = theme().radius.panel;
    return p;
}

Text& MakePlate(Node& parent, std::string name, const std::string& caption, Vec2 size, Vec2 pos,
                float fontSize) {
    auto& plate = MakePanel(parent, std::move(name), size, theme().color.seatPlate);
    plate.position = pos;
    // Replaces the panel radius that MakePanel has just set, so it must come after that call.
    plate.cornerRadius = theme().radius.plate;
    auto& t = plate.Add<Text>("label", caption, fontSize);
    t.stretch = true;
    t.color = theme().color.seatPlateText;
    t.outline = theme().space.outline;
    t.wrap = false;
    // The caller gets the text, not the plate, so the plate's own position and radius are settled
    // here.
    return t;
}

services::LanguageLabel& BuildScreenTop(Node& screen, services::LanguageManager& lang,
                                        const char* key, float titleWidth,
                                        std::function<void()> back) {
    const auto& th = theme();
    screen.stretch = true;
    // Added before the title and the button so that it lies under them.
    auto& ground = screen.Add<Image>("imgBackGround");
    ground.stretch = true;
    ground.color = th.color.screenBackground;
    ground.raycastTarget = true;

    auto& title = screen.Add<services::LanguageLabel>("txtTitle", lang, key, th.font.heading);
    title.anchor = {0.5f, 1};
    // Measured from the top edge because of the anchor, so a negative y moves the title down into
    // the screen.
    title.position = {0, -120};
    title.size = {titleWidth, 120};

    auto& btnBack = screen.Add<Button>("btnBack", "btnBack");
    btnBack.anchor = {0, 1};
    btnBack.size = {140, 140};
    btnBack.position = {90, -120};
    btnBack.AddListener(std::move(back));
    return title;
}

}  // namespace ui
