#include "app/Renderer.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <cstring>
#include <functional>

#include "app/Fonts.h"
#include "app/Placeholders.h"
#include "app/RendererXform.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "ui/Theme.h"

namespace app {

// Has to run before Draw, which takes positions from WorldRect and does not lay rows out itself;
// Offscreen::Render shows the order.
void LayoutScrollLists(ui::Node& root) {
    root.VisitActive([](ui::Node& n) {
        if (n.kind() == ui::Kind::ScrollList) static_cast<ui::ScrollList&>(n).LayoutRows();
    });
}

// ---------------------------------------------------------------- text layout

struct Renderer::LaidOutText {
    // The smallest unit of a line. x is measured from the start of the line, before alignment, so
    // the same layout can be drawn left, centred or right.
    struct Piece {
        enum Type { Word, Space, Picture } type = Word;
        std::string s;  // word or space characters, or the sprite id
        TTF_Font* font = nullptr;
        ui::Color color;
        float x = 0, w = 0, h = 0, ascent = 0;  // output pixels
    };
    // ascent is the distance from the line's top to its shared baseline and height is the step to
    // the next line. Both are the largest found among the pieces, so mixed font sizes sit on one
    // baseline.
    struct Line {
        std::vector<Piece> pieces;
        float width = 0, ascent = 0, height = 0;
    };
    std::vector<Line> lines;
    // The width of the widest line and the sum of the line heights, in output pixels.
    float width = 0, height = 0;
};

// A node's last layout with what it was made from. A node at the address of
// one that is gone is compared like any other, so it can never be shown a
// layout of a different text.
struct Renderer::CachedLayout {
    bool valid = false;
    std::string text;
    // size is in canvas units, maxW in output pixels, and k is the factor from one to the other. A
    // change of window size changes k and maxW and so forces a new layout.
    float size = 0, maxW = 0, k = 0;
    bool bold = false, wrap = false, parse = false;
    ui::Color color;
    LaidOutText lay;
    uint64_t lastUsed = 0;
};

namespace {

// Length in bytes of the UTF-8 character that starts with `c`: 0xE2 >> 4 is 0xE, so 3 bytes. A
// stray continuation byte counts as 1, so a loop that steps by this result moves forward on
// malformed text too.
size_t Utf8Len(unsigned char c) {
    if (c < 0x80) return 1;
    if ((c >> 5) == 0x6) return 2;
    if ((c >> 4) == 0xE) return 3;
    if ((c >> 3) == 0x1E) return 4;
    return 1;
}

// Width in output pixels, as fonts are opened at their pixel size. A missing font, an empty string
// or a failed measurement counts as 0.
float TextWidth(TTF_Font* font, const std::string& s) {
    int w = 0, h = 0;
    if (!font || s.empty() || TTF_SizeUTF8(font, s.c_str(), &w, &h) != 0) return 0;
    return static_cast<float>(w);
}

// The ink a label drawn on a face of colour `c` reads best in, by contrast
// as the theme measures it (an orange face takes black, a purple one white).
ui::Color InkFor(ui::Color c) {
    return ui::OutlineInk(c);
}

// Clamps before scaling, so a tint outside 0..1 cannot wrap round in the 8-bit result; 0.5 gives
// 128.
uint8_t Byte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

}  // namespace

// ---------------------------------------------------------------- renderer

Renderer::Renderer(SDL_Renderer* sdl, const engine::Resources& resources, Fonts* fonts)
    : sdl_(sdl),
      resources_(resources),
      fonts_(fonts),
      vectors_(sdl, fonts),
      icons_(IconTable::Load(resources)) {
    // An all-white texture lets boxes without a sprite take the same path as pictures, with the
    // tint giving the colour. Blit also compares against white_ to recognise plain rectangles.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
    if (s) {
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 255));
        white_ = SDL_CreateTextureFromSurface(sdl_, s);
        SDL_FreeSurface(s);
    }
    if (white_) SDL_SetTextureBlendMode(white_, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info;
    // Decides whether Sprite keeps the pixels of each picture in memory and whether Blit looks for
    // prescaled copies. If the query fails, the renderer is treated as not being a software one.
    software_ = SDL_GetRendererInfo(sdl_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    MakeDisk();
    SetOutputSize(1080, 1920);
}

// The textures belong to sdl_, which this class does not own, so the Renderer has to be destroyed
// before the SDL_Renderer is.
Renderer::~Renderer() {
    for (auto& [k, c] : sprites_) SDL_DestroyTexture(c.info.tex);
    for (auto& [k, c] : texts_) SDL_DestroyTexture(c.info.tex);
    for (auto& [k, c] : scaled_) SDL_DestroyTexture(c.tex);
    for (auto& [k, c] : sources_) SDL_FreeSurface(c.surface);
    if (white_) SDL_DestroyTexture(white_);
    if (disk_) SDL_DestroyTexture(disk_);
}

// The smaller ratio is taken so that the whole canvas fits, and the spare space is split evenly
// between two opposite sides. The minimum of 1 keeps scale_ above zero, which matters because
// ToCanvas and DrawRich divide by it.
void Renderer::SetOutputSize(int w, int h) {
    outW_ = std::max(w, 1);
    outH_ = std::max(h, 1);
    scale_ = std::min(outW_ / engine::kCanvasWidth, outH_ / engine::kCanvasHeight);
    offX_ = (outW_ - engine::kCanvasWidth * scale_) / 2;
    offY_ = (outH_ - engine::kCanvasHeight * scale_) / 2;
}

// The inverse of the mapping in ToPixels and Blit: takes the letterbox offset off, undoes the
// scale and flips y.
ui::Vec2 Renderer::ToCanvas(float px, float py) const {
    return {(px - offX_) / scale_, engine::kCanvasHeight - (py - offY_) / scale_};
}

// Rounds outwards, so a partly covered pixel counts as inside: a left edge at 10.3 with a width of
// 5.2 gives pixels 10 to 16, a width of 6. The top edge comes from r.y + r.h because canvas y
// grows upwards. Rotation is not taken into account.
SDL_Rect Renderer::ToPixels(const ui::Rect& r) const {
    float x0 = offX_ + r.x * scale_;
    float y0 = offY_ + (engine::kCanvasHeight - (r.y + r.h)) * scale_;
    int ix = static_cast<int>(std::floor(x0)), iy = static_cast<int>(std::floor(y0));
    return {ix, iy, static_cast<int>(std::ceil(x0 + r.w * scale_)) - ix,
            static_cast<int>(std::ceil(y0 + r.h * scale_)) - iy};
}

void Renderer::Draw(ui::Node& root, double time) {
    ++frame_;
    SDL_RenderSetClipRect(sdl_, nullptr);
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
    if (offX_ > 0 || offY_ > 0) SDL_RenderClear(sdl_);  // only the letterbox needs it
    clipStack_.clear();
    // Whatever lies under the last picture that covers the whole canvas
    // opaquely (the lobby's background over the match's, the match's
    // background over the empty canvas) would be drawn only to be painted
    // over: the drawing starts there.
    cover_ = FirstVisibleLayer(root);
    // The canvas itself, so that an empty screen is told apart from the
    // letterbox. Under a cover only its rim, where the cover's edge may round
    // a pixel short.
    SDL_Rect canvas = ToPixels({0, 0, engine::kCanvasWidth, engine::kCanvasHeight});
    SDL_SetRenderDrawColor(sdl_, 24, 24, 32, 255);
    if (!cover_) {
        SDL_RenderFillRect(sdl_, &canvas);
    } else {
        const SDL_Rect rim[4] = {{canvas.x, canvas.y, canvas.w, 2},
                                 {canvas.x, canvas.y + canvas.h - 2, canvas.w, 2},
                                 {canvas.x, canvas.y, 2, canvas.h},
                                 {canvas.x + canvas.w - 2, canvas.y, 2, canvas.h}};
        SDL_RenderFillRects(sdl_, rim, 4);
    }
    DrawNode(root, Xform{}, time);
    cover_ = nullptr;
    SDL_RenderSetClipRect(sdl_, nullptr);
}

bool Renderer::Covers(const ui::Node& n) {
    if (n.kind() != ui::Kind::Image || n.rotation != 0 || n.WorldAlpha() < 1) return false;
    const auto& img = static_cast<const ui::Image&>(n);
    if (img.fillMethod != ui::FillMethod::None && img.fillAmount < 1) return false;
    if (img.preserveAspect || img.cornerRadius > 0) return false;
    const ui::Rect r = n.WorldRect();
    if (r.x > 0 || r.y > 0 || r.x + r.w < engine::kCanvasWidth || r.y + r.h < engine::kCanvasHeight)
        return false;
    if (!img.sprite.empty()) {
        if (IconSprite(img.sprite, 0)) return false;
        const TextureInfo t = Sprite(img.sprite);
        if (!t.tex || !t.opaque || t.sliced) return false;
    }
    return true;
}

const ui::Node* Renderer::FirstVisibleLayer(ui::Node& root) {
    // A cover may sit at any depth, so long as what holds it passes nothing
    // on that would show what it hides: no turn, no clip of a list, no
    // button's press or grey (a fade is in the cover's own world alpha).
    // Searched from the top down, so that nothing under the cover is
    // looked at (nor its picture loaded).
    std::function<const ui::Node*(const ui::Node&, bool)> find = [&](const ui::Node& n,
                                                                     bool held) -> const ui::Node* {
        if (!n.active()) return nullptr;
        const bool passes = held && n.rotation == 0 &&
                            (n.kind() == ui::Kind::Node || n.kind() == ui::Kind::Panel ||
                             n.kind() == ui::Kind::Image);
        const auto& kids = n.children();
        for (auto it = kids.rbegin(); passes && it != kids.rend(); ++it) {
            if (const ui::Node* f = find(**it, passes)) return f;
        }
        return held && Covers(n) ? &n : nullptr;
    };
    return find(root, true);
}

void Renderer::DrawNode(ui::Node& n, const Xform& parent, double time) {
    if (!n.active()) return;
    // Before the cover in drawing order: hidden by it, unless it holds the
    // cover, whose own picture alone is hidden.
    bool hidden = false;
    if (cover_ != nullptr) {
        if (&n == cover_) {
            cover_ = nullptr;
        } else {
            const ui::Node* up = cover_->parent();
            while (up != nullptr && up != &n) up = up->parent();
            if (up == nullptr) return;
            hidden = true;
        }
    }
    ui::Rect r = n.WorldRect();
    // Rows of a scroll list that are scrolled out of view are not drawn at all.
    if (!clipStack_.empty() && parent.angle == 0 && n.rotation == 0 && n.parent() &&
        n.parent()->parent() && n.parent()->parent()->kind() == ui::Kind::ScrollList) {
        SDL_Rect pr = ToPixels(r);
        if (!SDL_HasIntersection(&pr, &clipStack_.back())) return;
    }
    Xform xf = parent.Rotated(n.rotation, {r.x + n.pivot.x * r.w, r.y + n.pivot.y * r.h});
    float alpha = n.WorldAlpha() * parent.fade;
    if (n.kind() == ui::Kind::Button) xf = ButtonState(static_cast<const ui::Button&>(n), r, xf);

    if (alpha > 0.001f && !hidden) {
        switch (n.kind()) {
            case ui::Kind::Text:
                DrawTextNode(static_cast<const ui::Text&>(n), xf, alpha);
                break;
            case ui::Kind::Image:
            case ui::Kind::Button:
            case ui::Kind::ScrollList:
                DrawImage(static_cast<const ui::Image&>(n), xf, alpha);
                break;
            case ui::Kind::TextInput:
                DrawInput(static_cast<const ui::TextInput&>(n), xf, alpha, time);
                break;
            case ui::Kind::Dropdown:
                DrawDropdown(static_cast<const ui::Dropdown&>(n), xf, alpha);
                break;
            case ui::Kind::Toggle:
                DrawToggle(static_cast<const ui::Toggle&>(n), xf, alpha);
                break;
            case ui::Kind::Node:
            case ui::Kind::Panel:
                break;
        }
    }

    bool clip = n.kind() == ui::Kind::ScrollList;
    if (clip) {
        SDL_Rect pr = ToPixels(r);
        if (!clipStack_.empty()) {
            SDL_Rect inter;
            if (!SDL_IntersectRect(&pr, &clipStack_.back(), &inter)) inter = {pr.x, pr.y, 0, 0};
            pr = inter;
        }
        clipStack_.push_back(pr);
        SDL_RenderSetClipRect(sdl_, &clipStack_.back());
    }
    for (const auto& child : n.children()) DrawNode(*child, xf, time);
    if (clip) {
        clipStack_.pop_back();
        SDL_RenderSetClipRect(sdl_, clipStack_.empty() ? nullptr : &clipStack_.back());
    }
}

void Renderer::Blit(SDL_Texture* tex, const SDL_Rect* src, const ui::Rect& dst, ui::Color c,
                    const Xform& xf) {
    if (!tex || dst.w <= 0 || dst.h <= 0 || c.a <= 0) return;
    ui::Vec2 centre = xf.Apply({dst.x + dst.w / 2, dst.y + dst.h / 2});
    SDL_FRect fr;
    fr.w = dst.w * scale_ * xf.k;
    fr.h = dst.h * scale_ * xf.k;
    fr.x = offX_ + centre.x * scale_ - fr.w / 2;
    fr.y = offY_ + (engine::kCanvasHeight - centre.y) * scale_ - fr.h / 2;
    if (tex == white_ && xf.angle == 0) {
        // Plain rectangles are filled, not stretched from a tiny texture: the
        // software renderer loses a scaled copy that is partly clipped.
        const SDL_Color col{Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)};
        if (col.a < 255 && BlendFill(fr, col)) return;
        SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(sdl_, col.r, col.g, col.b, col.a);
        SDL_RenderFillRectF(sdl_, &fr);
        return;
    }
    if (software_ && xf.angle == 0 && src == nullptr) {
        // A text drawn at its own size: its coverage in the colour, by hand.
        auto cov = coverage_.find(tex);
        if (cov != coverage_.end() && std::abs(fr.w - static_cast<float>(cov->second.w)) < 0.01f &&
            std::abs(fr.h - static_cast<float>(cov->second.h)) < 0.01f &&
            BlendFill(fr, {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}, &cov->second))
            return;
    }
    bool opaque = false;
    if (software_ && xf.angle == 0) {
        int w = static_cast<int>(std::lround(fr.w)), h = static_cast<int>(std::lround(fr.h));
        if (SDL_Texture* scaled = Prescaled(tex, src, w, h, opaque)) {
            tex = scaled;
            src = nullptr;
            fr.w = static_cast<float>(w);
            fr.h = static_cast<float>(h);
            fr.x = std::round(fr.x);
            fr.y = std::round(fr.y);
        }
    }
    SDL_SetTextureColorMod(tex, Byte(c.r), Byte(c.g), Byte(c.b));
    SDL_SetTextureAlphaMod(tex, Byte(c.a));
    // An opaque picture drawn untinted needs no blending: a plain copy.
    bool plain = opaque && c.a >= 0.999f && c.r >= 0.999f && c.g >= 0.999f && c.b >= 0.999f;
    SDL_SetTextureBlendMode(tex, plain ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    if (xf.angle == 0) {
        SDL_RenderCopyF(sdl_, tex, src, &fr);
    } else {
        // SDL turns clockwise on a y-down screen; ours is counter-clockwise with y up.
        SDL_RenderCopyExF(sdl_, tex, src, &fr, -xf.angle, nullptr, SDL_FLIP_NONE);
    }
}

namespace {

// Blends colour `c` over `n` pixels of a row (A, R, G, B from the top byte
// down), at its alpha times `mask` when there is one (a text's coverage), in
// SDL's own arithmetic, so the picture is the one its blended fill and tinted
// copy make: a = mask * alpha / 255, d = s * a / 255 + d * (255 - a) / 255,
// each quotient cut down, the alpha channel with s = 255. Four pixels at a
// time where the processor has the lanes; a text's empty pixels are passed
// over four at a time.
void BlendRow(uint32_t* row, int n, const uint8_t* mask, SDL_Color c) {
    auto div255 = [](uint32_t t) { return (t + 1 + (t >> 8)) >> 8; };  // t / 255, t < 65281
    auto one = [&](uint32_t d, uint32_t a) {
        const uint32_t inv = 255 - a;
        auto ch = [&](int shift, uint32_t s) {
            return (div255(s * a) + div255(((d >> shift) & 0xFF) * inv)) << shift;
        };
        return ch(0, c.b) | ch(8, c.g) | ch(16, c.r) | ch(24, 255);
    };
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i oneLane = _mm_set1_epi16(1);
    const __m128i ink = _mm_set_epi16(255, c.r, c.g, c.b, 255, c.r, c.g, c.b);
    const __m128i full = _mm_set1_epi16(255);
    auto div = [&](__m128i t) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, oneLane), _mm_srli_epi16(t, 8)), 8);
    };
    // Two pixels in 16-bit lanes (blue, green, red, alpha), each at its alpha.
    auto two = [&](__m128i d, __m128i a) {
        const __m128i inv = _mm_sub_epi16(full, a);
        return _mm_add_epi16(div(_mm_mullo_epi16(ink, a)), div(_mm_mullo_epi16(d, inv)));
    };
    if (mask == nullptr) {
        const __m128i a = _mm_set1_epi16(c.a);
        for (; x + 4 <= n; x += 4) {
            auto* at = reinterpret_cast<__m128i*>(row + x);
            const __m128i p = _mm_loadu_si128(at);
            _mm_storeu_si128(at, _mm_packus_epi16(two(_mm_unpacklo_epi8(p, zero), a),
                                                  two(_mm_unpackhi_epi8(p, zero), a)));
        }
    } else {
        const __m128i ka = _mm_set1_epi16(c.a);
        for (; x + 4 <= n; x += 4) {
            uint32_t m4;
            std::memcpy(&m4, mask + x, 4);
            if (m4 == 0) continue;
            // Each pixel's coverage in its four lanes, times the colour's alpha.
            const __m128i m16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(m4)), zero);
            const __m128i m32 = _mm_unpacklo_epi16(m16, m16);
            const __m128i alo = div(_mm_mullo_epi16(_mm_unpacklo_epi32(m32, m32), ka));
            const __m128i ahi = div(_mm_mullo_epi16(_mm_unpackhi_epi32(m32, m32), ka));
            auto* at = reinterpret_cast<__m128i*>(row + x);
            const __m128i p = _mm_loadu_si128(at);
            _mm_storeu_si128(at, _mm_packus_epi16(two(_mm_unpacklo_epi8(p, zero), alo),
                                                  two(_mm_unpackhi_epi8(p, zero), ahi)));
        }
    }
