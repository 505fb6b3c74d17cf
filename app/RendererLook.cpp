// How the theme's shapes and states come out: rounded faces, and what a
// button's state does to the way it and its contents are drawn.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/Renderer.h"
#include "app/RendererXform.h"
#include "ui/Theme.h"

namespace app {

namespace {

uint8_t Byte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

}  // namespace

void Renderer::MakeDisk() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kDisk, kDisk, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    // A white disk with a soft rim a pixel wide; its quarters are the corners.
    const float r = kDisk / 2.0f;
    for (int y = 0; y < kDisk; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < kDisk; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - r,
                        dy = static_cast<float>(y) + 0.5f - r;
            const float a = std::clamp(r - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
            row[x] = (static_cast<uint32_t>(Byte(a)) << 24) | 0xFFFFFFu;
        }
    }
    disk_ = SDL_CreateTextureFromSurface(sdl_, s);
    if (disk_ && software_) {
        sources_[disk_] = {s, false};
    } else {
        SDL_FreeSurface(s);
    }
}

void Renderer::DrawRounded(const ui::Rect& r, float radius, ui::Color c, const Xform& xf) {
    const float k = std::min({radius, r.w / 2, r.h / 2});
    if (!disk_ || k <= 0.5f || xf.angle != 0) {
        Blit(white_, nullptr, r, c, xf);
        return;
    }
    // Three strips of plain colour and the disk's four quarters, none overlapping,
    // so a see-through face is as even as a square one.
    Blit(white_, nullptr, {r.x + k, r.y, r.w - 2 * k, r.h}, c, xf);
    Blit(white_, nullptr, {r.x, r.y + k, k, r.h - 2 * k}, c, xf);
    Blit(white_, nullptr, {r.x + r.w - k, r.y + k, k, r.h - 2 * k}, c, xf);
    const int q = kDisk / 2;
    const SDL_Rect tl{0, 0, q, q}, tr{q, 0, q, q}, bl{0, q, q, q}, br{q, q, q, q};
    Blit(disk_, &tl, {r.x, r.y + r.h - k, k, k}, c, xf);
    Blit(disk_, &tr, {r.x + r.w - k, r.y + r.h - k, k, k}, c, xf);
    Blit(disk_, &bl, {r.x, r.y, k, k}, c, xf);
    Blit(disk_, &br, {r.x + r.w - k, r.y, k, k}, c, xf);
}

Renderer::Xform Renderer::ButtonState(const ui::Button& b, const ui::Rect& r, Xform xf) {
    const ui::ButtonStates& s = ui::theme().state;
    if (b.pressAmount > 0) {
        const float k = 1 - (1 - s.pressedScale) * std::clamp(b.pressAmount, 0.0f, 1.0f);
        xf = xf.Scaled(k, {r.x + r.w / 2, r.y + r.h / 2});
    }
    // The face is dimmed where it is drawn; what the button carries fades.
    if (!b.interactable) xf.fade *= s.disabledFade;
    return xf;
}

}  // namespace app
