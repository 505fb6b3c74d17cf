/*
 * Holds the one theme object and the colour arithmetic of the look: contrast is built on
 * luminance, and the outline choice on contrast.
 */
#include "ui/Theme.h"

#include <algorithm>
#include <cmath>

namespace ui {

const Theme& theme() {
    // Built on the first call and kept until the program ends, so references into it stay valid.
    static const Theme t;
    return t;
}

namespace {

float Linear(float v) {
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

}  // namespace

float Luminance(Color c) {
    return 0.2126f * Linear(c.r) + 0.7152f * Linear(c.g) + 0.0722f * Linear(c.b);
}

float Contrast(Color a, Color b) {
    const float la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

Color OutlineInk(Color c) {
    const Palette& p = theme().color;
    return Contrast(c, p.outlineDark) >= Contrast(c, p.outlineLight) ? p.outlineDark
                                                                     : p.outlineLight;
}

Color Over(Color over, Color under) {
    const float a = over.a;
    return {over.r * a + under.r * (1 - a), over.g * a + under.g * (1 - a),
            over.b * a + under.b * (1 - a), a + under.a * (1 - a)};
}

Color DisabledFace(Color face) {
    const ButtonStates& s = theme().state;
    const float grey = 0.299f * face.r + 0.587f * face.g + 0.114f * face.b;
    // Moves a component towards the face's grey, then darkens it. Blue 140 in a 90, 70, 140 face
    // has grey about 84, so it becomes about 101, then 55.
    auto mix = [&](float v) { return (v + (grey - v) * s.disabledGrey) * s.disabledShade; };
    return {mix(face.r), mix(face.g), mix(face.b), face.a};
}

}  // namespace ui
