/*
 * Makes a picture for a sprite from its id alone. ClassifySprite takes the words and the last
 * number of the id and settles kind, colour, label and size; MakePlaceholder paints that kind on a
 * transparent surface and adds the label where the kind has one. Shapes are signed distances that
 * Paint evaluates for each pixel, so they can be joined with min, cut with max and given soft
 * edges. WriteCardName uses the same classification to put a name on a card surface it is handed.
 */
#include "app/Placeholders.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

#include "app/Fonts.h"
#include "net/Define.h"

namespace app {
namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast is needed because tolower is undefined for negative values, which bytes above 127
    // can be where char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Finds the last run of digits, wherever it stands: "mask_12_big" gives 12. Without digits the
// result is -1, and of a longer run only the last six digits count, so 1234567 gives 234567.
int LastNumber(std::string_view id) {
    size_t end = id.size();
    while (end > 0 && !std::isdigit(static_cast<unsigned char>(id[end - 1]))) --end;
    if (end == 0) return -1;
    size_t begin = end;
    while (begin > 0 && std::isdigit(static_cast<unsigned char>(id[begin - 1]))) --begin;
    if (end - begin > 6) begin = end - 6;  // keeps the value in range of int
    return std::stoi(std::string(id.substr(begin, end - begin)));
}

std::string LastSegment(std::string_view id) {
    size_t slash = id.find_last_of('/');
    return std::string(slash == std::string_view::npos ? id : id.substr(slash + 1));
}

// Case-insensitive role-name lookup: 1..9, or 0.
int RoleByName(std::string_view name) {
    std::string lower = Lower(name);
    for (size_t i = 0; i < FTServerCore::Define::strRoles.size(); ++i) {
        // The table counts from 0 while role numbers start at 1, which leaves 0 free to mean no
        // match.
        if (Lower(FTServerCore::Define::strRoles[i]) == lower) return static_cast<int>(i) + 1;
    }
    return 0;
}

ui::Color FromRgba(const FTServerCore::Define::Rgba& c) {
    return ui::Color::FromBytes(c.r, c.g, c.b, c.a);
}

ui::Color RoleColor(int role) {
    return FTServerCore::Define::IsEvilRole(role) ? FromRgba(FTServerCore::Define::RedTeam)
                                                  : FromRgba(FTServerCore::Define::BlueTeam);
}

// The multiplication wraps at 32 bits, which is well defined for unsigned values. The result
// depends on the bytes alone, so an id keeps its colour from run to run, which std::hash does not
// promise.
uint32_t Hash(std::string_view s) {
    uint32_t h = 2166136261u;
    for (char c : s) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
}

// ---- drawing by signed distance: negative inside, in pixels

using Sdf = std::function<float(float x, float y)>;

// Distance to a box with centre (cx, cy), half sizes hw and hh and corner radius r. For half sizes
// of 10 and no rounding, a point 13 across and 14 up from the centre is 3 and 4 outside, so the
// result is 5; a point 4 up from the centre gives -6.
float Box(float x, float y, float cx, float cy, float hw, float hh, float r) {
    float qx = std::abs(x - cx) - hw + r, qy = std::abs(y - cy) - hh + r;
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// Exact for a circle and an estimate for other ovals, though the sign is right in both cases. With
// radii 40 and 20, a point 44 across gives 0.1 * 20 = 2 where the true distance is 4.
float Ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return (std::sqrt(dx * dx + dy * dy) - 1.0f) * std::min(rx, ry);
}

// Lays the colour over what is already there, so later shapes cover earlier ones. The surface must
// have 32-bit pixels.
void Paint(SDL_Surface* s, const Sdf& sdf, ui::Color c) {
    auto* px = static_cast<uint32_t*>(s->pixels);
    // The pitch is in bytes, the index below in pixels.
    int pitch = s->pitch / 4;
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) {
            // The distance is taken at the pixel's centre. On the edge it is 0 and the cover is a
            // half; half a pixel further in it is full, half a pixel further out none, which
            // smooths the outline.
            float cover = std::clamp(0.5f - sdf(x + 0.5f, y + 0.5f), 0.0f, 1.0f);
            if (cover <= 0) continue;
            float a = c.a * cover;
            uint8_t r0, g0, b0, a0;
            SDL_GetRGBA(px[y * pitch + x], s->format, &r0, &g0, &b0, &a0);
            float da = a0 / 255.0f;
            // Colours are stored without alpha multiplied in, so the mix is divided by the
            // resulting alpha. An edge pixel with cover 0.5 on an empty surface ends with alpha
            // 0.5 and the full colour, not a darkened one.
            float oa = a + da * (1 - a);
            auto mix = [&](float src, uint8_t dst) {
                float v = oa > 0 ? (src * a + dst / 255.0f * da * (1 - a)) / oa : 0;
                return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
            };
            px[y * pitch + x] = SDL_MapRGBA(s->format, mix(c.r, r0), mix(c.g, g0), mix(c.b, b0),
                                            static_cast<uint8_t>(std::lround(oa * 255)));
        }
    }
}

