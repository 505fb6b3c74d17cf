/*
 * Feeds pointer, wheel, key and text events to the input router and checks how widgets on a real
 * engine's canvas respond. The fixture gives the engine a desktop platform and builds the router
 * over both, so taps end at the canvas tree while keyboard state is read back from the platform.
 * Pointer events take effect without a frame; the back key is seen by an update hook, so that test
 * runs frames. Sync comes before the keyboard checks, as it reports whether a field has focus.
 */
#include <gtest/gtest.h>

#include "AppTest.h"
#include "app/DesktopPlatform.h"
#include "app/Input.h"
#include "engine/Engine.h"
#include "engine/ui/Widgets.h"

namespace {

// Pointer input as the window delivers it, in canvas units.
class DesktopPlatformInput : public ::testing::Test {
  protected:
    DesktopPlatformInput()
        : engine({}, Platform()), platform(*platformPtr), input(engine, &platform) {}

    // The engine owns its platform; the test keeps a view of it.
    engine::Backends Platform() {
        engine::Backends b;
        auto p = std::make_unique<app::DesktopPlatform>(
            app::DesktopPlatform::Config{"English", false, false});
        platformPtr = p.get();
        b.platform = std::move(p);
        return b;
    }

    template <typename T, typename... A>
    T& Place(ui::Node& parent, ui::Rect r, A&&... args) {
        return apptest::Place<T>(parent, r, std::forward<A>(args)...);
    }
    void Tap(float x, float y) {
        input.PointerDown({x, y});
        input.PointerUp({x, y});
    }
    ui::Button& CountingButton(ui::Node& parent, ui::Rect r, const char* name, int& counter) {
        auto& b = Place<ui::Button>(parent, r, name);
        b.AddListener([&counter] { ++counter; });
        return b;
    }