#endif
    for (; x < n; ++x) {
        const uint32_t a = mask ? div255(mask[x] * uint32_t{c.a}) : c.a;
        if (a != 0) row[x] = one(row[x], a);
    }
}

}  // namespace

SDL_Surface* Renderer::OwnTarget() {
    if (!software_ || !ownBlending_ || SDL_GetRenderTarget(sdl_) != nullptr) return nullptr;
    SDL_Surface* dst = target_;
    if (dst == nullptr) {
        // A window's software renderer draws into the window's surface.
        SDL_Window* window = SDL_RenderGetWindow(sdl_);
        dst = window ? SDL_GetWindowSurface(window) : nullptr;
        int w = 0, h = 0;
        if (dst && (SDL_GetRendererOutputSize(sdl_, &w, &h) != 0 || w != dst->w || h != dst->h))
            dst = nullptr;
    }
    if (dst == nullptr || SDL_MUSTLOCK(dst) ||
        (dst->format->format != SDL_PIXELFORMAT_ARGB8888 &&
         dst->format->format != SDL_PIXELFORMAT_RGB888))
        return nullptr;
    return dst;
}

bool Renderer::BlendFill(const SDL_FRect& fr, SDL_Color c, const Coverage* mask) {
    SDL_Surface* dst = OwnTarget();
    if (dst == nullptr) return false;
    if (c.a == 0) return true;
    // The pixels SDL's own drawing of this rectangle would cover, inside the clip.
    const int x0 = static_cast<int>(fr.x), y0 = static_cast<int>(fr.y);
    SDL_Rect r{x0, y0, mask ? mask->w : std::max(1, static_cast<int>(fr.w)),
               mask ? mask->h : std::max(1, static_cast<int>(fr.h))};
    SDL_Rect bounds{0, 0, dst->w, dst->h};
    if (SDL_RenderIsClipEnabled(sdl_)) {
        SDL_Rect clip;
        SDL_RenderGetClipRect(sdl_, &clip);
        if (!SDL_IntersectRect(&bounds, &clip, &bounds)) return true;
    }
    if (!SDL_IntersectRect(&r, &bounds, &r)) return true;
    // What SDL has queued must land first.
    SDL_RenderFlush(sdl_);
    for (int y = r.y; y < r.y + r.h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) +
                                                static_cast<std::ptrdiff_t>(y) * dst->pitch) +
                    r.x;
        const uint8_t* m =
            mask ? mask->alpha.data() + static_cast<std::size_t>(y - y0) * mask->w + (r.x - x0)
                 : nullptr;
        BlendRow(row, r.w, m, c);
    }
    return true;
}

