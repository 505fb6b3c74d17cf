#pragma once
#include <cstdint>

#include "engine/ui/Node.h"

namespace ui {

// A 64-bit digest of everything the renderer reads from the active part of a
// tree: its shape (which nodes, in which order), each node's placement and
// colour, and each kind's own drawn fields (texts, sprites, fills, values).
// Two frames with the same digest draw the same picture, so a window may skip
// drawing while it stays put. `time` counts only through a focused text
// input, whose caret blinks twice a second.
std::uint64_t DrawnDigest(const Node& root, double time);

// Folds one more value into a digest (what a window draws beside the tree:
// its overlays, its size).
constexpr std::uint64_t MixDigest(std::uint64_t digest, std::uint64_t v) {
    return (digest ^ (v + 0x9E3779B97F4A7C15ull + (digest << 6) + (digest >> 2))) *
           1099511628211ull;
}

}  // namespace ui
