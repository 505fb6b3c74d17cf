#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/ui/Widgets.h"

namespace app {

class DesktopPlatform;
class Renderer;

// Turns pointer and keyboard input (in canvas units) into what a phone's
// touch screen would do: a tap on the topmost control under the finger
// (whatever catches taps above it swallows them), drags and the wheel
// scrolling a list, typing into the focused text input, Escape as the back
// key. No SDL here, so the rules can be tested without a window.
class InputRouter {
  public:
    // Finger travel (canvas units) after which a press becomes a drag.
    static constexpr float kDragThreshold = 24;
    static constexpr float kWheelStep = 90;

    InputRouter(engine::Engine& engine, DesktopPlatform* platform);

    void PointerDown(ui::Vec2 p);
    void PointerMove(ui::Vec2 p);
    void PointerUp(ui::Vec2 p);
    // Wheel notches, positive away from the user (scrolls towards the top).
    void Wheel(ui::Vec2 p, float notchesX, float notchesY);

    void Text(const std::string& utf8);
    void Backspace();
    void Enter();
    void Escape();
    void Paste();
    void Copy();

    // Once per frame, after the engine's frame: follows focus changes made by
    // the game, keeps the platform's keyboard state true, drops a drop-down
    // list whose control went away. Returns whether text input should be on.
    bool Sync();

    ui::TextInput* Focused() const;
    ui::Dropdown* OpenDropdown() const;
    // The area the emulated on-screen keyboard covers (canvas units).
    static ui::Rect KeyboardRect();
    // Rows of the open drop-down list, in canvas units.
    std::vector<ui::Rect> DropdownRows() const;

    // Draws the emulated keyboard and an open drop-down list over the frame.
    void DrawOverlay(Renderer& r) const;
    // What the overlay shows, as one number for the frame's digest (the rows
    // of an open list follow its control, whose place the tree's digest has).
    std::uint64_t OverlayKey() const;

  private:
    template <typename T>
    struct Ref {
        T* node = nullptr;
        std::weak_ptr<void> life;
        T* get() const { return node && !life.expired() ? node : nullptr; }
        void set(T* n) {
            node = n;
            life = n ? n->Lifetime() : std::weak_ptr<void>{};
        }
    };

    void Activate(ui::Node& n);
    // The drawn press of a button under the finger.
    static void Hold(ui::Node* n, bool down);
    void SetFocus(ui::TextInput* in);
    static ui::ScrollList* ListOf(ui::Node* n);

    engine::Engine& engine_;
    DesktopPlatform* platform_;
    Ref<ui::Node> pressed_;
    Ref<ui::ScrollList> dragList_;
    Ref<ui::TextInput> focused_;
    Ref<ui::Dropdown> dropdown_;
    ui::Vec2 pressAt_, lastAt_;
    bool down_ = false;
    bool dragging_ = false;
};

}  // namespace app