void Renderer::BlitSliced(const TextureInfo& t, const ui::Rect& dst, ui::Color c, const Xform& xf) {
    // Corners keep their size in canvas units (at most half the box), edges
    // and middle stretch.
    const int k = std::min({t.corner, t.w / 2, t.h / 2});
    const float cu = std::min({static_cast<float>(k), dst.w / 2, dst.h / 2});
    const int sx[4] = {0, k, t.w - k, t.w};
    const int sy[4] = {0, k, t.h - k, t.h};
    // Canvas y grows upwards, texture rows downwards.
    const float dx[4] = {dst.x, dst.x + cu, dst.x + dst.w - cu, dst.x + dst.w};
    const float dy[4] = {dst.y + dst.h, dst.y + dst.h - cu, dst.y + cu, dst.y};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            SDL_Rect src{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
            ui::Rect d{dx[col], dy[row + 1], dx[col + 1] - dx[col], dy[row] - dy[row + 1]};
            if (src.w <= 0 || src.h <= 0 || d.w <= 0 || d.h <= 0) continue;
            Blit(t.tex, &src, d, c, xf);
        }
    }
    if (!t.label.empty() && fonts_) {
        // The tint multiplies the texture's colour when drawn, so the ink is chosen against that
        // product and not against the untinted colour.
        ui::Color box{t.color.r * c.r, t.color.g * c.g, t.color.b * c.b, 1};
        ui::Color ink = InkFor(box);
        ink.a = c.a;
        // Fits the label by height and by a rough width per byte of text: 20 bytes in a box of 200
        // x 60 give min(24, 200 / 20 * 1.6) = 16. Labels under 3 bytes count as 3, so a single
        // digit does not become huge.
        float size =
            std::clamp(std::min(dst.h * 0.4f, dst.w / std::max<float>(3, t.label.size()) * 1.6f),
                       10.0f, 44.0f);
        DrawRich(t.label, {dst.x + 4, dst.y, std::max(0.0f, dst.w - 8), dst.h}, size, false, ink,
                 ui::HAlign::Center, ui::VAlign::Middle, false, 1.0f, xf, false);
    }
}