    // Must stay declared before engine: members initialise in declaration order, and Platform()
    // fills this pointer while engine is being built. Declared later, its nullptr initialiser
    // would wipe the value before platform is bound to it.
    app::DesktopPlatform* platformPtr = nullptr;
    engine::Engine engine;
    app::DesktopPlatform& platform;
    app::InputRouter input;
};

TEST_F(DesktopPlatformInput, TapReachesTheTopmostButtonOnly) {
    int under = 0, over = 0;
    CountingButton(engine.canvas(), {100, 100, 400, 400}, "under", under);
    CountingButton(engine.canvas(), {300, 300, 400, 400}, "over", over);
    // The buttons span 100 to 500 and 300 to 700 on both axes, so 400 lies in both and 150 in the
    // first alone.
    Tap(400, 400);  // where both are
    EXPECT_EQ(over, 1);
    EXPECT_EQ(under, 0);
    Tap(150, 150);  // only the lower one
    EXPECT_EQ(under, 1);
    // Pressed on one, released on the other: a tap on neither.
    input.PointerDown({150, 150});
    input.PointerUp({650, 650});
    EXPECT_EQ(under + over, 2);
}

TEST_F(DesktopPlatformInput, WhatCatchesTapsAboveAButtonSwallowsThem) {
    int below = 0, dead = 0;
    CountingButton(engine.canvas(), {100, 100, 400, 400}, "below", below);
    auto& popUp = Place<ui::Node>(engine.canvas(), {0, 0, 1080, 1920}, "popUp");
    popUp.raycastTarget = true;
    Tap(200, 200);
    EXPECT_EQ(below, 0);
    // An inactive node catches nothing, so the next taps test the disabled button and not this
    // cover.
    popUp.SetActive(false);
    auto& disabled = CountingButton(engine.canvas(), {100, 100, 200, 200}, "disabled", dead);
    disabled.interactable = false;
    Tap(150, 150);
    EXPECT_EQ(below + dead, 0);
    Tap(400, 400);  // the part of the lower button nothing covers
    EXPECT_EQ(below, 1);
}

TEST_F(DesktopPlatformInput, DragAndWheelScrollAListWithoutTappingItsRows) {
    auto& list = Place<ui::ScrollList>(engine.canvas(), {0, 400, 1080, 600}, "list");
    list.cellSize = {1080, 200};
    list.spacing = 0;
    int rowTaps = 0;
    for (int i = 0; i < 10; ++i) {
        list.content().Add<ui::Button>(std::to_string(i)).AddListener([&] { ++rowTaps; });
    }
    // No frame runs in this test, so the rows are placed by hand before any pointer event looks
    // for them.
    list.LayoutRows();
    input.PointerDown({500, 600});
    input.PointerMove({500, 650});
    input.PointerMove({500, 900});
    input.PointerUp({500, 900});
    // The full 300 from press to release counts, the first move of 50 included. Ten rows of 200 in
    // a view of 600 leave room to scroll that far.
    EXPECT_FLOAT_EQ(list.scroll, 300);  // the content followed the finger up
    EXPECT_EQ(rowTaps, 0);
    input.Wheel({500, 600}, 0, 1);  // towards the top
    EXPECT_FLOAT_EQ(list.scroll, 300 - app::InputRouter::kWheelStep);
    Tap(500, 950);
    EXPECT_EQ(rowTaps, 1);  // a short press is still a tap
}

TEST_F(DesktopPlatformInput, TextInputFocusTypingAndTheEmulatedKeyboard) {
    auto& field = Place<ui::TextInput>(engine.canvas(), {100, 1200, 800, 120}, "field");
    std::vector<std::string> submitted;
    field.onSubmit = [&](const std::string& t) { submitted.push_back(t); };
    EXPECT_FALSE(input.Sync());
    Tap(200, 1250);
    EXPECT_TRUE(field.focused);
    EXPECT_TRUE(input.Sync());
    EXPECT_TRUE(platform.KeyboardVisible());
    // 0.4 of 1920 is 768, so the tap at y 300 lands on the keyboard and the one at 1800 lands
    // above it.
    EXPECT_FLOAT_EQ(platform.KeyboardHeight(), 0.4f * 1920);
    input.Text("héllo");
    input.Backspace();
    EXPECT_EQ(field.text(), "héll");
    platform.SetClipboard("x\ny");
    input.Paste();
    // The pasted line break arrives as a space.
    EXPECT_EQ(field.text(), "héllx y");
    input.Enter();
    EXPECT_EQ(submitted, std::vector<std::string>{"héllx y"});
    Tap(500, 300);  // on the keyboard: swallowed, focus stays
    EXPECT_TRUE(field.focused);
    Tap(500, 1800);  // above it, on nothing: the keyboard closes
    EXPECT_FALSE(field.focused);
    EXPECT_FALSE(input.Sync());
    EXPECT_FALSE(platform.KeyboardVisible());
    input.Text("ignored");
    EXPECT_EQ(field.text(), "héllx y");

    field.SetFocus(true);  // the game focuses the field itself
    EXPECT_TRUE(input.Sync());
    // Hiding the focused field is enough to end text input; nobody calls SetFocus(false).
    field.SetActive(false);
    EXPECT_FALSE(input.Sync());
}

TEST_F(DesktopPlatformInput, EscapeIsTheBackKeyAndDropdownsOpenAList) {
    bool back = false;
    // Latches, so a back key seen in any frame stays recorded. The lambda refers to a local of
    // this test, hence RemoveHooks at the end.
    engine.AddUpdate(this, [&](double) { back = back || engine.BackKeyDown(); });
    auto& d = Place<ui::Dropdown>(engine.canvas(), {100, 1500, 400, 100}, "d");
    d.options = {{"one", ""}, {"two", ""}, {"three", ""}};
    Tap(200, 1550);
    ASSERT_EQ(input.OpenDropdown(), &d);
    auto rows = input.DropdownRows();
    ASSERT_EQ(rows.size(), 3u);
    input.Escape();  // closes the list first
    EXPECT_EQ(input.OpenDropdown(), nullptr);
    engine.RunFrame(1.0 / 60);
    EXPECT_FALSE(back);
    Tap(200, 1550);
    // Reuses the rows read at the first opening, which relies on the list reopening in the same
    // place.
    Tap(rows[2].x + 10, rows[2].y + 10);
    EXPECT_EQ(d.value(), 2);
    EXPECT_EQ(input.OpenDropdown(), nullptr);
    input.Escape();
    engine.RunFrame(1.0 / 60);
    EXPECT_TRUE(back);
    engine.RemoveHooks(this);
}

}  // namespace
