// How the theme's button states and outlines come out on the screen: the
// press is a short shrink that follows the finger, a disabled button is
// dimmed, faces have round corners, an outline rings a glyph in the ink that
// stands out from it. None of it changes what a tap does.
#include <gtest/gtest.h>

#include "app/AppTest.h"
#include "app/Input.h"
#include "engine/Engine.h"
#include "engine/ui/Widgets.h"
#include "ui/Theme.h"

namespace {

class ButtonLook : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(apptest::TestFonts(), nullptr); }

    template <typename T, typename... A>
    T& Place(ui::Rect r, A&&... args) {
        T& n = engine.canvas().Add<T>(std::forward<A>(args)...);
        n.anchor = {0, 0};
        n.pivot = {0, 0};
        n.position = {r.x, r.y};
        n.size = {r.w, r.h};
        return n;
    }
    app::Offscreen& Shot() {
        if (!off) off = std::make_unique<app::Offscreen>(engine.resources(), apptest::TestFonts());
        off->Render(engine.canvas());
        return *off;
    }
    int Matching(const ui::Rect& r, ui::Color c) {
        const auto want = [&](float v) { return static_cast<int>(v * 255 + 0.5f); };
        return apptest::Count(*off, apptest::PixelRect(r), [&](SDL_Color p) {
            return apptest::Near(p, want(c.r), want(c.g), want(c.b), 8);
        });
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.RunFrame(1.0 / 60);
    }

    engine::Engine engine;
    std::unique_ptr<app::Offscreen> off;
};

const ui::Color kFace = ui::Color::FromBytes(90, 70, 140);

}  // namespace

TEST_F(ButtonLook, APressShrinksTheFaceOverAShortTweenAndTheReleaseUndoesIt) {
    const ui::Rect r{200, 800, 600, 200};
    auto& b = Place<ui::Button>(r, "btnJoin");
    b.color = kFace;
    int clicks = 0;
    b.AddListener([&] { ++clicks; });
    app::InputRouter input(engine, nullptr);

    Shot();
    const int up = Matching(r, kFace);
    EXPECT_GT(up, 600 * 200 * 9 / 10);

    input.PointerDown({500, 900});
    EXPECT_TRUE(b.held);
    Frames(2);  // part way
    EXPECT_GT(b.pressAmount, 0.0f);
    EXPECT_LT(b.pressAmount, 1.0f);
    Frames(10);  // past the tween's 0.08 s
    EXPECT_EQ(b.pressAmount, 1.0f);
    Shot();
    const float k = ui::theme().state.pressedScale;
    EXPECT_NEAR(Matching(r, kFace), up * k * k, up * 0.03);
    EXPECT_EQ(b.WorldRect().w, 600) << "the node itself keeps its size";
    EXPECT_EQ(clicks, 0);

    input.PointerUp({500, 900});
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(b.held);
    Frames(10);
    EXPECT_EQ(b.pressAmount, 0.0f);

    // A press that turns into a drag lets go of the button's look too.
    auto& list = Place<ui::ScrollList>({0, 0, 1080, 600}, "list");
    auto& row = list.content().Add<ui::Button>("row");
    list.LayoutRows();
    const ui::Rect rr = row.WorldRect();
    input.PointerDown({rr.x + 10, rr.y + 10});
    EXPECT_TRUE(row.held);
    input.PointerMove({rr.x + 10, rr.y + 10 + 2 * app::InputRouter::kDragThreshold});
    EXPECT_FALSE(row.held);
    input.PointerUp({rr.x + 10, rr.y + 10 + 2 * app::InputRouter::kDragThreshold});
}

TEST_F(ButtonLook, ADisabledButtonIsDimmedAndCarriesAFadedCaption) {
    const ui::Rect on{100, 1200, 400, 200}, off{580, 1200, 400, 200};
    auto& a = Place<ui::Button>(on, "a");
    auto& b = Place<ui::Button>(off, "b");
    for (ui::Button* btn : {&a, &b}) {
        btn->color = kFace;
        auto& t = btn->Add<ui::Text>("label", "OK", 120);
        t.stretch = true;
    }
    b.interactable = false;
    app::InputRouter input(engine, nullptr);
    input.PointerDown({780, 1300});
    Frames(10);
    EXPECT_EQ(b.pressAmount, 0.0f) << "a disabled button does not go down";
    input.PointerUp({780, 1300});

    Shot();
    const ui::Color dim = ui::DisabledFace(kFace);
    EXPECT_LT(ui::Luminance(dim), ui::Luminance(kFace));
    EXPECT_GT(Matching(off, dim), 400 * 200 / 2);
    EXPECT_EQ(Matching(off, kFace), 0);
    // The caption is drawn half through: no pixel of it is as white as the live one's.
    const auto white = [](SDL_Color p) { return apptest::Near(p, 255, 255, 255, 12); };
    EXPECT_GT(apptest::Count(*this->off, apptest::PixelRect(on), white), 100);
    EXPECT_EQ(apptest::Count(*this->off, apptest::PixelRect(off), white), 0);
}

TEST_F(ButtonLook, FacesHaveRoundCornersAndAnOutlineRingsEachGlyphInItsOwnInk) {
    const ui::Rect r{100, 1500, 400, 200};
    auto& face = Place<ui::Image>(r, "face");
    face.color = kFace;
    face.cornerRadius = 40;
    // A dark name and a light name on the dark canvas, outlined.
    auto& dark = Place<ui::Text>({100, 900, 880, 200}, "dark", "WWW", 120);
    dark.color = ui::Color::FromBytes(58, 58, 58);
    dark.outline = 4;
    auto& light = Place<ui::Text>({100, 500, 880, 200}, "light", "WWW", 120);
    light.color = ui::Color::FromBytes(251, 255, 255);
    light.outline = 4;
    Shot();
    // The corner pixel is the canvas, the middle of an edge is the face.
    EXPECT_TRUE(apptest::Near(off->PixelAt(102, 1920 - 1700 + 2), 24, 24, 32));
    EXPECT_TRUE(apptest::Near(off->PixelAt(300, 1920 - 1700 + 2), 90, 70, 140));
    const auto count = [&](const ui::Text& t, int v) {
        return apptest::Count(*off, apptest::PixelRect(t.WorldRect()),
                              [v](SDL_Color p) { return apptest::Near(p, v, v, v, 10); });
    };
    EXPECT_GT(count(dark, 255), 200) << "a white ring around the dark grey";
    EXPECT_GT(count(light, 0), 200) << "a black ring around the white";
}
