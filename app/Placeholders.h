#pragma once
#include <SDL.h>

#include <string>
#include <string_view>

#include "engine/ui/Node.h"

namespace app {

class Fonts;

// Pictures for sprites that have no file yet, so the game is playable without
// art. The kind comes from the id ("masks/3", "Tomb_12", "roleCards/4",
// "badges/7", "frames/2", a bare role name as used by inline <sprite> tags);
// the number in it picks a colour, so neighbours look different.
enum class PlaceholderKind { Mask, Tomb, RoleCard, RoleIcon, Badge, Frame, Background, Generic };

struct PlaceholderInfo {
    PlaceholderKind kind = PlaceholderKind::Generic;
    int index = -1;     // the last number in the id, -1 when there is none
    std::string label;  // what is written on it
    ui::Color color;    // its main colour
    int width = 256, height = 256;
    // A box that is stretched to any shape: drawn in nine slices with corners
    // of `corner` pixels kept square, its label written at draw time rather
    // than baked in, so neither is distorted.
    bool sliced = false;
    int corner = 0;
};

PlaceholderInfo ClassifySprite(std::string_view id);

// A colour of its own for each index: hues a golden angle apart.
ui::Color IndexColor(int index);

// Draws the placeholder of a sprite id into a new RGBA surface (the caller
// frees it). Labels need fonts; without them the shapes are drawn alone. A
// sliced placeholder comes without its label.
SDL_Surface* MakePlaceholder(std::string_view id, Fonts* fonts);

// Role cards are drawn without words, so that one drawing serves every
// language and size: the role's name is written on the dark band along the
// card's foot (centred at 88.5% of its height) once it is rasterised. Other
// ids, the face-down card and pictures too small to read are left as they are.
void WriteCardName(SDL_Surface* s, std::string_view id, Fonts* fonts);

}  // namespace app
