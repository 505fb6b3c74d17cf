#include <gtest/gtest.h>

#include "AppTest.h"
#include "app/Placeholders.h"

namespace {

using app::ClassifySprite;
using app::PlaceholderKind;

TEST(Placeholder, KindIndexAndLabelComeFromTheId) {
    struct Case {
        const char* id;
        PlaceholderKind kind;
        int index;
        const char* label;
    };
    // An index of -1 means the id yielded no number, as with role_chaos. A role card with a number
    // is labelled by its role name, so roleCards/7 reads HEALER. Other labels come from the part
    // after the slash, cut to ten characters, and a huge number is held at 999999.
    const Case cases[] = {
        {"masks/3", PlaceholderKind::Mask, 3, "3"},
        {"Mask_12", PlaceholderKind::Mask, 12, "12"},
        {"tombs/7", PlaceholderKind::Tomb, 7, "7"},
        {"roleCards/7", PlaceholderKind::RoleCard, 7, "HEALER"},
        {"roleCards/GHOST", PlaceholderKind::RoleCard, 1, "GHOST"},
        {"role_4", PlaceholderKind::RoleCard, 4, "STALKER"},
        {"role_chaos", PlaceholderKind::RoleCard, -1, "CHAOS"},
        {"role_cosmos", PlaceholderKind::RoleCard, -1, "COSMOS"},
        {"btnRoles", PlaceholderKind::Generic, -1, "btnRoles"},
        {"GHOST", PlaceholderKind::RoleIcon, 1, "GHOST"},
        {"Philosopher", PlaceholderKind::RoleIcon, 9, "PHILOSOPHER"},
        {"badges/5", PlaceholderKind::Badge, 5, "5"},
        {"ranks/2", PlaceholderKind::Badge, 2, "2"},
        {"frames/4", PlaceholderKind::Frame, 4, "4"},
        {"BackGround", PlaceholderKind::Background, -1, ""},
        {"LanguageFlags/tr-tr", PlaceholderKind::Generic, -1, "tr-tr"},
        {"ui/averyveryverylongname", PlaceholderKind::Generic, -1, "averyveryv"},
        {"masks/99999999999999", PlaceholderKind::Mask, 999999, "999999"},
    };
    for (const auto& c : cases) {
        auto info = ClassifySprite(c.id);
        EXPECT_EQ(info.kind, c.kind) << c.id;
        EXPECT_EQ(info.index, c.index) << c.id;
        EXPECT_EQ(info.label, c.label) << c.id;
    }
}

TEST(Placeholder, NeighbouringIndexesGetDifferentColours) {
    for (int i = 0; i < 40; ++i) {
        ui::Color a = app::IndexColor(i), b = app::IndexColor(i + 1);
        // The sum of the three channel differences runs from 0 to 3, so 0.25 asks for a visible
        // step between neighbours without fixing any exact colour.
        float d = std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
        EXPECT_GT(d, 0.25f) << i;
    }
    // Masks and tombs with the same number share a colour, so the index decides it here and not
    // the kind.
    EXPECT_EQ(ClassifySprite("masks/5").color, ClassifySprite("tombs/5").color);
    // The two camps read apart on role cards.
    EXPECT_NE(ClassifySprite("roleCards/1").color, ClassifySprite("roleCards/4").color);
}

TEST(Placeholder, PicturesAreShapedAsTheirKind) {
    app::Fonts* fonts = apptest::TestFonts();
    ASSERT_NE(fonts, nullptr);
    auto pixel = [](SDL_Surface* s, int x, int y) {
        SDL_Color c;
        // Pitch is in bytes, hence the division by 4 to step in pixels; this holds only for
        // surfaces of 32 bits per pixel.
        SDL_GetRGBA(static_cast<uint32_t*>(s->pixels)[y * s->pitch / 4 + x], s->format, &c.r, &c.g,
                    &c.b, &c.a);
        return c;
    };
    SDL_Surface* mask = app::MakePlaceholder("masks/3", fonts);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->w, 256);
    ui::Color c = app::IndexColor(3);
    SDL_Color forehead = pixel(mask, 128, 50);
    // The tolerance of 3 absorbs the rounding between the float colour and its bytes.
    EXPECT_TRUE(apptest::Near(forehead, int(c.r * 255), int(c.g * 255), int(c.b * 255), 3));
    EXPECT_EQ(pixel(mask, 90, 102).a, 0);  // an eye hole
    EXPECT_EQ(pixel(mask, 2, 2).a, 0);     // outside the face
    SDL_FreeSurface(mask);

    SDL_Surface* frame = app::MakePlaceholder("frames/2", fonts);
    EXPECT_GT(pixel(frame, 128, 10).a, 200);  // the border
    EXPECT_EQ(pixel(frame, 128, 128).a, 0);   // the middle stays open for the avatar
    SDL_FreeSurface(frame);

    SDL_Surface* card = app::MakePlaceholder("roleCards/2", fonts);
    EXPECT_EQ(card->h, 384);  // portrait like a card
    SDL_FreeSurface(card);
}

}  // namespace
