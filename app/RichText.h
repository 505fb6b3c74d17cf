#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/Node.h"

namespace app {

// The look of a stretch of text, as the tags around it set it.
struct RichStyle {
    bool hasColor = false;  // false: the node's own colour
    ui::Color color;
    float size = 0;  // canvas units
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool underline = false;
    bool operator==(const RichStyle&) const = default;
};

// One piece of a parsed text: plain characters, an inline picture, or a line break.
struct RichRun {
    enum class Type { Text, Sprite, Break };
    Type type = Type::Text;
    std::string text;  // Text: the characters; Sprite: the sprite id
    RichStyle style;
    bool operator==(const RichRun&) const = default;
};

// Splits rich text into runs. Understood tags: <color=#RRGGBB[AA]> or a colour
// name, <size=N> (also +N, -N and N%), <b>, <i>, <s>, <u> with their closing
// forms, <br>, <noparse>...</noparse> and <sprite name="X">. Anything else that
// looks like a tag (unknown names, bad values, a closing tag with nothing open,
// a '<' without '>') stays in the text as typed. Tags left open run to the end,
// since the game writes "12<size=32>lv" without closing it. Adjacent runs of the
// same style are merged. A "\n" in the text is a line break as well.
std::vector<RichRun> ParseRichText(std::string_view text, float baseSize, bool baseBold = false);

// The named colours a <color=...> tag accepts; false for an unknown name.
bool NamedColor(std::string_view name, ui::Color& out);

}  // namespace app
