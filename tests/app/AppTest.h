#pragma once
// Shared set-up of the app tests: no display and no audio device are needed.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "app/Fonts.h"
#include "app/Renderer.h"
#include "engine/ui/Node.h"

namespace apptest {

// The DejaVu fonts (fonts-dejavu-core is a build dependency), opened once.
inline app::Fonts* TestFonts() {
    static std::unique_ptr<app::Fonts> fonts = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        std::string err;
        auto files = app::FindFonts("", err);
        EXPECT_TRUE(files.has_value()) << err;
        if (!files) return std::unique_ptr<app::Fonts>();
        if (!TTF_WasInit()) TTF_Init();
        return std::make_unique<app::Fonts>(*files);
    }();
    return fonts.get();
}

// A node added to `parent`, placed by its lower-left corner.
template <typename T, typename... A>
T& Place(ui::Node& parent, const ui::Rect& r, A&&... args) {
    T& n = parent.Add<T>(std::forward<A>(args)...);
    n.anchor = {0, 0};
    n.pivot = {0, 0};
    n.position = {r.x, r.y};
    n.size = {r.w, r.h};
    return n;
}

// A canvas pixel of an off-screen render, y from the top as in the PNG.
inline bool Near(SDL_Color c, int r, int g, int b, int tol = 6) {
    return std::abs(c.r - r) <= tol && std::abs(c.g - g) <= tol && std::abs(c.b - b) <= tol;
}

// The top-down pixel rectangle of a canvas rectangle at 1:1 scale.
inline SDL_Rect PixelRect(const ui::Rect& r) {
    return {static_cast<int>(r.x), static_cast<int>(1920 - (r.y + r.h)), static_cast<int>(r.w),
            static_cast<int>(r.h)};
}

// Counts pixels of a region that satisfy pred.
template <typename Pred>
int Count(const app::Offscreen& off, SDL_Rect r, Pred pred) {
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y) {
        for (int x = r.x; x < r.x + r.w; ++x) {
            if (pred(off.PixelAt(x, y))) ++n;
        }
    }
    return n;
}

}  // namespace apptest
