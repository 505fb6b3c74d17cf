#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

struct Vec2 {
    float x = 0, y = 0;
    bool operator==(const Vec2&) const = default;
};

// Colour components 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
    static Color FromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    // "#RRGGBB" or "#RRGGBBAA" (the '#' optional); false when malformed.
    static bool FromHex(std::string_view hex, Color& out);
};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;  // x, y: lower-left corner (y grows upwards)
    bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

enum class Kind { Node, Text, Image, Button, TextInput, Dropdown, Toggle, ScrollList, Panel };
const char* KindName(Kind k);

// A node of the retained widget tree. The canvas is 1080 x 1920 units with y
// growing upwards. A node's pivot sits at `position` from its anchor point, the
// anchor point being `anchor` (0..1 in each axis) of the parent's rectangle;
// `size` is the node's own size in units, `pivot` (0..1) the point of its own
// rectangle that `position` places. Children are owned by their parent and are
// drawn after it, in order. A node without a parent is laid out in the canvas
// rectangle (0, 0, 1080, 1920).
//
// Destruction (RemoveChild, DestroyChildren, the parent's destructor) is
// immediate and does not run OnDisable. Clicks, submits, routines, tweens and
// the engine's Update pass hold their own copy of the handler and check the
// node's Lifetime() after it, so a handler may destroy the very row or button
// that called it (a list rebuilt from a row's click); it must simply not touch
// that node afterwards.
class Node {
  public:
    explicit Node(std::string name);
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    virtual Kind kind() const { return Kind::Node; }
    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }

    // --- hierarchy
    template <typename T, typename... Args>
    T& Add(Args&&... args) {
        auto child = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *child;
        AdoptChild(std::move(child));
        return ref;
    }
    // Takes ownership of an already built node (for example a screen). Adding
    // runs no OnEnable: only SetActive changes notify.
    Node& AdoptChild(std::unique_ptr<Node> child);
    Node* parent() const { return parent_; }
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    Node* Child(std::string_view name) const;
    // Finds a descendant by its path of names ("players/3/btnAction0"); none when missing.
    Node* Find(std::string_view path) const;
    template <typename T>
    T* FindAs(std::string_view path) const {
        return dynamic_cast<T*>(Find(path));
    }
    // Destroys a child (and its subtree); ignored when it is not a child.
    void RemoveChild(Node* child);
    void DestroyChildren();
    // Moves this node to the end of its parent's children (drawn on top).
    void SetAsLastSibling();
    // Path from the root, without the root's own name.
    std::string Path() const;

    // --- activity
    bool active() const { return active_; }
    // Changes the own flag; OnEnable/OnDisable run on every node whose
    // in-tree activity changes as a result, parents first (for both). A node
    // that a callback has meanwhile destroyed or toggled back is skipped.
    void SetActive(bool a);
    bool ActiveInTree() const;

    // --- layout and look
    Vec2 position;
    Vec2 size{100, 100};
    Vec2 anchor{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 scale{1, 1};
    float rotation = 0;  // degrees, counter-clockwise
    Color color;
    // A node that catches taps: a tap on it goes no further down, even when
    // it is not a button itself (as a panel over a screen blocks it).
    bool raycastTarget = false;
    // Stretch to the parent's rectangle instead of using size (full-screen panels).
    bool stretch = false;

    // The rectangle on the canvas, with the scale of every ancestor applied.
    Rect WorldRect() const;
    Vec2 WorldScale() const;
    // Product of this node's and its ancestors' alpha.
    float WorldAlpha() const;

    // --- hooks
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Update(double /*dt*/) {}
    virtual void FixedUpdate() {}

    // Lets tweens and routines notice that their target is gone.
    std::weak_ptr<void> Lifetime() const { return life_; }

    // Visits every node of the subtree (this one first), depth first, in order.
    // fn may add nodes; it must not destroy any (collect them, then destroy).
    void Visit(const std::function<void(Node&)>& fn);
    // Visits the nodes that are active in the tree (skips inactive subtrees).
    // Same rule for fn as Visit.
    void VisitActive(const std::function<void(Node&)>& fn);

  private:
    void NotifyActiveChange(bool nowActive);

    std::string name_;
    bool active_ = true;
    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::shared_ptr<int> life_;
};

}  // namespace ui
