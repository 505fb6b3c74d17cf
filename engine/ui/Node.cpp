/*
 * Keeps the widget tree, in which a parent owns its children through unique_ptr and a child points
 * back with the raw parent_, so the two links have to change together. In-tree activity,
 * rectangles, scale and alpha are not cached: queries follow parent_ upwards, and a change to an
 * ancestor shows at the next call. Switching a node's flag compares its in-tree activity before
 * and after, then runs the hooks over the affected part of the subtree. The life_ token tells that
 * pass which nodes a hook has destroyed.
 */
#include "engine/ui/Node.h"

#include <algorithm>

namespace ui {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The canvas rectangle that a node without a parent is laid out in.
constexpr Rect kCanvasRect{0, 0, 1080, 1920};

}  // namespace

bool Color::FromHex(std::string_view hex, Color& out) {
    if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
    if (hex.size() != 6 && hex.size() != 8) return false;
    // Alpha starts at 255 and stays so when only six digits are given: "#FF8000" gives 255, 128,
    // 0, 255. `out` is written after the last digit has parsed, so a malformed string leaves it as
    // it was.
    uint8_t bytes[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = HexDigit(hex[i]);
        int lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[i / 2] = uint8_t(hi * 16 + lo);
    }
    out = FromBytes(bytes[0], bytes[1], bytes[2], bytes[3]);
    return true;
}

const char* KindName(Kind k) {
    switch (k) {
        case Kind::Node:
            return "Node";
        case Kind::Text:
            return "Text";
        case Kind::Image:
            return "Image";
        case Kind::Button:
            return "Button";
        case Kind::TextInput:
            return "TextInput";
        case Kind::Dropdown:
            return "Dropdown";
        case Kind::Toggle:
            return "Toggle";
        case Kind::ScrollList:
            return "ScrollList";
        case Kind::Panel:
            return "Panel";
    }
    // Reached only by a value outside the enumerators.
    return "Node";
}

Node::Node(std::string name) : name_(std::move(name)), life_(std::make_shared<int>(0)) {}

Node::~Node() {
    // Expire the token first so that nothing holding it acts on a half-destroyed
    // node; then the children go, last one first (the reverse of building).
    life_.reset();
    while (!children_.empty()) {
        // Taken out of the vector and unlinked before it dies at the end of the turn, so the
        // child's destructor cannot reach this node through parent_.
        std::unique_ptr<Node> c = std::move(children_.back());
        children_.pop_back();
        c->parent_ = nullptr;
    }
}

Node& Node::AdoptChild(std::unique_ptr<Node> child) {
    // `child` must not be null. The reference is taken first because the move below empties the
    // pointer.
    Node& ref = *child;
    ref.parent_ = this;
    children_.push_back(std::move(child));
    return ref;
}

Node* Node::Child(std::string_view name) const {
    for (const auto& c : children_) {
        if (c->name_ == name) return c.get();
    }
    return nullptr;
}

// An empty path means this node itself. An empty part, as in "/a", "a//b" or "a/", finds nothing.
Node* Node::Find(std::string_view path) const {
    const Node* cur = this;
    if (path.empty()) return const_cast<Node*>(cur);
    while (cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        if (part.empty()) return nullptr;
        cur = cur->Child(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
        if (path.empty()) return nullptr;
    }
    return const_cast<Node*>(cur);
}

void Node::RemoveChild(Node* child) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->get() == child) {
            // Unlink before destroying, so the subtree's destructors see a
            // consistent tree without the doomed node in it.
            std::unique_ptr<Node> doomed = std::move(*it);
            children_.erase(it);
            doomed->parent_ = nullptr;
            // Leaves at once because erase has invalidated the iterator; the subtree is destroyed
            // as `doomed` goes out of scope.
            return;
        }
    }
}

void Node::DestroyChildren() {
    std::vector<std::unique_ptr<Node>> doomed;
    // After the swap children_ is already empty, so a destructor that looks at this node finds
    // none of its doomed siblings.
    doomed.swap(children_);
    for (auto& c : doomed) c->parent_ = nullptr;
    while (!doomed.empty()) doomed.pop_back();
}

