#pragma once
#include "engine/ui/Node.h"

namespace ui {

// The node a tap at `p` (canvas units) lands on: the topmost node, active in the
// tree, that is a button, toggle, text input, drop-down or scroll list, or that
// has raycastTarget set. Nodes drawn later are on top. Returns none when the
// tap hits nothing. The caller checks whether the hit node is interactable: a
// non-interactable button still swallows the tap, as on a phone. The rows of a
// scroll list are clipped to the list: a row scrolled out of view is not hit.
Node* HitTest(Node& root, Vec2 p);

// Whether a node catches taps by its kind or its raycastTarget flag.
bool CatchesTaps(const Node& n);

}  // namespace ui