SDL_Texture* Renderer::Prescaled(SDL_Texture* tex, const SDL_Rect* src, int w, int h,
                                 bool& opaque) {
    auto it = sources_.find(tex);
    if (it == sources_.end() || w <= 0 || h <= 0 || w > 4096 || h > 4096) return nullptr;
    SDL_Surface* from = it->second.surface;
    SDL_Rect s = src ? *src : SDL_Rect{0, 0, from->w, from->h};
    opaque = it->second.opaque;
    if (s.w == w && s.h == h && !src) return nullptr;  // already 1:1
    std::string key = std::to_string(reinterpret_cast<uintptr_t>(tex)) + ':' + std::to_string(s.x) +
                      ',' + std::to_string(s.y) + ',' + std::to_string(s.w) + ',' +
                      std::to_string(s.h) + '>' + std::to_string(w) + 'x' + std::to_string(h);
    Scaled& e = scaled_[key];
    e.lastUsed = frame_;
    // A size seen once may be a tween passing through: build only for sizes that stay.
    if (!e.tex && ++e.uses >= 2) {
        SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (out) {
            if (SDL_SoftStretchLinear(from, &s, out, nullptr) != 0) {
                SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_NONE);
                SDL_BlitScaled(from, &s, out, nullptr);
            }
            e.tex = SDL_CreateTextureFromSurface(sdl_, out);
            if (e.tex) {
                e.pixels = static_cast<std::size_t>(w) * h;
                ++scaledMade_;
            }
            SDL_FreeSurface(out);
        }
    }
    return e.tex;
}

void Renderer::FillRect(const ui::Rect& r, ui::Color c) {
    Blit(white_, nullptr, r, c, Xform{});
}

Renderer::TextureInfo Renderer::Sprite(const std::string& id, int w, int h) {
    if (auto icon = IconSprite(id, 0)) return *icon;
    auto it = sprites_.find(id);
    if (it != sprites_.end()) {
        it->second.lastUsed = frame_;
        return AtSize(id, it->second.info, w, h);
    }
    SDL_Surface* surf = nullptr;
    bool vector = false;
    if (auto svg = VectorSpriteFile(resources_, id)) {
        surf = vectors_.Open(id, *svg);
        vector = surf != nullptr;
    } else if (auto file = resources_.SpriteFile(id)) {
        surf = IMG_Load(file->string().c_str());
        if (!surf)
            engine::Log("sprite {}: picture {} unreadable ({}), drawing a placeholder", id,
                        file->string(), IMG_GetError());
    } else {
        engine::Log("sprite {}: no picture, drawing a placeholder", id);
    }
    TextureInfo info;
    if (!surf) {
        surf = MakePlaceholder(id, fonts_);
        PlaceholderInfo p = ClassifySprite(id);
        if (p.sliced) {
            info.sliced = true;
            info.corner = p.corner;
            info.label = p.label;
            info.color = p.color;
        }
    }
    if (surf && surf->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(surf);
        surf = rgba;
    }
    if (surf) {
        info.tex = SDL_CreateTextureFromSurface(sdl_, surf);
        info.w = info.ownW = surf->w;
        info.h = info.ownH = surf->h;
        if (vector) vectors_.OwnSize(id, info.ownW, info.ownH);
        info.opaque = true;
        for (int y = 0; y < surf->h && info.opaque; ++y) {
            // ARGB8888 words: alpha is the top byte.
            const auto* row = reinterpret_cast<const uint32_t*>(
                static_cast<const uint8_t*>(surf->pixels) + y * surf->pitch);
            for (int x = 0; x < surf->w; ++x) {
                if ((row[x] >> 24) != 255) {
                    info.opaque = false;
                    break;
                }
            }
        }
        if (software_ && info.tex) {
            sources_[info.tex] = {surf, info.opaque};
        } else {
            SDL_FreeSurface(surf);
        }
    }
    info.vector = vector && info.tex;
    // Kept for the whole run: sprites are few and reloading them is what costs.
    sprites_[id] = {info, frame_};
    return AtSize(id, info, w, h);
}

