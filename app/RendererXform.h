#pragma once
// The renderer's transform, shared by the files that draw with it.
#include <cmath>

#include "app/Renderer.h"

namespace app {

struct Renderer::Xform {
    // p' = M p + t, on canvas coordinates (y up); angle in degrees, counter-clockwise.
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    float angle = 0;
    float k = 1;     // the uniform scale within M (a pressed button's shrink)
    float fade = 1;  // alpha kept by everything drawn (what a disabled button carries)

    ui::Vec2 Apply(ui::Vec2 p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }

    // A rotation of `deg` about `pivot`, followed by this map.
    Xform Rotated(float deg, ui::Vec2 pivot) const {
        if (deg == 0) return *this;
        float rad = deg * static_cast<float>(M_PI) / 180.0f;
        float cs = std::cos(rad), sn = std::sin(rad);
        // R about pivot: p -> R p + (pivot - R pivot)
        float rtx = pivot.x - (cs * pivot.x - sn * pivot.y);
        float rty = pivot.y - (sn * pivot.x + cs * pivot.y);
        Xform out;
        out.a = a * cs + b * sn;
        out.b = a * -sn + b * cs;
        out.c = c * cs + d * sn;
        out.d = c * -sn + d * cs;
        out.tx = a * rtx + b * rty + tx;
        out.ty = c * rtx + d * rty + ty;
        out.angle = angle + deg;
        out.k = k;
        out.fade = fade;
        return out;
    }

    // A uniform scale by `s` about `pivot`, followed by this map.
    Xform Scaled(float s, ui::Vec2 pivot) const {
        if (s == 1) return *this;
        Xform out = *this;
        out.a = a * s;
        out.b = b * s;
        out.c = c * s;
        out.d = d * s;
        const ui::Vec2 shift{pivot.x - s * pivot.x, pivot.y - s * pivot.y};
        out.tx = a * shift.x + b * shift.y + tx;
        out.ty = c * shift.x + d * shift.y + ty;
        out.k = k * s;
        return out;
    }
};

}  // namespace app
