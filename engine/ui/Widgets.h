#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/Node.h"

namespace ui {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

// A label. `text` is raw rich text as the game writes it (<color=#RRGGBBAA>,
// <size=N>, <b>, <i>, <s>, <u>, <br>, <noparse>, <sprite name="X">); the
// window interprets the tags, everything else sees the raw string.
class Text : public Node {
  public:
    explicit Text(std::string name, std::string text = "", float fontSize = 40);
    Kind kind() const override { return Kind::Text; }
    std::string text;
    float fontSize;
    bool bold = false;
    bool wrap = true;
    HAlign halign = HAlign::Center;
    VAlign valign = VAlign::Middle;
    // A ring of this width (canvas units) around every glyph, in whichever of
    // the theme's two inks stands out from that glyph's own colour; 0: none.
    // Names in seat colours carry one, since no one background reads under
    // all ten of them.
    float outline = 0;
};

enum class FillMethod { None, Horizontal, Vertical };

class Image : public Node {
  public:
    explicit Image(std::string name, std::string sprite = "");
    Kind kind() const override { return Kind::Image; }
    std::string sprite;  // id looked up in content/sprites/; empty: a plain rectangle in `color`
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1.0f;  // 0..1, used with a fill method
    bool preserveAspect = false;
    float cornerRadius = 0;  // a plain rectangle's rounded corners, in canvas units
};

using Callback = std::function<void()>;

// A tappable control. Its look is its own Image part (sprite and colour);
// labels are child Text nodes.
class Button : public Image {
  public:
    explicit Button(std::string name, std::string sprite = "");
    Kind kind() const override { return Kind::Button; }
    bool interactable = true;
    void AddListener(Callback cb) { onClick_.push_back(std::move(cb)); }
    void RemoveAllListeners() { onClick_.clear(); }
    // A tap: runs the listeners in order when interactable and active in the tree.
    // Returns whether it ran.
    bool Click();
    size_t ListenerCount() const { return onClick_.size(); }

    // How the button is drawn, never what it does: `held` while a finger is
    // down on it, and `pressAmount` following it from 0 (up) to 1 (down) over
    // `pressSeconds`, which the window turns into a small shrink.
    bool held = false;
    float pressAmount = 0;
    float pressSeconds = 0.08f;
    void Update(double dt) override;

  private:
    std::vector<Callback> onClick_;
};

class TextInput : public Image {
  public:
    explicit TextInput(std::string name);
    Kind kind() const override { return Kind::TextInput; }
    bool interactable = true;
    int characterLimit = 0;  // 0: no limit (counted in characters, not bytes)
    std::string placeholder;
    bool focused = false;

    const std::string& text() const { return text_; }
    // Sets the text (clipped to the limit) and fires onValueChanged when it changed.
    void SetText(const std::string& t);
    void SetTextWithoutNotify(const std::string& t);
    // Enter on the keyboard; fires onSubmit with the text.
    void Submit();
    // Typed characters (UTF-8) and Backspace, as the window delivers them;
    // ignored while not interactable. Typing stops at the character limit.
    void TypeText(const std::string& utf8);
    void Backspace();

    std::function<void(const std::string&)> onValueChanged;
    std::function<void(const std::string&)> onSubmit;
    std::function<void(bool)> onFocusChanged;
    void SetFocus(bool f);

  private:
    std::string text_;
};

class Dropdown : public Image {
  public:
    explicit Dropdown(std::string name);
    Kind kind() const override { return Kind::Dropdown; }
    struct Option {
        std::string text;
        std::string sprite;
    };
    std::vector<Option> options;
    bool interactable = true;
    int value() const { return value_; }
    // Selects option i (clamped to the options) and fires onValueChanged when it changed.
    void SetValue(int i);
    void SetValueWithoutNotify(int i);
    std::function<void(int)> onValueChanged;
    // The caption shows the chosen option's text.
    std::string CaptionText() const;

  private:
    int value_ = 0;
};

class Toggle : public Image {
  public:
    explicit Toggle(std::string name);
    Kind kind() const override { return Kind::Toggle; }
    bool interactable = true;
    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on) { isOn_ = on; }
    // A tap flips it.
    bool Click();
    std::function<void(bool)> onValueChanged;

  private:
    bool isOn_ = false;
};

// A scrolling list or grid. Rows are children of `content()`, laid out from the
// top in order (one column for a list, as many as fit for a grid). `scroll` is
// how far the content is moved up, in units, 0 at the top (for a horizontal
// list: how far it is moved left). Every active row is given `cellSize` and is
// placed by its top-left corner, from the list's top-left corner; inactive rows
// take no place.
class ScrollList : public Image {
  public:
    explicit ScrollList(std::string name);
    Kind kind() const override { return Kind::ScrollList; }
    enum class Layout { Vertical, Horizontal, Grid };
    Layout layout = Layout::Vertical;
    Vec2 cellSize{1000, 150};
    float spacing = 10;
    float scroll = 0;
    // Snapping lists settle on the nearest whole cell after a drag.
    bool snap = false;

    Node& content() { return *content_; }
    // Lays the rows out again (called by the window each frame; cheap).
    void LayoutRows();
    float ContentLength() const;
    // Scrolls by delta units, clamped to the content.
    void ScrollBy(float delta);
    // Index of the cell nearest the start of the view (for snapping lists).
    int NearestCell() const;
    // Scrolls so that cell `index` (clamped) starts the view; a snapping list
    // then reports it through onSnapped.
    void ScrollToCell(int index);
    // The end of a drag: a snapping list settles on its nearest cell.
    void EndDrag();
    std::function<void(int)> onSnapped;
    // Cells per row of a grid (1 for a list), from the list's width.
    int Columns() const;
    // Rows that take part in the layout: the active children of content().
    int CellCount() const;

  private:
    Node* content_;
};

}  // namespace ui
