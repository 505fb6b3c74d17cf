/*
 * Turns taps, typing and scrolling into widget state and callbacks. The notifying setters store
 * the new value first and then call a copy of the handler, touching no member afterwards, so a
 * handler may replace itself or destroy the widget. Typing and Backspace go through SetText, which
 * clips and notifies. Scrolling changes `scroll` and then lays the rows out, which clamps it and
 * moves the content node.
 */
#include "engine/ui/Widgets.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// In UTF-8 the bytes after a character's first have the form 10xxxxxx.
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Bytes of `s` that hold at most `limit` characters (0: no limit), never
// cutting a character in two.
size_t ClipBytes(const std::string& s, int limit) {
    if (limit <= 0) return s.size();
    int chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (!IsContinuation(static_cast<unsigned char>(s[i]))) {
            // Cuts at the first byte of the character that would exceed the limit: with limit 1, a
            // two-byte character followed by a letter is cut at 2.
            if (chars == limit) return i;
            ++chars;
        }
    }
    return s.size();
}

}  // namespace

Text::Text(std::string name, std::string t, float size)
    : Node(std::move(name)), text(std::move(t)), fontSize(size) {}

Image::Image(std::string name, std::string s) : Node(std::move(name)), sprite(std::move(s)) {}

Button::Button(std::string name, std::string sprite) : Image(std::move(name), std::move(sprite)) {}

void Button::Update(double dt) {
    const float target = held && interactable ? 1.0f : 0.0f;
    if (pressAmount == target) return;
    // At 0.08 seconds a dt of 0.016 moves it by 0.2, so a full press takes five updates; zero or
    // less jumps at once. The min and max stop it exactly on the target, which lets the test above
    // end the work.
    const float step = pressSeconds > 0 ? static_cast<float>(dt) / pressSeconds : 1.0f;
    pressAmount = target > pressAmount ? std::min(target, pressAmount + step)
                                       : std::max(target, pressAmount - step);
}

bool Button::Click() {
    if (!interactable || !ActiveInTree()) return false;
    // A listener may destroy this button (a row rebuilt from its own click),
    // so the listeners run from a copy and stop once the button is gone.
    auto life = Lifetime();
    auto listeners = onClick_;
    for (auto& cb : listeners) {
        if (cb) cb();
        if (life.expired()) break;
    }
    // True even without listeners: it tells that the tap was accepted.
    return true;
}

// ---- TextInput

TextInput::TextInput(std::string name) : Image(std::move(name)) {}

void TextInput::SetText(const std::string& t) {
    std::string clipped = t.substr(0, ClipBytes(t, characterLimit));
    // Compared after clipping, so typing into a full field fires nothing.
    if (clipped == text_) return;
    text_ = std::move(clipped);
    if (onValueChanged) {
        auto fn = onValueChanged;
        // The handler receives a reference; passing text_ itself would let a nested SetText change
        // the argument under it.
        std::string copy = text_;
        fn(copy);
    }
}

void TextInput::SetTextWithoutNotify(const std::string& t) {
    text_ = t.substr(0, ClipBytes(t, characterLimit));
}

void TextInput::Submit() {
    if (!onSubmit) return;
    auto fn = onSubmit;
    std::string copy = text_;
    fn(copy);
}

void TextInput::TypeText(const std::string& utf8) {
    if (!interactable || utf8.empty()) return;
    SetText(text_ + utf8);
}

void TextInput::Backspace() {
    if (!interactable || text_.empty()) return;
    // Steps back over the continuation bytes, then over the lead byte: for a letter and a two-byte
    // character `end` goes 3, 2, 1 and the letter stays.
    size_t end = text_.size();
    while (end > 0 && IsContinuation(static_cast<unsigned char>(text_[end - 1]))) --end;
    // A stray continuation byte with no lead byte is a character of its own.
    if (end == 0) {
        end = text_.size() - 1;
    } else {
        --end;
    }
    SetText(text_.substr(0, end));
}

void TextInput::SetFocus(bool f) {
    if (focused == f) return;
    focused = f;
    if (onFocusChanged) {
        auto fn = onFocusChanged;
        fn(f);
    }
}

// ---- Dropdown

Dropdown::Dropdown(std::string name) : Image(std::move(name)) {}

void Dropdown::SetValue(int i) {
    int before = value_;
    SetValueWithoutNotify(i);
    // Compares the clamped value: with three options and the last one selected, asking for 7 gives
    // 2 again and fires nothing.
    if (value_ != before && onValueChanged) {
        auto fn = onValueChanged;
        fn(value_);
    }
}

void Dropdown::SetValueWithoutNotify(int i) {
    int last = int(options.size()) - 1;
    // Without options `last` is -1; the inner max keeps the upper bound at 0, as std::clamp needs
    // bounds in order.
    value_ = std::clamp(i, 0, std::max(0, last));
}