uint8_t Byte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

ui::Color Shade(ui::Color c, float f) {
    return {c.r * f, c.g * f, c.b * f, c.a};
}

// Writes `text` centred on (cx, cy), shrunk to fit `maxW`.
void Label(SDL_Surface* s, Fonts* fonts, const std::string& text, float cx, float cy, float maxW,
           int px, ui::Color color) {
    // Without fonts or text the picture simply stays unlabelled.
    if (!fonts || text.empty()) return;
    TTF_Font* font = fonts->Get(px, true, false, false, false);
    if (!font) return;
    SDL_Color white{255, 255, 255, 255};
    SDL_Surface* t = TTF_RenderUTF8_Blended(font, text.c_str(), white);
    if (!t) return;
    // The text is rendered in white, so multiplying by the colour gives exactly that colour.
    SDL_SetSurfaceColorMod(t, static_cast<uint8_t>(color.r * 255),
                           static_cast<uint8_t>(color.g * 255),
                           static_cast<uint8_t>(color.b * 255));
    SDL_SetSurfaceBlendMode(t, SDL_BLENDMODE_BLEND);
    // Only ever shrinks, and by the same factor both ways: text of 200x40 with room for 128 gets k
    // = 0.64 and becomes 128x25.
    float k = t->w > maxW ? maxW / t->w : 1.0f;
    SDL_Rect dst{static_cast<int>(cx - t->w * k / 2), static_cast<int>(cy - t->h * k / 2),
                 static_cast<int>(t->w * k), static_cast<int>(t->h * k)};
    SDL_BlitScaled(t, nullptr, s, &dst);
    SDL_FreeSurface(t);
}

// Black or white, whichever reads better on `c`.
ui::Color Ink(ui::Color c) {
    // Green weighs most and blue least, close to how bright they look. Pure yellow comes to 0.886
    // and gets dark ink, pure blue to 0.114 and gets white.
    float lum = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
    return lum > 0.6f ? ui::Color{0.08f, 0.08f, 0.1f, 1} : ui::Color{1, 1, 1, 1};
}

}  // namespace

// Each index turns the hue by about the golden angle, so neighbouring numbers get clearly
// different colours. Index 1 lands at 157.5 degrees, which is 2.625 in sixths of the circle: case
// 2, green with some blue. Negative indexes share the colour of 0.
ui::Color IndexColor(int index) {
    float h = std::fmod(std::max(index, 0) * 137.508f + 20.0f, 360.0f) / 60.0f;
    float s = 0.65f, v = 0.9f;
    // c is the span between the strongest and weakest channel, x the channel in between, and m
    // lifts all three so that the strongest reaches v.
    float c = v * s, x = c * (1 - std::abs(std::fmod(h, 2.0f) - 1)), m = v - c;
    float r = 0, g = 0, b = 0;
    switch (static_cast<int>(h)) {
        case 0:
            r = c, g = x;
            break;
        case 1:
            r = x, g = c;
            break;
        case 2:
            g = c, b = x;
            break;
        case 3:
            g = x, b = c;
            break;
        case 4:
            r = x, b = c;
            break;
        default:
            r = c, b = x;
            break;
    }
    return {r + m, g + m, b + m, 1};
}

