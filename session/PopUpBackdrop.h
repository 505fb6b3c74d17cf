#pragma once
// A node's alpha carries to everything under it, and a panel itself is never
// drawn. So a pop-up stays opaque and dims the screen behind it with a
// full-screen picture of its own, placed first so it lies under the contents.
// The picture also takes the taps that miss the pop-up's controls, so nothing
// behind a pop-up can be pressed through it.
#include "engine/ui/Widgets.h"

inline ui::Image& AddPopUpBackdrop(ui::Node& popUp, float dim) {
    popUp.stretch = true;
    popUp.color = ui::Color{1, 1, 1, 1};
    auto& backdrop = popUp.Add<ui::Image>("backdrop");
    backdrop.stretch = true;
    backdrop.color = ui::Color{0, 0, 0, dim};
    backdrop.raycastTarget = true;
    return backdrop;
}
