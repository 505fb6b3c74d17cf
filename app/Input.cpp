/*
 * Turns pointer, wheel and keyboard events into actions on the canvas's nodes. A press records the
 * node and the scroll list under it, movement may turn that press into a drag, and the release
 * picks a dropdown row, ends the drag or activates the node. Typed text and editing keys go to the
 * focused field. The nodes are held through handles that are read again at each event and may come
 * back null. Sync brings the focus and dropdown state back in line with the canvas, which can
 * change between events.
 */
#include "app/Input.h"

#include <algorithm>
#include <cmath>

#include "app/DesktopPlatform.h"
#include "app/Renderer.h"
#include "engine/ui/HitTest.h"

namespace app {

InputRouter::InputRouter(engine::Engine& engine, DesktopPlatform* platform)
    : engine_(engine), platform_(platform) {}

ui::TextInput* InputRouter::Focused() const {
    return focused_.get();
}
ui::Dropdown* InputRouter::OpenDropdown() const {
    return dropdown_.get();
}

// Canvas y grows upwards, so a rectangle starting at y 0 is the strip along the bottom.
ui::Rect InputRouter::KeyboardRect() {
    return {0, 0, engine::kCanvasWidth, engine::kCanvasHeight * DesktopPlatform::kKeyboardShare};
}

// Starts at the node itself and climbs, so the innermost of nested lists wins.
ui::ScrollList* InputRouter::ListOf(ui::Node* n) {
    for (; n; n = n->parent()) {
        if (n->kind() == ui::Kind::ScrollList) return static_cast<ui::ScrollList*>(n);
    }
    return nullptr;
}

// Both the drawing and the release test call this, so the row a user sees is the row that gets
// picked. Rows come in option order, and there are none when no dropdown is open. For a control at
// y 300 and 80 high with three options, the rows start at y 220, 140 and 60.
std::vector<ui::Rect> InputRouter::DropdownRows() const {
    std::vector<ui::Rect> rows;
    ui::Dropdown* d = dropdown_.get();
    if (!d || d->options.empty()) return rows;
    ui::Rect r = d->WorldRect();
    float h = std::max(r.h, 60.0f);
    size_t n = d->options.size();
    // Below the control when it fits, otherwise above it, squeezed to the canvas.
    float below = r.y, above = engine::kCanvasHeight - (r.y + r.h);
    // The rows go above only when they do not fit below and there is more room above.
    bool down = below >= h * static_cast<float>(n) || below >= above;
    float room = down ? below : above;
    // Ten rows of 80 with 400 of room shrink to 40 each.
    h = std::min(h, room / static_cast<float>(n));
    for (size_t i = 0; i < n; ++i) {
        float y =
            down ? r.y - h * static_cast<float>(i + 1) : r.y + r.h + h * static_cast<float>(i);
        rows.push_back({r.x, y, r.w, h});
    }
    return rows;
}

// The handle changes before either field is told, so anything run by those calls already sees the
// new focus. Asking for the current field again does nothing.
void InputRouter::SetFocus(ui::TextInput* in) {
    ui::TextInput* cur = focused_.get();
    if (cur == in) return;
    focused_.set(in);
    if (cur) cur->SetFocus(false);
    if (in) in->SetFocus(true);
    if (platform_) platform_->SetKeyboardVisible(focused_.get() != nullptr);
}

void InputRouter::PointerDown(ui::Vec2 p) {
    down_ = true;
    dragging_ = false;
    pressAt_ = lastAt_ = p;
    // An open dropdown takes the whole press: nothing underneath is pressed or dragged, and
    // pressAt_ is kept for the row test on release.
    if (dropdown_.get()) {
        pressed_.set(nullptr);
        dragList_.set(nullptr);
        return;
    }
    ui::Node* hit = ui::HitTest(engine_.canvas(), p);
    pressed_.set(hit);
    dragList_.set(ListOf(hit));
    Hold(hit, true);
}

void InputRouter::Hold(ui::Node* n, bool down) {
    if (n && n->kind() == ui::Kind::Button) static_cast<ui::Button*>(n)->held = down;
}

void InputRouter::PointerMove(ui::Vec2 p) {
    if (!down_) return;
    ui::ScrollList* list = dragList_.get();
    // Without a list under the press no drag can start, so however far the pointer wanders it
    // remains a press.
    if (!dragging_ && list) {
        float dx = p.x - pressAt_.x, dy = p.y - pressAt_.y;
        if (std::sqrt(dx * dx + dy * dy) >= kDragThreshold) {
            dragging_ = true;
            Hold(pressed_.get(), false);  // a drag presses nothing
        }
    }
    if (dragging_ && list) {
        // The content follows the finger: up moves a vertical list on, left a horizontal one.
        if (list->layout == ui::ScrollList::Layout::Horizontal) {
            list->ScrollBy(lastAt_.x - p.x);
        } else {
            list->ScrollBy(p.y - lastAt_.y);
        }
    }
    // Updated below the threshold too, so when a drag starts the list moves by the latest step
    // only and does not jump by the whole distance covered so far.
    lastAt_ = p;
}

void InputRouter::PointerUp(ui::Vec2 p) {
    if (!down_) return;
    down_ = false;
    Hold(pressed_.get(), false);
    if (ui::Dropdown* d = dropdown_.get()) {
        // The rows must be taken before the handle is cleared, because DropdownRows reads it.
        auto rows = DropdownRows();
        dropdown_.set(nullptr);
        for (size_t i = 0; i < rows.size(); ++i) {
            // Press and release have to be in the same row; anything else closes the dropdown
            // without changing its value.
            if (rows[i].Contains(p) && rows[i].Contains(pressAt_)) {
                d->SetValue(static_cast<int>(i));
                break;
            }
        }
        return;
    }
    // A release that ends a drag activates nothing, even if the pointer is still over the pressed
    // node.
    if (dragging_) {
        dragging_ = false;
        if (ui::ScrollList* list = dragList_.get()) list->EndDrag();
        return;
    }
    // The keyboard covers the screen below it, as on a phone.
    if (focused_.get() && KeyboardRect().Contains(p)) return;
    ui::Node* pressed = pressed_.get();
    ui::Node* hit = ui::HitTest(engine_.canvas(), p);
    pressed_.set(nullptr);
    // Only a release on the node that was pressed activates it. Releasing over empty canvas drops
    // the focus, while releasing over a different node leaves it alone.
    if (!hit || hit != pressed) {
        if (!hit) SetFocus(nullptr);
        return;
    }
    Activate(*hit);
}

// Takes the focus away from the current field before a button or toggle clicks, and returns
// straight after, so the node is not touched once its click has run. A usable text field gains the
// focus; a disabled one, or a node of another kind, clears it.
void InputRouter::Activate(ui::Node& n) {
    ui::TextInput* keep = nullptr;
    auto life = n.Lifetime();
    switch (n.kind()) {
        case ui::Kind::Button: {
            SetFocus(nullptr);
            static_cast<ui::Button&>(n).Click();
            return;
        }
        case ui::Kind::Toggle:
            SetFocus(nullptr);
            static_cast<ui::Toggle&>(n).Click();
            return;
        case ui::Kind::TextInput: {
            auto& in = static_cast<ui::TextInput&>(n);
            if (in.interactable) keep = &in;
            break;
        }
        case ui::Kind::Dropdown: {
            auto& d = static_cast<ui::Dropdown&>(n);
            SetFocus(nullptr);
            // A disabled or empty dropdown does not open, though tapping it still takes the focus
            // away.
            if (d.interactable && !d.options.empty()) dropdown_.set(&d);
            return;
        }
        default:
            break;
    }
    if (!life.expired()) SetFocus(keep);
}

void InputRouter::Wheel(ui::Vec2 p, float notchesX, float notchesY) {
    ui::ScrollList* list = ListOf(ui::HitTest(engine_.canvas(), p));
    if (!list) return;
    if (list->layout == ui::ScrollList::Layout::Horizontal) {
        // A sideways wheel is used as it is; with only a vertical one, a notch of -1 scrolls
        // forward by kWheelStep.
        list->ScrollBy((notchesX != 0 ? notchesX : -notchesY) * kWheelStep);
    } else {
        list->ScrollBy(-notchesY * kWheelStep);
    }
    // A wheel has no release to finish the movement, so a snapping list is told at once that it
    // has ended.
    if (list->snap) list->EndDrag();
}

void InputRouter::Text(const std::string& utf8) {
    if (ui::TextInput* in = focused_.get()) in->TypeText(utf8);
}

void InputRouter::Backspace() {
    if (ui::TextInput* in = focused_.get()) in->Backspace();
}

void InputRouter::Enter() {
    if (ui::TextInput* in = focused_.get()) in->Submit();
}

// An open dropdown uses up the key, so the game sees Back only when none is open.
void InputRouter::Escape() {
    if (dropdown_.get()) {
        dropdown_.set(nullptr);
        return;
    }
    engine_.PressBack();
}

void InputRouter::Paste() {
    ui::TextInput* in = focused_.get();
    if (!in) return;
    std::string t = engine_.platform().GetClipboard();
    // One line only: a pasted newline must not reach a one-line field.
    std::replace(t.begin(), t.end(), '\n', ' ');
    // Carriage returns are removed after newlines became spaces, so "a\r\nb" is typed as "a b"
    // with one space.
    t.erase(std::remove(t.begin(), t.end(), '\r'), t.end());
    in->TypeText(t);
}

void InputRouter::Copy() {
    if (ui::TextInput* in = focused_.get()) engine_.platform().SetClipboard(in->text());
}

// Lets go of a field that lost its focus, was hidden or was disabled, then adopts one the game
// focused, and closes a dropdown that is no longer active. The result tells whether a field is
// taking text.
bool InputRouter::Sync() {
    ui::TextInput* cur = focused_.get();
    if (cur && (!cur->focused || !cur->ActiveInTree() || !cur->interactable)) {
        focused_.set(nullptr);
        // A field that already dropped its own focus is not told again.
        if (cur->focused) cur->SetFocus(false);
        cur = nullptr;
    }
    if (!cur) {
        // The game may focus a field itself.
        ui::TextInput* found = nullptr;
        engine_.canvas().VisitActive([&](ui::Node& n) {
            // If several fields claim the focus, the first one visited is taken.
            if (!found && n.kind() == ui::Kind::TextInput &&
                static_cast<ui::TextInput&>(n).focused) {
                found = static_cast<ui::TextInput*>(&n);
            }
        });
        if (found) focused_.set(found);
    }
    if (ui::Dropdown* d = dropdown_.get(); d && !d->ActiveInTree()) dropdown_.set(nullptr);
    bool typing = focused_.get() != nullptr;
    if (platform_) platform_->SetKeyboardVisible(typing);
    return typing;
}

void InputRouter::DrawOverlay(Renderer& r) const {
    if (focused_.get()) {
        ui::Rect k = KeyboardRect();
        r.FillRect(k, {0.08f, 0.08f, 0.1f, 0.92f});
        r.DrawLabel(
            "<b>On-screen keyboard</b><br><size=28>Type on your keyboard. Enter submits, "
            "a tap above this area closes it.</size>",
            {k.x + 60, k.y, k.w - 120, k.h}, 40, {0.85f, 0.85f, 0.9f, 1});
    }
    // Drawn after the keyboard, so the rows lie on top where the two overlap.
    if (ui::Dropdown* d = dropdown_.get()) {
        auto rows = DropdownRows();
        for (size_t i = 0; i < rows.size(); ++i) {
            bool chosen = static_cast<int>(i) == d->value();
            r.FillRect(rows[i], chosen ? ui::Color{0.30f, 0.36f, 0.6f, 1}
                                       : ui::Color{0.18f, 0.18f, 0.22f, 1});
            r.FillRect({rows[i].x, rows[i].y, rows[i].w, 2}, {0, 0, 0, 1});
            ui::Rect label{rows[i].x + 20, rows[i].y, rows[i].w - 40, rows[i].h};
            // Text is 45% of the row height within limits: a row of 80 gives 36, a squeezed one of
            // 30 gives 16 rather than 13.5.
            r.DrawLabel(d->options[i].text, label, std::clamp(rows[i].h * 0.45f, 16.0f, 48.0f),
                        {1, 1, 1, 1}, ui::HAlign::Left, ui::VAlign::Middle, false);
        }
    }
}

// Packs the overlay's state into one number: bit 0 for a focused field, bit 1 for an open
// dropdown, its value from bit 2 up. Focus with value 3 gives 1 + 2 + 12 = 15. Going through 32
// unsigned bits keeps a negative value from filling all the upper bits.
std::uint64_t InputRouter::OverlayKey() const {
    std::uint64_t key = focused_.get() != nullptr ? 1 : 0;
    if (const ui::Dropdown* d = dropdown_.get())
        key |= 2 | static_cast<std::uint64_t>(static_cast<std::uint32_t>(d->value())) << 2;
    return key;
}

}  // namespace app
