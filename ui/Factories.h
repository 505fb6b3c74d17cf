#pragma once
// The controls every screen builds the same way: buttons with a caption in
// the current language, labels, plain texts and panels, all in the theme's
// look. A factory only builds; the screen places what needs more (anchor,
// sprite, listeners) on the returned node.
#include <functional>
#include <string>

#include "engine/ui/Widgets.h"
#include "ui/Theme.h"

namespace services {
class LanguageLabel;
class LanguageManager;
}  // namespace services

namespace ui {

// A button of `size` at `pos` in `style`, captioned "label" with the text of
// `key`; no caption when `key` is null or empty (a picture or a bare face).
Button& MakeButton(Node& parent, std::string name, services::LanguageManager& lang, const char* key,
                   Vec2 pos, Vec2 size, const ButtonStyle& style = theme().button);
// One of the two buttons along the bottom of a pop-up's box: `side` -1 is the
// left one, +1 the right one.
Button& MakeDialogButton(Node& parent, std::string name, services::LanguageManager& lang,
                         const char* key, int side,
                         const ButtonStyle& style = theme().buttonDialog);
// A button captioned "label" with a text that does not follow the language
// (a sign, a name); no caption when `caption` is empty.
Button& MakeTextButton(Node& parent, std::string name, const std::string& caption, Vec2 pos,
                       Vec2 size, const ButtonStyle& style = theme().button);
// A button without a caption.
Button& MakeButton(Node& parent, std::string name, Vec2 pos, Vec2 size,
                   const ButtonStyle& style = theme().button);

// A text of `key` that follows language changes.
services::LanguageLabel& MakeLabel(Node& parent, std::string name, services::LanguageManager& lang,
                                   const char* key, float fontSize, Vec2 size, Vec2 pos = {});
// A text the screen fills itself.
Text& MakeText(Node& parent, std::string name, float fontSize, Vec2 size, Vec2 pos = {});

// A plain panel (a pop-up's frame, a group's face).
Image& MakePanel(Node& parent, std::string name, Vec2 size, Color color = theme().color.panelDark);

// A small rounded plate with a text "label" on it (a seat's number, a name):
// dark, so a caption in any seat colour reads when it has an outline too.
Text& MakePlate(Node& parent, std::string name, const std::string& caption, Vec2 size,
                Vec2 pos = {}, float fontSize = theme().font.seatNumber);

// The top of a full screen: its ground (which takes the taps that miss
// everything else), its title of `key` centred at the top, `titleWidth` wide,
// and the back button in the upper left corner calling `back`.
services::LanguageLabel& BuildScreenTop(Node& screen, services::LanguageManager& lang,
                                        const char* key, float titleWidth,
                                        std::function<void()> back);

}  // namespace ui
