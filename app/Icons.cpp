/*
 * Turns sprite ids into tinted pictures drawn from an icon font. A JSON table is read into a map
 * from id to code point, and a table that fails to parse becomes an empty one, which switches the
 * drawing path off. At draw time an image's id is looked up, its glyph is rendered in white on a
 * centred square, and the resulting texture is kept in the renderer's sprite map under the id and
 * a rounded size. The first drawing that gets a usable font also prunes the table of ids that font
 * cannot show, so this check has to come before an entry is looked up for rendering.
 */
#include "app/Icons.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

#include "app/Fonts.h"
#include "app/Renderer.h"
#include "engine/Log.h"

namespace app {
namespace {

using nlohmann::json;

constexpr const char* kTableFile = "icons.json";

// "e5c4" or "E5C4" (an optional "U+" or "0x" in front): a code point the font
// could hold, or none.
std::optional<char32_t> ParseCode(std::string s) {
    // At most one prefix is removed, so "U+0xe5c4" still fails below.
    if (s.rfind("U+", 0) == 0 || s.rfind("u+", 0) == 0 || s.rfind("0x", 0) == 0) s = s.substr(2);
    // Six hex digits are enough for the highest code point, 10FFFF, and cannot overflow the 32-bit
    // value.
    if (s.empty() || s.size() > 6) return std::nullopt;
    uint32_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    // Conversion stops at the first character that is not a hex digit, so "e5g4" reads as e5 with
    // end short of the string's end, and is refused.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    // Zero, values past the last code point and the surrogate range D800 to DFFF are not
    // characters.
    if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return std::nullopt;
    return static_cast<char32_t>(v);
}

}  // namespace

std::optional<IconTable> IconTable::Parse(std::string_view text, std::string& error) {
    // With exceptions turned off, bad input gives a discarded value to test rather than a throw.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        error = "not JSON";
        return std::nullopt;
    }
    if (!doc.is_object() || !doc.contains("icons") || !doc["icons"].is_object()) {
        error = "no \"icons\" object";
        return std::nullopt;
    }
    IconTable table;
    for (const auto& [id, entry] : doc["icons"].items()) {
        if (id.empty()) {
            error = "an empty sprite id";
            return std::nullopt;
        }
        // The types are checked before get<std::string>() below, which would throw on a number or
        // null.
        if (!entry.is_object() || !entry.contains("glyph") || !entry["glyph"].is_string() ||
            !entry.contains("code") || !entry["code"].is_string()) {
            error = id + ": needs a \"glyph\" name and a \"code\" string";
            return std::nullopt;
        }
        auto code = ParseCode(entry["code"].get<std::string>());
        if (!code) {
            error = id + ": \"" + entry["code"].get<std::string>() + "\" is not a code point";
            return std::nullopt;
        }
        table.entries_[id] = {entry["glyph"].get<std::string>(), *code};
    }
    return table;
}

IconTable IconTable::Load(const engine::Resources& resources) {
    auto text = resources.ReadFile(kTableFile);
    if (!text) {
        engine::Log("icons: no table {}, controls keep their placeholders", kTableFile);
        return {};
    }
    std::string error;
    auto table = Parse(*text, error);
    if (!table) {
        engine::Log("icons: table {} refused ({}), controls keep their placeholders", kTableFile,
                    error);
        return {};
    }
    return std::move(*table);
}

// The lookup takes a string_view without building a string, since the map compares with
// std::less<>. The pointer refers into the map, so it holds only until KeepGlyphsOf erases that
// entry or the table goes away.
const IconGlyph* IconTable::Find(std::string_view id) const {
    auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : &it->second;
}

void IconTable::KeepGlyphsOf(TTF_Font* font) {
    // A null font leaves checked_ false, so a later call with a font that opens still does the
    // work.
    if (!font || checked_) return;
    checked_ = true;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (TTF_GlyphIsProvided32(font, it->second.code)) {
            ++it;
            continue;
        }
        engine::Log("icons: the icon font has no glyph {} ({:x}) for {}, drawing a placeholder",
                    it->second.name, static_cast<uint32_t>(it->second.code), it->first);
        it = entries_.erase(it);
    }
}