void Node::SetAsLastSibling() {
    if (!parent_) return;
    auto& sib = parent_->children_;
    auto it =
        std::find_if(sib.begin(), sib.end(), [this](const auto& p) { return p.get() == this; });
    // Rotating keeps the order of the others: moving A in [A, B, C] gives [B, C, A].
    if (it != sib.end()) std::rotate(it, it + 1, sib.end());
}

std::string Node::Path() const {
    // The root yields an empty string, which keeps its name and a leading slash out of the result,
    // so Find on the root can take it.
    if (!parent_) return "";
    std::string up = parent_->Path();
    return up.empty() ? name_ : up + "/" + name_;
}

bool Node::ActiveInTree() const {
    for (const Node* n = this; n; n = n->parent_) {
        if (!n->active_) return false;
    }
    return true;
}

void Node::SetActive(bool a) {
    if (active_ == a) return;
    // Under an inactive ancestor both readings are false: the flag changes but no hook runs until
    // that ancestor is activated.
    bool before = ActiveInTree();
    active_ = a;
    bool after = ActiveInTree();
    if (before != after) NotifyActiveChange(after);
}

void Node::NotifyActiveChange(bool nowActive) {
    // Collect first: a callback may build, destroy or toggle nodes, and the
    // walk must neither crash on that nor notify a node whose state moved on.
    std::vector<std::pair<Node*, std::weak_ptr<void>>> affected;
    std::function<void(Node&)> collect = [&](Node& n) {
        affected.emplace_back(&n, n.Lifetime());
        for (auto& c : n.children_) {
            // A child whose own flag is off was inactive before and stays so, and its subtree with
            // it.
            if (c->active_) collect(*c);
        }
    };
    collect(*this);
    for (auto& [node, life] : affected) {
        // The token is tested first, since `node` may dangle once it has expired.
        if (life.expired() || node->ActiveInTree() != nowActive) continue;
        if (nowActive) {
            node->OnEnable();
        } else {
            node->OnDisable();
        }
    }
}

Rect Node::WorldRect() const {
    Rect pr = kCanvasRect;
    Vec2 ps{1, 1};
    if (parent_) {
        pr = parent_->WorldRect();
        ps = parent_->WorldScale();
    }
    Vec2 ws{ps.x * scale.x, ps.y * scale.y};
    if (stretch) {
        // Fills the parent; position still offsets it (screens slide in that way).
        float w = pr.w * scale.x, h = pr.h * scale.y;
        // Here the pivot also serves as the anchor, and `size` and `anchor` are ignored. pr
        // already carries the ancestors' scale, so the size takes only this node's own, while
        // position still needs ps.
        float px = pr.x + pivot.x * pr.w + position.x * ps.x;
        float py = pr.y + pivot.y * pr.h + position.y * ps.y;
        return {px - pivot.x * w, py - pivot.y * h, w, h};
    }
    // With the default fields and no parent the anchor point is (540, 960), which gives the
    // rectangle (490, 910, 100, 100). Rotation plays no part.
    float ax = pr.x + anchor.x * pr.w + position.x * ps.x;
    float ay = pr.y + anchor.y * pr.h + position.y * ps.y;
    float w = size.x * ws.x, h = size.y * ws.y;
    return {ax - pivot.x * w, ay - pivot.y * h, w, h};
}

Vec2 Node::WorldScale() const {
    Vec2 s = scale;
    for (const Node* n = parent_; n; n = n->parent_) {
        s.x *= n->scale.x;
        s.y *= n->scale.y;
    }
    return s;
}

float Node::WorldAlpha() const {
    float a = color.a;
    for (const Node* n = parent_; n; n = n->parent_) a *= n->color.a;
    return a;
}

void Node::Visit(const std::function<void(Node&)>& fn) {
    fn(*this);
    // By index: fn may add children as it goes.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->Visit(fn);
}

namespace {
void VisitActiveBelow(Node& n, const std::function<void(Node&)>& fn) {
    if (!n.active()) return;
    // The flag is read before fn runs, so the children are still visited when fn deactivates this
    // node.
    fn(n);
    for (size_t i = 0; i < n.children().size(); ++i) VisitActiveBelow(*n.children()[i], fn);
}
}  // namespace

void Node::VisitActive(const std::function<void(Node&)>& fn) {
    // The ancestors are checked once here; below this point each node's own flag is enough.
    if (parent_ && !parent_->ActiveInTree()) return;
    VisitActiveBelow(*this, fn);
}

}  // namespace ui