Renderer::TextureInfo Renderer::AtSize(const std::string& id, TextureInfo info, int w, int h) {
    if (!info.vector || w <= 0 || h <= 0) return info;
    // Failing at one size, the picture at its own size is stretched instead.
    if (SDL_Texture* tex = vectors_.Get(id, w, h, frame_)) {
        info.tex = tex;
        info.w = w;
        info.h = h;
        // The pixels made for this size are not scanned for alpha, so they must not count as
        // opaque.
        info.opaque = false;
    }
    return info;
}

void Renderer::DrawImage(const ui::Image& img, const Xform& xf, float alpha) {
    if (DrawIcon(img, xf, alpha)) return;
    ui::Rect r = img.WorldRect();
    ui::Color c = img.color;
    if (img.kind() == ui::Kind::Button && !static_cast<const ui::Button&>(img).interactable) {
        c = ui::DisabledFace(c);
    }
    c.a = alpha;
    SDL_Texture* tex = white_;
    float tw = 1, th = 1;
    if (!img.sprite.empty()) {
        TextureInfo t = Sprite(img.sprite);
        if (!t.tex) return;
        tw = static_cast<float>(t.w);
        th = static_cast<float>(t.h);
        if (img.preserveAspect && t.ownW > 0 && t.ownH > 0 && r.w > 0 && r.h > 0) {
            const auto ow = static_cast<float>(t.ownW), oh = static_cast<float>(t.ownH);
            float k = std::min(r.w / ow, r.h / oh);
            float w = ow * k, h = oh * k;
            r = {r.x + (r.w - w) / 2, r.y + (r.h - h) / 2, w, h};
        }
        if (t.vector) {
            t = Sprite(img.sprite, static_cast<int>(std::lround(r.w * scale_)),
                       static_cast<int>(std::lround(r.h * scale_)));
            tw = static_cast<float>(t.w);
            th = static_cast<float>(t.h);
        }
        tex = t.tex;
    }
    float fill = std::clamp(img.fillAmount, 0.0f, 1.0f);
    if (img.fillMethod == ui::FillMethod::None || fill >= 1.0f) {
        if (tex != white_) {
            TextureInfo t = Sprite(img.sprite);
            // Turned, the slices would show their seams: one stretched piece then.
            if (t.sliced && xf.angle == 0) {
                // A control that shows its own label needs no second one.
                for (const auto& child : img.children()) {
                    if (child->active() && child->kind() == ui::Kind::Text) t.label.clear();
                }
                BlitSliced(t, r, c, xf);
                return;
            }
        }
        if (tex == white_ && img.cornerRadius > 0) {
            DrawRounded(r, img.cornerRadius, c, xf);
            return;
        }
        Blit(tex, nullptr, r, c, xf);
        return;
    }
    if (fill <= 0) return;
    SDL_Rect src;
    ui::Rect dst = r;
    if (img.fillMethod == ui::FillMethod::Horizontal) {
        // Fills from the left edge.
        src = {0, 0, std::max(1, static_cast<int>(std::lround(tw * fill))), static_cast<int>(th)};
        dst.w = r.w * fill;
    } else {
        // Fills from the bottom edge (texture rows run top-down).
        int h = std::max(1, static_cast<int>(std::lround(th * fill)));
        src = {0, static_cast<int>(th) - h, static_cast<int>(tw), h};
        dst.h = r.h * fill;
    }
    Blit(tex, tex == white_ ? nullptr : &src, dst, c, xf);
}

Renderer::TextureInfo Renderer::TextTexture(void* fontPtr, const std::string& s) {
    auto* font = static_cast<TTF_Font*>(fontPtr);
    std::string key = std::to_string(reinterpret_cast<uintptr_t>(font)) + '\x1f' + s;
    auto it = texts_.find(key);
    if (it != texts_.end()) {
        it->second.lastUsed = frame_;
        return it->second.info;
    }
    TextureInfo info;
    // Rendered white, tinted at draw time, so a colour change needs no new texture.
    SDL_Surface* surf = TTF_RenderUTF8_Blended(font, s.c_str(), SDL_Color{255, 255, 255, 255});
    if (surf) {
        info.tex = SDL_CreateTextureFromSurface(sdl_, surf);
        info.w = surf->w;
        info.h = surf->h;
        // The software renderer blends a text itself from its coverage.
        if (software_ && info.tex && surf->format->format == SDL_PIXELFORMAT_ARGB8888 &&
            !SDL_MUSTLOCK(surf)) {
            Coverage& cov = coverage_[info.tex];
            cov.w = surf->w;
            cov.h = surf->h;
            cov.alpha.resize(static_cast<std::size_t>(surf->w) * surf->h);
            for (int y = 0; y < surf->h; ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(
                    static_cast<const uint8_t*>(surf->pixels) + y * surf->pitch);
                for (int x = 0; x < surf->w; ++x)
                    cov.alpha[static_cast<std::size_t>(y) * surf->w + x] =
                        static_cast<uint8_t>(row[x] >> 24);
            }
        }
        SDL_FreeSurface(surf);
    }
    texts_[key] = {info, frame_};
    return info;
}

