#pragma once
#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Resources.h"

namespace app {

// One glyph of the icon font: its name (for people reading the table) and the
// code point that draws it.
struct IconGlyph {
    std::string name;
    char32_t code = 0;
};

// Which sprite ids are drawn as a glyph of the icon font rather than as a
// picture: the one table content/icons.json, an object
//   { "icons": { "btnBack": { "glyph": "arrow_back", "code": "e5c4" }, ... } }
// with the code point in hexadecimal. Ids that are not in it keep their
// picture file or placeholder.
class IconTable {
  public:
    // The table of `resources`; a missing or bad table is logged and gives an
    // empty one, so every control keeps the look it has without icons.
    static IconTable Load(const engine::Resources& resources);
    // A table from its text; none when it is not the shape above (every entry
    // is checked, one bad entry refuses the whole table), the reason in `error`.
    static std::optional<IconTable> Parse(std::string_view json, std::string& error);

    const IconGlyph* Find(std::string_view id) const;
    // Drops the ids whose glyph `font` lacks, each logged, so that they keep
    // their placeholder; done once, on the first font that can be opened.
    void KeepGlyphsOf(TTF_Font* font);
    bool checked() const { return checked_; }
    const std::map<std::string, IconGlyph, std::less<>>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }

  private:
    std::map<std::string, IconGlyph, std::less<>> entries_;
    bool checked_ = false;
};

// The glyph `code` of `font` in white on a transparent square of `px` pixels
// (the caller frees it), its inked part centred so that a glyph sits in the
// middle of any box it is drawn into; tinting is left to the texture's colour.
// Null when the font lacks the glyph or it cannot be drawn.
SDL_Surface* RenderIcon(TTF_Font* font, char32_t code, int px);

}  // namespace app