// The first matching branch wins, so their order is part of the result: a role name as last
// segment comes before any word, and "mask" before "card" or "frame".
PlaceholderInfo ClassifySprite(std::string_view id) {
    PlaceholderInfo info;
    std::string lower = Lower(id);
    info.index = LastNumber(id);
    auto has = [&](const char* word) { return lower.find(word) != std::string::npos; };

    // The whole last segment must be a role name; a name with anything added to it falls through
    // to the word tests.
    if (int role = RoleByName(LastSegment(id)); role != 0) {
        // The word may stand anywhere in the id, so a folder with "card" in its name is enough to
        // turn the icon into a card.
        info.kind = has("card") ? PlaceholderKind::RoleCard : PlaceholderKind::RoleIcon;
        info.index = role;
        info.label = std::string(FTServerCore::Define::strRoles[static_cast<size_t>(role - 1)]);
        info.color = RoleColor(role);
    } else if (has("mask")) {
        info.kind = PlaceholderKind::Mask;
    } else if (has("tomb")) {
        info.kind = PlaceholderKind::Tomb;
    } else if ((has("role") || has("card")) && (has("chaos") || has("cosmos"))) {
        // The face-down card of a night-team mate shows its camp, not a role.
        info.kind = PlaceholderKind::RoleCard;
        const bool evil = has("chaos");
        info.label = evil ? "CHAOS" : "COSMOS";
        info.color =
            FromRgba(evil ? FTServerCore::Define::RedTeam : FTServerCore::Define::BlueTeam);
    } else if ((has("rolecard") || lower.rfind("role", 0) == 0) && info.index >= 0) {
        info.kind = PlaceholderKind::RoleCard;
        // A number without a role name still gives a card, labelled for instance "ROLE 42" and
        // coloured by its index instead of by team.
        auto name = FTServerCore::Define::RoleName(info.index);
        info.label = name ? std::string(*name) : "ROLE " + std::to_string(info.index);
        info.color = FTServerCore::Define::IsRole(info.index) ? RoleColor(info.index)
                                                              : IndexColor(info.index);
    } else if (has("badge") || has("rank")) {
        info.kind = PlaceholderKind::Badge;
    } else if (has("frame")) {
        info.kind = PlaceholderKind::Frame;
    } else if (has("background") || lower == "bg" || lower.rfind("bg_", 0) == 0) {
        info.kind = PlaceholderKind::Background;
    }

    // Kinds that set no size here keep the one PlaceholderInfo starts with.
    switch (info.kind) {
        case PlaceholderKind::Mask:
        case PlaceholderKind::Tomb:
        case PlaceholderKind::Badge:
        case PlaceholderKind::Frame:
            info.color = IndexColor(info.index);
            // An id without a number shows "?" and shares the colour of index 0.
            info.label = info.index >= 0 ? std::to_string(info.index) : "?";
            break;
        case PlaceholderKind::RoleCard:
            info.width = 256;
            info.height = 384;
            break;
        case PlaceholderKind::RoleIcon:
            info.width = info.height = 128;
            break;
        case PlaceholderKind::Background: {
            // The remainder keeps the index small, so the float arithmetic in IndexColor still
            // resolves the hue; a full 32-bit hash would lose it to rounding.
            ui::Color c = IndexColor(static_cast<int>(Hash(id) % 997));
            // Cut to about a third of the brightness, so that controls stand out in front.
            info.color = {c.r * 0.35f, c.g * 0.35f, c.b * 0.35f, 1};
            info.width = 64;
            info.height = 256;
            break;
        }
        case PlaceholderKind::Generic: {
            uint32_t h = Hash(id);
            info.color = IndexColor(static_cast<int>(h % 997));
            info.color = {info.color.r * 0.8f, info.color.g * 0.8f, info.color.b * 0.8f, 1};
            std::string seg = LastSegment(id);
            info.label = seg.size() > 10 ? seg.substr(0, 10) : seg;
            info.width = 96;
            info.height = 96;
            info.sliced = true;
            // Larger than the radius of 20 that MakePlaceholder paints, so the rounded part lies
            // wholly inside the corner.
            info.corner = 24;
            break;
        }
    }
    return info;
}

