#include "engine/ui/HitTest.h"

namespace ui {

bool CatchesTaps(const Node& n) {
    switch (n.kind()) {
        case Kind::Button:
        case Kind::Toggle:
        case Kind::TextInput:
        case Kind::Dropdown:
        case Kind::ScrollList:
            return true;
        default:
            return n.raycastTarget;
    }
}

namespace {

// Walks in drawing order, so the last match is the topmost.
void Walk(Node& n, Vec2 p, Node*& hit) {
    if (!n.active()) return;
    Rect r = n.WorldRect();
    bool inside = r.Contains(p);
    if (inside && CatchesTaps(n)) hit = &n;
    // What a scroll list shows is clipped to it; outside it nothing of it is hit.
    if (n.kind() == Kind::ScrollList && !inside) return;
    for (const auto& c : n.children()) Walk(*c, p, hit);
}

}  // namespace

Node* HitTest(Node& root, Vec2 p) {
    if (!root.ActiveInTree()) return nullptr;
    Node* hit = nullptr;
    Walk(root, p, hit);
    return hit;
}

}  // namespace ui