void Renderer::Trim() {
    vectors_.Trim(frame_);
    // Sizes are kept for a few seconds, so that a picture pulsing through a
    // few sizes (a seat's tween) finds each one ready when it comes back;
    // past the budget of pixels the least recently drawn go first.
    std::size_t held = 0;
    for (auto it = scaled_.begin(); it != scaled_.end();) {
        if (frame_ - it->second.lastUsed > kScaledFrames) {
            if (it->second.tex) SDL_DestroyTexture(it->second.tex);
            it = scaled_.erase(it);
        } else {
            held += it->second.pixels;
            ++it;
        }
    }
    if (held > kScaledPixels) {
        std::vector<std::pair<uint64_t, std::string>> byAge;
        for (const auto& [key, e] : scaled_)
            if (e.tex) byAge.emplace_back(e.lastUsed, key);
        std::sort(byAge.begin(), byAge.end());
        for (const auto& [used, key] : byAge) {
            if (held <= kScaledPixels) break;
            Scaled& e = scaled_[key];
            held -= e.pixels;
            SDL_DestroyTexture(e.tex);
            scaled_.erase(key);
        }
    }
    for (auto it = layouts_.begin(); it != layouts_.end();) {
        if (frame_ - it->second->lastUsed > 120)
            it = layouts_.erase(it);
        else
            ++it;
    }
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (frame_ - it->second.lastUsed > 120) {
            coverage_.erase(it->second.info.tex);
            SDL_DestroyTexture(it->second.info.tex);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

float Renderer::Width(void* fontPtr, const std::string& s) {
    // Measuring is the dearest part of laying out text, and the same words
    // come back every frame.
    std::string key = std::to_string(reinterpret_cast<uintptr_t>(fontPtr)) + '\x1f' + s;
    auto it = widths_.find(key);
    if (it != widths_.end()) return it->second;
    // Dropping the whole table costs no more than measuring again, as it holds plain numbers and
    // owns nothing.
    if (widths_.size() > 50000) widths_.clear();
    float w = TextWidth(static_cast<TTF_Font*>(fontPtr), s);
    widths_.emplace(std::move(key), w);
    return w;
}

void Renderer::DrawTextNode(const ui::Text& t, const Xform& xf, float alpha) {
    ui::Color c = t.color;
    c.a = alpha;
    // The node's address is passed as the owner, so its layout is kept between frames. The
    // rectangle is already in world size; the font size is not, hence the separate scale.
    DrawRich(t.text, t.WorldRect(), t.fontSize, t.bold, c, t.halign, t.valign, t.wrap,
             t.WorldScale().y, xf, true, &t, t.outline);
}

void Renderer::DrawLabel(const std::string& richText, const ui::Rect& r, float size, ui::Color c,
                         ui::HAlign h, ui::VAlign v, bool wrap) {
    DrawRich(richText, r, size, false, c, h, v, wrap, 1.0f, Xform{});
}

namespace {

// Splits a run of characters into words and runs of spaces.
void Tokens(const std::string& s, const std::function<void(std::string, bool space)>& out) {
    // Runs alternate between words and spaces, and joined together they give back the input: "a
    // b" comes out as "a", "  ", "b". Other characters, line feeds among them, count as part of a
    // word.
    size_t i = 0;
    while (i < s.size()) {
        bool space = s[i] == ' ' || s[i] == '\t';
        size_t j = i;
        while (j < s.size() && ((s[j] == ' ' || s[j] == '\t') == space)) ++j;
        out(s.substr(i, j - i), space);
        i = j;
    }
}

}  // namespace

Renderer::LaidOutText Renderer::LayOut(const std::string& text, float size, bool bold,
                                       ui::Color color, bool wrap, float maxW, float k,
                                       bool parse) {
    // Breaks the text into styled runs, the runs into words and spaces, and hands these to
    // `place`, which puts each on the current line or starts a new one. All measures are output
    // pixels. fonts_ must be set, which DrawRich checks before calling.
    std::vector<RichRun> runs;
    if (parse) {
        runs = ParseRichText(text, size, bold);
    } else {
        RichRun plain;
        plain.text = text;
        plain.style.size = size;
        plain.style.bold = bold;
        runs.push_back(std::move(plain));
    }

    using Piece = LaidOutText::Piece;
    LaidOutText lay;
    lay.lines.emplace_back();
    TTF_Font* lastFont = nullptr;

    auto fontFor = [&](const RichStyle& st) {
        return fonts_->Get(static_cast<int>(std::lround(st.size * k)), st.bold, st.italic,
                           st.underline, st.strike);
    };
    // Takes the maximum, so a line with one large word is as tall as that word needs.
    auto grow = [&](LaidOutText::Line& line, TTF_Font* f) {
        if (!f) return;
        line.ascent = std::max(line.ascent, static_cast<float>(TTF_FontAscent(f)));
        line.height = std::max(line.height, static_cast<float>(TTF_FontLineSkip(f)));
    };
    auto newLine = [&]() {
        auto& prev = lay.lines.back();
        // Spaces at the end of a line are taken off again, otherwise centred and right-aligned
        // lines would sit too far left. A line left without any height borrows that of the last
        // font used.
        while (!prev.pieces.empty() && prev.pieces.back().type == Piece::Space) {
            prev.width -= prev.pieces.back().w;
            prev.pieces.pop_back();
        }
        if (prev.height == 0) grow(prev, lastFont);
        lay.lines.emplace_back();
    };
    auto place = [&](Piece p, bool wrapped) {
        auto* line = &lay.lines.back();
        // With maxW 100 and 80 already used, a word of 30 moves to the next line. An empty line
        // takes any piece, however wide, so no blank line is made ahead of an oversized one.
        if (wrap && p.type != Piece::Space && !line->pieces.empty() && line->width + p.w > maxW) {
            newLine();
            line = &lay.lines.back();
        }
        // When wrapping, spaces that would open a later line are dropped, so that line starts
        // flush. Leading spaces on the first line stay, and without wrapping all of them do.
        if (p.type == Piece::Space && line->pieces.empty() && (wrapped || lay.lines.size() > 1) &&
            wrap)
            return;
        p.x = line->width;
        line->width += p.w;
        line->ascent = std::max(line->ascent, p.ascent);
        if (p.font) grow(*line, p.font);
        line->height = std::max(line->height, p.h);
        line->pieces.push_back(std::move(p));
    };

    for (const RichRun& run : runs) {
        TTF_Font* font = fontFor(run.style);
        if (!font) continue;
        lastFont = font;
        ui::Color pc = run.style.hasColor ? run.style.color : color;
        // A run with its own colour still fades with the text: alpha 0.5 in the run and 0.5 in the
        // text give 0.25.
        pc.a = run.style.hasColor ? run.style.color.a * color.a : color.a;
        if (run.type == RichRun::Type::Break) {
            // A break on an empty line gives that line the height of the current font, so two
            // breaks in a row leave a visible gap.
            if (lay.lines.back().height == 0) grow(lay.lines.back(), font);
            newLine();
            continue;
        }
        if (run.type == RichRun::Type::Sprite) {
            Piece p;
            p.type = Piece::Picture;
            p.s = run.text;
            // SDL_ttf gives the descent as a negative number, so this is the full glyph height: 30
            // - (-8) = 38. The picture is a square of that side, standing on the same baseline as
            // the text.
            p.h = static_cast<float>(TTF_FontAscent(font) - TTF_FontDescent(font));
            p.w = p.h;
            p.ascent = static_cast<float>(TTF_FontAscent(font));
            // Pictures keep their own colours; only the alpha of the text applies.
            p.color = {1, 1, 1, color.a};
            place(std::move(p), false);
            continue;
        }
        Tokens(run.text, [&](std::string tok, bool space) {
            Piece p;
            p.type = space ? Piece::Space : Piece::Word;
            p.font = font;
            p.color = pc;
            p.ascent = static_cast<float>(TTF_FontAscent(font));
            p.w = Width(font, tok);
            if (!space && wrap && p.w > maxW && maxW > 0) {
                // A word longer than the line: cut it where it stops fitting.
                size_t i = 0;
                bool first = true;
                while (i < tok.size()) {
                    size_t j = i, fit = i;
                    // The first part may use what is left of the current line; later parts have a
                    // full line each.
                    float room = lay.lines.back().pieces.empty() || !first
                                     ? maxW
                                     : maxW - lay.lines.back().width;
                    while (j < tok.size()) {
                        size_t nj =
                            std::min(tok.size(), j + Utf8Len(static_cast<unsigned char>(tok[j])));
                        // Grows the part one whole UTF-8 character at a time, so no character is
                        // split. `fit > i` lets the first character through even when it is too
                        // wide, without which the outer loop would never advance.
                        if (TextWidth(font, tok.substr(i, nj - i)) > room && fit > i) break;
                        fit = j = nj;
                    }
                    Piece part = p;
                    part.s = tok.substr(i, fit - i);
                    // Measured directly and not through Width, so the many fragments tried here do
                    // not fill the table of widths.
                    part.w = TextWidth(font, part.s);
                    place(std::move(part), !first);
                    first = false;
                    i = fit;
                }
                return;
            }
            p.s = std::move(tok);
            place(std::move(p), false);
        });
    }
    // Closes the last line in the same way as the others, trimming and height included, and then
    // removes the empty one this opens.
    newLine();
    lay.lines.pop_back();

    for (const auto& line : lay.lines) {
        lay.width = std::max(lay.width, line.width);
        lay.height += line.height;
    }
    return lay;
}

void Renderer::DrawRich(const std::string& text, const ui::Rect& r, float size, bool bold,
                        ui::Color color, ui::HAlign halign, ui::VAlign valign, bool wrap,
                        float worldScale, const Xform& xf, bool parse, const void* owner,
                        float outline) {
    if (!fonts_ || text.empty()) return;
    const float k = scale_ * (worldScale > 0 ? worldScale : 1.0f);  // canvas units -> output pixels
    const float maxW = r.w * scale_;
    using Piece = LaidOutText::Piece;
    // Laying a text out measures every word of it: a node whose text, size
    // and style did not change since it was last drawn keeps its layout (a
    // full match chat took most of a frame to lay out again every frame).
    LaidOutText fresh;
    const LaidOutText* shown = &fresh;
    if (owner != nullptr) {
        auto& slot = layouts_[owner];
        if (!slot) slot = std::make_unique<CachedLayout>();
        CachedLayout& c = *slot;
        const bool same = c.valid && c.text == text && c.size == size && c.bold == bold &&
                          c.color == color && c.wrap == wrap && c.maxW == maxW && c.k == k &&
                          c.parse == parse;
        if (!same) {
            c.lay = LayOut(text, size, bold, color, wrap, maxW, k, parse);
            c.text = text;
            c.size = size;
            c.bold = bold;
            c.color = color;
            c.wrap = wrap;
            c.maxW = maxW;
            c.k = k;
            c.parse = parse;
            c.valid = true;
            ++layoutsMade_;
        }
        c.lastUsed = frame_;
        shown = &c.lay;
    } else {
        fresh = LayOut(text, size, bold, color, wrap, maxW, k, parse);
        ++layoutsMade_;
    }
    const LaidOutText& lay = *shown;

    // Placement in output pixels from the rectangle's top-left corner.
    const float boxH = r.h * scale_;
    float top = 0;
    if (valign == ui::VAlign::Middle) top = (boxH - lay.height) / 2;
    if (valign == ui::VAlign::Bottom) top = boxH - lay.height;

    auto toCanvas = [&](float lx, float ly, float w, float h) {
        return ui::Rect{r.x + lx / scale_, r.y + r.h - (ly + h) / scale_, w / scale_, h / scale_};
    };

    // An outline is every glyph drawn first in its ring ink at eight offsets,
    // all lines of it before any fill, so no ring lies over a neighbour's glyph.
    const float ring = outline * k;  // output pixels
    // Lines wholly outside the clip are passed over (a long chat is one text
    // of which a few lines show). Only an unturned text is placed so simply:
    // then output rows follow canvas rows by the transform's scale.
    float viewTop = 0, viewBottom = static_cast<float>(outH_);
    if (!clipStack_.empty()) {
        viewTop = static_cast<float>(clipStack_.back().y);
        viewBottom = viewTop + static_cast<float>(clipStack_.back().h);
    }
    const bool cull = xf.angle == 0;
    auto rowOf = [&](float ly) {  // output row of a layout row
        const float cy = xf.Apply({r.x, r.y + r.h - ly / scale_}).y;
        return offY_ + (engine::kCanvasHeight - cy) * scale_;
    };
    for (int pass = ring > 0 ? 0 : 1; pass < 2; ++pass) {
        float y = top;
        for (const auto& line : lay.lines) {
            if (cull) {
                // A glyph may reach a little past its line, and a ring further.
                const float margin = line.height / 2 + ring + 2;
                if (rowOf(y + line.height) + margin * xf.k < viewTop) {
                    y += line.height;
                    continue;
                }
                if (rowOf(y) - margin * xf.k > viewBottom) break;
            }
            float x0 = 0;
            if (halign == ui::HAlign::Center) x0 = (maxW - line.width) / 2;
            if (halign == ui::HAlign::Right) x0 = maxW - line.width;
            const float baseline = y + line.ascent;
            for (size_t i = 0; i < line.pieces.size();) {
                const Piece& p = line.pieces[i];
                if (p.type == Piece::Picture) {
                    TextureInfo t = Sprite(p.s, static_cast<int>(std::lround(p.w)),
                                           static_cast<int>(std::lround(p.h)));
                    if (pass == 1)
                        Blit(t.tex, nullptr, toCanvas(x0 + p.x, baseline - p.ascent, p.w, p.h),
                             p.color, xf);
                    ++i;
                    continue;
                }
                // Neighbouring pieces of one font and colour go out as one texture.
                std::string s = p.s;
                size_t j = i + 1;
                while (j < line.pieces.size() && line.pieces[j].type != Piece::Picture &&
                       line.pieces[j].font == p.font && line.pieces[j].color == p.color) {
                    s += line.pieces[j].s;
                    ++j;
                }
                TextureInfo t = TextTexture(p.font, s);
                if (t.tex) {
                    const ui::Rect at = toCanvas(x0 + p.x, baseline - p.ascent,
                                                 static_cast<float>(t.w), static_cast<float>(t.h));
                    if (pass == 1) {
                        Blit(t.tex, nullptr, at, p.color, xf);
                    } else {
                        ui::Color ink = ui::OutlineInk(p.color);
                        ink.a = p.color.a;
                        const float u = ring / scale_;  // back to canvas units
                        for (int dy = -1; dy <= 1; ++dy) {
                            for (int dx = -1; dx <= 1; ++dx) {
                                if (dx == 0 && dy == 0) continue;
                                Blit(t.tex, nullptr,
                                     {at.x + static_cast<float>(dx) * u,
                                      at.y + static_cast<float>(dy) * u, at.w, at.h},
                                     ink, xf);
                            }
                        }
                    }
                }
                i = j;
            }
            y += line.height;
        }
    }
}

void Renderer::DrawInput(const ui::TextInput& in, const Xform& xf, float alpha, double time) {
    DrawImage(in, xf, alpha);
    ui::Rect r = in.WorldRect();
    // A narrow field gets a smaller margin: 80 wide gives 10, and from 128 on it stays at 16.
    const float pad = std::min(16.0f, r.w / 8);
    ui::Rect inner{r.x + pad, r.y, std::max(0.0f, r.w - 2 * pad), r.h};
    const float size = std::clamp(r.h * 0.45f, 18.0f, 64.0f);
    ui::Color ink = InkFor(in.color);
    ink.a = alpha;
    bool empty = in.text().empty();
    ui::Color c = ink;
    if (empty) c.a *= 0.5f;
    // What the player typed is shown as typed, tags and all.
    const std::string& shown = empty ? in.placeholder : in.text();
    float textW = 0;
    if (fonts_ && !shown.empty()) {
        // Must ask for the same pixel size as DrawRich does below, or the caret would drift away
        // from the end of the text.
        if (TTF_Font* f = fonts_->Get(static_cast<int>(std::lround(size * scale_)), false, false,
                                      false, false)) {
            textW = TextWidth(f, shown) / scale_;
        }
    }
    // Long input scrolls so that the end (where the caret is) stays in view.
    ui::HAlign h = textW > inner.w ? ui::HAlign::Right : ui::HAlign::Left;

    // This clip covers just the field's own text and caret, so it is not pushed on the stack; the
    // last line of the method puts the enclosing clip back.
    SDL_Rect clip = ToPixels(r);
    if (!clipStack_.empty()) SDL_IntersectRect(&clip, &clipStack_.back(), &clip);
    SDL_RenderSetClipRect(sdl_, &clip);
    if (!shown.empty())
        DrawRich(shown, inner, size, false, c, h, ui::VAlign::Middle, false, 1.0f, xf, false, &in);
    if (in.focused && std::fmod(time, 1.0) < 0.5) {
        // When the text is wider than the field it is right-aligned, so its end, and with it the
        // caret, lies at the right edge of `inner`. In an empty field the caret stands at the
        // start of the placeholder.
        float caretX = inner.x + (empty ? 0 : std::min(textW, inner.w)) + 2;
        FillRect({caretX, r.y + r.h * 0.2f, 3, r.h * 0.6f}, ink);
    }
    SDL_RenderSetClipRect(sdl_, clipStack_.empty() ? nullptr : &clipStack_.back());
}

void Renderer::DrawDropdown(const ui::Dropdown& d, const Xform& xf, float alpha) {
    DrawImage(d, xf, alpha);
    ui::Rect r = d.WorldRect();
    // A box 80 high gives size 36. The arrow then has the last 54 units of the width to itself,
    // and the caption is shortened by as much so that the two get separate columns.
    const float size = std::clamp(r.h * 0.45f, 18.0f, 60.0f);
    ui::Color ink = InkFor(d.color);
    ink.a = alpha;
    ui::Rect caption{r.x + 16, r.y, std::max(0.0f, r.w - 16 - size * 1.5f), r.h};
    DrawRich(d.CaptionText(), caption, size, false, ink, ui::HAlign::Left, ui::VAlign::Middle,
             false, 1.0f, xf);
    ui::Rect arrow{r.x + r.w - size * 1.5f, r.y, size * 1.2f, r.h};
    DrawRich("\xE2\x96\xBC", arrow, size * 0.8f, false, ink, ui::HAlign::Center, ui::VAlign::Middle,
             false, 1.0f, xf);
}

void Renderer::DrawToggle(const ui::Toggle& t, const Xform& xf, float alpha) {
    DrawImage(t, xf, alpha);
    // Switched off, a toggle is just its box; the mark is drawn over it when on, scaled to the
    // shorter side so that it fits a wide box too.
    if (!t.isOn()) return;
    ui::Rect r = t.WorldRect();
    ui::Color ink = InkFor(t.color);
    ink.a = alpha;
    DrawRich("\xE2\x9C\x93", r, std::min(r.w, r.h) * 0.8f, true, ink, ui::HAlign::Center,
             ui::VAlign::Middle, false, 1.0f, xf);
}

// ---------------------------------------------------------------- off-screen

Offscreen::Offscreen(const engine::Resources& resources, Fonts* fonts, int w, int h) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) {
        engine::Log("off-screen surface: {}", SDL_GetError());
        return;
    }
    sdl_ = SDL_CreateSoftwareRenderer(surface_);
    if (!sdl_) {
        engine::Log("software renderer: {}", SDL_GetError());
        return;
    }
    renderer_ = std::make_unique<Renderer>(sdl_, resources, fonts);
    renderer_->SetSoftwareTarget(surface_);
    renderer_->SetOutputSize(w, h);
}

