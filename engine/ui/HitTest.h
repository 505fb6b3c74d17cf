#pragma once
#include "engine/ui/Node.h"

namespace ui {

// The node a tap at `p` (canvas units) lands on: the topmost node, active in the
// tree, that is a button, toggle, text input, drop-down or scroll list, or that
// has raycastTarget set. Nodes drawn later are on top. Returns none when the
// tap hits nothing. The caller checks whether the hit node is interactable: a
// non-interactable button still swallows the tap, as on a phone.
Node* HitTest(Node& root, Vec2 p);

}  // namespace ui