std::string Dropdown::CaptionText() const {
    // `options` is public and may have shrunk since the value was set, so the index is checked
    // again.
    if (value_ < 0 || size_t(value_) >= options.size()) return "";
    return options[size_t(value_)].text;
}

// ---- Toggle

Toggle::Toggle(std::string name) : Image(std::move(name)) {}

void Toggle::SetIsOn(bool on) {
    if (on == isOn_) return;
    isOn_ = on;
    if (onValueChanged) {
        auto fn = onValueChanged;
        fn(on);
    }
}

bool Toggle::Click() {
    if (!interactable || !ActiveInTree()) return false;
    SetIsOn(!isOn_);
    return true;
}

// ---- ScrollList

ScrollList::ScrollList(std::string name) : Image(std::move(name)) {
    // The list's children own this node and content_ is used without a null check, so it must stay
    // for as long as the list does.
    content_ = &Add<Node>("content");
    content_->anchor = {0, 1};
    content_->pivot = {0, 1};
}

int ScrollList::Columns() const {
    if (layout != Layout::Grid) return 1;
    float step = cellSize.x + spacing;
    if (step <= 0) return 1;
    // n cells have only n - 1 gaps, so one spacing is added to the width: 320 wide with cells of
    // 100 and spacing 10 gives 330 / 110 = 3. At least 1, since callers divide by it.
    return std::max(1, int(std::floor((size.x + spacing) / step)));
}

// Cell indices count active rows only, so they can differ from positions in children().
int ScrollList::CellCount() const {
    int n = 0;
    for (const auto& c : content_->children()) n += c->active() ? 1 : 0;
    return n;
}

float ScrollList::ContentLength() const {
    int n = CellCount();
    if (n == 0) return 0;
    if (layout == Layout::Horizontal) return n * cellSize.x + (n - 1) * spacing;
    int cols = Columns();
    // Rounds up: 7 cells in 3 columns take 3 rows.
    int rows = (n + cols - 1) / cols;
    return rows * cellSize.y + (rows - 1) * spacing;
}

void ScrollList::LayoutRows() {
    const bool horizontal = layout == Layout::Horizontal;
    const int cols = Columns();
    int i = 0;
    for (const auto& c : content_->children()) {
        if (!c->active()) continue;
        c->anchor = {0, 1};
        c->pivot = {0, 1};
        c->stretch = false;
        c->size = cellSize;
        if (horizontal) {
            c->position = {i * (cellSize.x + spacing), 0};
        } else {
            int row = i / cols, col = i % cols;
            // Rows go down while y grows upwards, hence the minus. In 3 columns cell 4 lands in
            // row 1, column 1.
            c->position = {col * (cellSize.x + spacing), -row * (cellSize.y + spacing)};
        }
        ++i;
    }
    float len = ContentLength();
    float view = horizontal ? size.x : size.y;
    // Rows may have gone since the last layout, so the limit is worked out anew: 790 units of
    // content in a view of 500 allow at most 290, and shorter content forces 0.
    scroll = std::clamp(scroll, 0.0f, std::max(0.0f, len - view));
    if (horizontal) {
        content_->size = {len, size.y};
        content_->position = {-scroll, 0};
    } else {
        content_->size = {size.x, len};
        content_->position = {0, scroll};
    }
}

void ScrollList::ScrollBy(float delta) {
    // A NaN would pass through std::clamp, as its comparisons are false, and stay in `scroll`.
    if (!std::isfinite(delta)) return;
    scroll += delta;
    LayoutRows();
}

int ScrollList::NearestCell() const {
    int n = CellCount();
    if (n == 0) return 0;
    const bool horizontal = layout == Layout::Horizontal;
    float step = horizontal ? cellSize.x + spacing : cellSize.y + spacing;
    if (step <= 0) return 0;
    int cols = Columns();
    int rows = horizontal ? n : (n + cols - 1) / cols;
    int line = std::clamp(int(std::lround(scroll / step)), 0, rows - 1);
    return horizontal ? line : line * cols;
}

void ScrollList::ScrollToCell(int index) {
    int n = CellCount();
    index = std::clamp(index, 0, std::max(0, n - 1));
    const bool horizontal = layout == Layout::Horizontal;
    int line = horizontal ? index : index / Columns();
    float step = horizontal ? cellSize.x + spacing : cellSize.y + spacing;
    scroll = line * step;
    LayoutRows();
    // Reports the cell asked for, even where the layout's clamp stopped the scroll short of it
    // near the end.
    if (snap && onSnapped && n > 0) {
        auto fn = onSnapped;
        fn(index);
    }
}

void ScrollList::EndDrag() {
    if (snap) ScrollToCell(NearestCell());
}

}  // namespace ui