Offscreen::~Offscreen() {
    // The order matters: the Renderer destroys textures that belong to sdl_, and sdl_ draws into
    // surface_, so each goes before what it depends on.
    renderer_.reset();
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (surface_) SDL_FreeSurface(surface_);
}

void Offscreen::Render(ui::Node& root, double time) {
    if (!renderer_) return;
    // Rows are placed first because Draw reads their positions. Presenting carries out drawing
    // that SDL may still have queued, so the pixels are complete for SavePng and PixelAt, and
    // trimming comes when no texture of this frame is in use any more.
    LayoutScrollLists(root);
    renderer_->Draw(root, time);
    SDL_RenderPresent(sdl_);
    renderer_->Trim();
}

bool Offscreen::SavePng(const std::string& path, std::string& error) {
    if (!surface_ || !renderer_) {
        error = "no off-screen renderer";
        return false;
    }
    if (IMG_SavePNG(surface_, path.c_str()) != 0) {
        error = std::string("cannot write ") + path + ": " + IMG_GetError();
        return false;
    }
    return true;
}

// Counts from the top-left pixel with y downwards, unlike canvas coordinates. Outside the picture,
// or without a surface, the result is black with alpha 0.
SDL_Color Offscreen::PixelAt(int x, int y) const {
    SDL_Color c{0, 0, 0, 0};
    if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return c;
    // The pitch is in bytes and may be larger than the width times four, so the row is found on a
    // byte pointer before it is read as 32-bit pixels.
    auto* row = static_cast<uint8_t*>(surface_->pixels) + y * surface_->pitch;
    uint32_t px = reinterpret_cast<uint32_t*>(row)[x];
    SDL_GetRGBA(px, surface_->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

}  // namespace app