SDL_Surface* RenderIcon(TTF_Font* font, char32_t code, int px) {
    if (!font || px <= 0 || !TTF_GlyphIsProvided32(font, code)) return nullptr;
    SDL_Surface* glyph = TTF_RenderGlyph32_Blended(font, code, SDL_Color{255, 255, 255, 255});
    if (!glyph) return nullptr;
    // In this format each pixel is one 32-bit word with alpha in the top byte, which the scan
    // below relies on.
    SDL_Surface* g = SDL_ConvertSurfaceFormat(glyph, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(glyph);
    if (!g) return nullptr;

    // The inked part: the glyph box also holds the font's line spacing, which
    // would push the picture off centre.
    int x0 = g->w, y0 = g->h, x1 = -1, y1 = -1;
    for (int y = 0; y < g->h; ++y) {
        // Rows are stepped by pitch, counted in bytes, because a row may be padded beyond its w
        // pixels.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(g->pixels) +
                                                            y * g->pitch);
        for (int x = 0; x < g->w; ++x) {
            if ((row[x] >> 24) == 0) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    SDL_Surface* out = nullptr;
    // If no pixel had any alpha, x1 is still -1 and the result is null, as for a blank glyph.
    if (x1 >= 0) out = SDL_CreateRGBSurfaceWithFormat(0, px, px, 32, SDL_PIXELFORMAT_ARGB8888);
    if (out) {
        SDL_FillRect(out, nullptr, 0);
        SDL_Rect ink{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
        // A glyph that overhangs its em square is shrunk to fit the box.
        float k = std::min(1.0f, static_cast<float>(px) / std::max(ink.w, ink.h));
        // With px 64 and ink of 80 by 40, k is 0.8, giving 64 by 32 placed at (0, 16). The minimum
        // of 1 keeps a very thin shape from vanishing.
        int w = std::max(1, static_cast<int>(ink.w * k)),
            h = std::max(1, static_cast<int>(ink.h * k));
        SDL_Rect dst{(px - w) / 2, (px - h) / 2, w, h};
        // Copies the pixels with their alpha as they are. Blending onto the transparent square
        // would multiply the white by its alpha and darken the soft edges.
        SDL_SetSurfaceBlendMode(g, SDL_BLENDMODE_NONE);
        if (k < 1.0f) {
            SDL_BlitScaled(g, &ink, out, &dst);
        } else {
            SDL_BlitSurface(g, &ink, out, &dst);
        }
    }
    SDL_FreeSurface(g);
    return out;
}

// ---------------------------------------------------------------- drawing

std::optional<Renderer::TextureInfo> Renderer::IconSprite(const std::string& id, int px) {
    if (!fonts_ || icons_.empty()) return std::nullopt;
    // This goes before Find, as pruning may erase the very entry being asked for.
    if (!icons_.checked()) icons_.KeepGlyphsOf(fonts_->Icon(64));
    const IconGlyph* glyph = icons_.Find(id);
    if (!glyph) return std::nullopt;
    // Sizes come in steps of 16 pixels, so that a press or pop-in tween does
    // not draw a new glyph every frame; the step down to the exact size is a
    // small one.
    px = px <= 0 ? 128 : std::min(512, (px + 15) / 16 * 16);
    // The leading control character keeps these keys apart from ordinary sprite ids in the shared
    // map; the size gives each step its own entry.
    std::string key =
        "\x1f"
        "icon:" +
        id + ':' + std::to_string(px);
    if (auto it = sprites_.find(key); it != sprites_.end()) {
        it->second.lastUsed = frame_;
        // An entry without a texture records an earlier failure, so the glyph is not rendered
        // again on each draw while the entry lasts.
        if (!it->second.info.tex) return std::nullopt;
        return it->second.info;
    }
    TextureInfo info;
    SDL_Surface* surf = RenderIcon(fonts_->Icon(px), glyph->code, px);
    if (surf) {
        info.tex = SDL_CreateTextureFromSurface(sdl_, surf);
        info.w = info.ownW = surf->w;
        info.h = info.ownH = surf->h;
        // In software mode the surface stays alive in sources_ beside its texture; otherwise it is
        // freed here, also when no texture could be made.
        if (software_ && info.tex) {
            sources_[info.tex] = {surf, false};
        } else {
            SDL_FreeSurface(surf);
        }
    }
    sprites_[key] = {info, frame_};
    if (!info.tex) return std::nullopt;
    return info;
}

// Returns true when the image has been dealt with and false when the caller should draw it another
// way.
bool Renderer::DrawIcon(const ui::Image& img, const Xform& xf, float alpha) {
    if (img.sprite.empty() || !icons_.Find(img.sprite)) return false;
    // A part-filled image (a meter) keeps the common path, which cuts its texture.
    if (img.fillMethod != ui::FillMethod::None && img.fillAmount < 1.0f) return false;
    ui::Rect r = img.WorldRect();
    const float side = std::min(r.w, r.h);
    // An empty rectangle has nothing to show, so it counts as done.
    if (side <= 0) return true;
    auto t = IconSprite(img.sprite, static_cast<int>(std::lround(side * scale_)));
    if (!t) return false;
    ui::Color c = img.color;
    c.a = alpha;
    // The square is centred on the longer axis: a 100 by 40 box gets a 40 by 40 icon, 30 in from
    // the left.
    Blit(t->tex, nullptr, {r.x + (r.w - side) / 2, r.y + (r.h - side) / 2, side, side}, c, xf);
    return true;
}

}  // namespace app