// Returns a new surface that passes to the caller, or null when it cannot be created. The label is
// left out when there are no fonts.
SDL_Surface* MakePlaceholder(std::string_view id, Fonts* fonts) {
    PlaceholderInfo info = ClassifySprite(id);
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormat(0, info.width, info.height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    // Starts fully transparent, so whatever the shapes leave uncovered stays see-through.
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 0, 0));
    const float w = static_cast<float>(info.width), h = static_cast<float>(info.height);
    const ui::Color c = info.color;
    const ui::Color ink = Ink(c);

    switch (info.kind) {
        case PlaceholderKind::Mask: {
            // A face mask: an oval with two eye holes and the index on the chin.
            Paint(
                s,
                [&](float x, float y) {
                    float face = Ellipse(x, y, w / 2, h / 2, w * 0.40f, h * 0.46f);
                    float eyeL = Ellipse(x, y, w * 0.35f, h * 0.40f, w * 0.09f, h * 0.06f);
                    float eyeR = Ellipse(x, y, w * 0.65f, h * 0.40f, w * 0.09f, h * 0.06f);
                    // Negative only inside the face and outside both eyes, so the eye holes stay
                    // transparent instead of being painted over.
                    return std::max(face, -std::min(eyeL, eyeR));
                },
                c);
            Label(s, fonts, info.label, w / 2, h * 0.70f, w * 0.5f, 64, ink);
            break;
        }
        case PlaceholderKind::Tomb: {
            // A headstone: round top, flat base, the index engraved.
            Paint(
                s,
                [&](float x, float y) {
                    float top = Ellipse(x, y, w / 2, h * 0.40f, w * 0.32f, h * 0.28f);
                    float body = Box(x, y, w / 2, h * 0.62f, w * 0.32f, h * 0.24f, 0);
                    // The smaller distance joins oval and box into one shape, without a seam where
                    // they overlap.
                    return std::min(top, body);
                },
                c);
            // The base slab is painted after the stone and overlaps its foot: the stone reaches
            // down to 0.86 of the height and the slab starts at 0.85, so no gap shows.
            Paint(
                s,
                [&](float x, float y) {
                    return Box(x, y, w / 2, h * 0.90f, w * 0.44f, h * 0.05f, 6);
                },
                Shade(c, 0.6f));
            Label(s, fonts, info.label, w / 2, h * 0.55f, w * 0.5f, 72, ink);
            break;
        }
        case PlaceholderKind::RoleCard: {
            Paint(
                s,
                [&](float x, float y) { return Box(x, y, w / 2, h / 2, w / 2 - 2, h / 2 - 2, 22); },
                Shade(c, 0.55f));
            // The inner box starts 14 pixels in and the outer one 2, which leaves a dark border 12
            // pixels wide.
            Paint(
                s,
                [&](float x, float y) {
                    return Box(x, y, w / 2, h / 2, w / 2 - 14, h / 2 - 14, 14);
                },
                c);
            Label(s, fonts, info.label, w / 2, h / 2, w - 40, 40, ink);
            break;
        }
        case PlaceholderKind::RoleIcon: {
            Paint(
                s,
                [&](float x, float y) { return Ellipse(x, y, w / 2, h / 2, w / 2 - 2, h / 2 - 2); },
                c);
            // A circle of 128 pixels has no room for the full name, so the first two letters stand
            // for it.
            Label(s, fonts, info.label.substr(0, 2), w / 2, h / 2, w * 0.7f, 56, ink);
            break;
        }
        case PlaceholderKind::Badge: {
            // A medal: outer ring in a darker shade, rank number in the middle.
            Paint(
                s,
                [&](float x, float y) { return Ellipse(x, y, w / 2, h / 2, w * 0.46f, h * 0.46f); },
                Shade(c, 0.6f));
            // Painted over the larger disc, so only the outer part of the darker shade remains as
            // the ring.
            Paint(
                s,
                [&](float x, float y) { return Ellipse(x, y, w / 2, h / 2, w * 0.36f, h * 0.36f); },
                c);
            Label(s, fonts, info.label, w / 2, h / 2, w * 0.5f, 80, ink);
            break;
        }
        case PlaceholderKind::Frame: {
            // A border only: the avatar inside stays visible.
            Paint(
                s,
                [&](float x, float y) {
                    float outer = Box(x, y, w / 2, h / 2, w / 2 - 2, h / 2 - 2, 28);
                    float inner = Box(x, y, w / 2, h / 2, w / 2 - 26, h / 2 - 26, 16);
                    // Inside the outer box but outside the inner one: a band 24 pixels wide, from
                    // 2 to 26 pixels in from the edge.
                    return std::max(outer, -inner);
                },
                c);
            // Sits at the lower right, where its 48 pixels of width end 6 short of the right edge.
            Label(s, fonts, info.label, w - 30, h - 20, 48, 22, Ink(c));
            break;
        }
        case PlaceholderKind::Background: {
            // A quiet vertical gradient: it sits behind everything else.
            Paint(
                s, [&](float, float) { return -1.0f; }, Shade(c, 0.7f));
            for (int y = 0; y < s->h; ++y) {
                // Runs from 0.7 of the colour at the top to almost 1.3 at the bottom; row 128 of
                // 256 has the colour itself.
                float k = 0.7f + 0.6f * static_cast<float>(y) / h;
                SDL_Rect row{0, y, s->w, 1};
                SDL_FillRect(
                    s, &row,
                    SDL_MapRGBA(s->format, Byte(c.r * k), Byte(c.g * k), Byte(c.b * k), 255));
            }
            break;
        }
        case PlaceholderKind::Generic: {
            Paint(
                s,
                [&](float x, float y) { return Box(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, 20); },
                c);
            Paint(
                s,
                [&](float x, float y) {
                    float outer = Box(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, 20);
                    // Adding 4 to the distance shrinks the same box by 4 pixels, so what remains
                    // is a rim of that width which follows the rounded corners.
                    return std::max(outer, -(outer + 4));
                },
                Shade(c, 0.7f));
            break;
        }
    }
    return s;
}

// Draws straight onto the given surface, which stays the caller's. Ids that are not role cards,
// and cards numbered 0, are left as they are.
void WriteCardName(SDL_Surface* s, std::string_view id, Fonts* fonts) {
    if (!s || !fonts) return;
    PlaceholderInfo info = ClassifySprite(id);
    if (info.kind != PlaceholderKind::RoleCard || info.index == 0 || info.label.empty()) return;
    const float w = static_cast<float>(s->w), h = static_cast<float>(s->h);
    // The text size follows the picture: a height of 384 gives 28. A height of 100 would give 7,
    // which is below the limit, so no name is written.
    const int px = static_cast<int>(h * 0.075f);
    if (px < 9) return;
    // Near the lower edge and at most 0.84 of the width; a longer name is shrunk by Label to fit.
    Label(s, fonts, info.label, w / 2, h * 0.885f, w * 0.84f, px, {1, 1, 1, 1});
}

}  // namespace app
