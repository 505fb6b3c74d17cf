#pragma once
// A node's alpha carries to everything under it, and a panel itself is never
// drawn. So a pop-up stays opaque and dims the screen behind it with a
// full-screen picture of its own, placed first so it lies under the contents.
// The picture also takes the taps that miss the pop-up's controls, so nothing
// behind a pop-up can be pressed through it.
#include "engine/ui/Widgets.h"
#include "ui/Theme.h"

namespace ui {

inline Image& AddPopUpBackdrop(Node& popUp, float dim) {
    popUp.stretch = true;
    popUp.color = theme().color.popUpBase;
    auto& backdrop = popUp.Add<Image>("backdrop");
    backdrop.stretch = true;
    backdrop.color = theme().color.backdrop;
    backdrop.color.a = dim;
    backdrop.raycastTarget = true;
    return backdrop;
}

}  // namespace ui
