// The kit below the screens: the theme's styles, the factories and the
// notice pop-up, on an engine with fakes and no game around them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "services/LanguageLabel.h"
#include "services/LanguageManager.h"
#include "ui/Factories.h"
#include "ui/PopUpBackdrop.h"
#include "ui/PopUpNoticePanel.h"
#include "ui/Theme.h"

namespace {

struct Kit : ::testing::Test {
    engine::Engine engine{engine::EngineConfig{}, engine::Backends{}};
    services::LanguageManager lang{engine};
    Kit() { lang.Start(); }
};

}  // namespace

// The styles are built from the palette and the text sizes declared before
// them; a style declared ahead of those would copy values not yet set.
TEST(Theme, ButtonStylesTakeThePaletteAndTextSizes) {
    const ui::Theme& t = ui::theme();
    struct Case {
        const char* name;
        const ui::ButtonStyle& style;
        ui::Color face, caption;
        float fontSize;
    };
    const std::vector<Case> cases = {
        {"button", t.button, t.color.buttonPrimary, t.color.textOnDark, t.font.buttonLarge},
        {"form", t.buttonForm, t.color.buttonPrimary, t.color.textOnDark, t.font.buttonForm},
        {"dialog", t.buttonDialog, t.color.buttonPrimary, t.color.textOnDark, t.font.buttonDialog},
        {"danger", t.buttonDialogDanger, t.color.buttonDanger, t.color.textOnDark,
         t.font.buttonDialog},
        {"google", t.buttonGoogle, t.color.signInGoogle, t.color.textOnLight, t.font.buttonForm},
        {"panel", t.buttonPanel, t.color.buttonSecondary, t.color.textOnDark, t.font.small},
        {"stepper", t.buttonStepper, t.color.buttonStepper, t.color.textOnDark, t.font.glyph},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.style.face, c.face);
        EXPECT_EQ(c.style.caption, c.caption);
        EXPECT_EQ(c.style.fontSize, c.fontSize);
    }
    // The look of the buttons every screen shares, by the numbers they had.
    EXPECT_EQ(t.color.buttonPrimary, ui::Color::FromBytes(90, 70, 140));
}

TEST_F(Kit, ButtonCaptionFollowsTheStyleAndIsLeftOutWithoutAKey) {
    ui::Node root("root");
    const ui::Theme& t = ui::theme();
    auto& google = ui::MakeButton(root, "btnSigninGoogle", lang, "IDS_OK", {0, 200}, {760, 120},
                                  t.buttonGoogle);
    EXPECT_EQ(google.color, t.color.signInGoogle);
    EXPECT_EQ(google.position.y, 200);
    auto* caption = google.FindAs<services::LanguageLabel>("label");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->key, "IDS_OK");
    EXPECT_FALSE(caption->text.empty());
    EXPECT_EQ(caption->color, t.color.textOnLight);  // dark ink on the light face
    EXPECT_EQ(caption->fontSize, t.font.buttonForm);
    EXPECT_EQ(caption->size.x, 740);
    EXPECT_EQ(caption->size.y, 110);

    // A picture button has no caption, whether the key is missing or empty.
    for (const char* key : {static_cast<const char*>(nullptr), ""}) {
        auto& bare = ui::MakeButton(root, "btnBack", lang, key, {}, {140, 140});
        EXPECT_TRUE(bare.children().empty());
    }
    EXPECT_TRUE(ui::MakeTextButton(root, "btnSound", "", {}, {160, 160}).children().empty());
    auto& arrow =
        ui::MakeTextButton(root, "ButtonLeft", "<", {-380, 300}, {140, 140}, t.buttonStepper);
    auto* glyph = arrow.FindAs<ui::Text>("label");
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->text, "<");
    EXPECT_EQ(glyph->size.x, 130);
}

TEST_F(Kit, DialogButtonsSitMirroredAlongTheBottomOfTheBox) {
    ui::Node box("box");
    auto& left = ui::MakeDialogButton(box, "btnYes", lang, "IDS_YES", -1);
    auto& right = ui::MakeDialogButton(box, "btnNo", lang, "IDS_NO", 1);
    EXPECT_EQ(left.position.x, -210);
    EXPECT_EQ(right.position.x, 210);
    EXPECT_EQ(left.position.y, -240);
    EXPECT_EQ(right.position.y, -240);
    EXPECT_EQ(left.size.x, 380);
    EXPECT_EQ(box.children().size(), 2u);
}

// A pop-up is opaque: only its backdrop is see-through, and it takes the taps.
TEST(PopUpBackdrop, DimsBehindWithoutFadingThePopUp) {
    ui::Node popUp("popUp");
    popUp.color.a = 0.3f;
    auto& backdrop = ui::AddPopUpBackdrop(popUp, 0.7f);
    EXPECT_EQ(popUp.color.a, 1.0f);
    EXPECT_EQ(backdrop.color, (ui::Color{0, 0, 0, 0.7f}));
    EXPECT_TRUE(backdrop.raycastTarget);
    EXPECT_TRUE(backdrop.stretch);
    EXPECT_EQ(popUp.children().front().get(), &backdrop);
}

// Without a game manager the notice still goes over a pop-up built after it,
// and a ban notice followed by an ordinary one loses the ban decorations.
TEST_F(Kit, NoticeStandsAloneAndGoesOverLaterPopUps) {
    auto& notice = engine.canvas().Add<PopUpNoticePanel>(engine, lang);
    notice.SetActive(false);
    engine.canvas().Add<ui::Node>("popUpConPanel");
    int closed = 0;
    notice.Notice(
        "banned", [&] { ++closed; }, true);
    EXPECT_EQ(engine.canvas().children().back().get(), &notice);
    EXPECT_TRUE(notice.banText->active());
    notice.Notice("plain", [&] { closed += 10; });
    EXPECT_FALSE(notice.banText->active());
    EXPECT_FALSE(notice.imgTimer->active());
    ASSERT_TRUE(notice.btnClose->Click());
    EXPECT_EQ(closed, 10);
    EXPECT_FALSE(notice.active());
}

// A seat's number plate reads on its own and carries the outline that lets a
// caption in any seat colour read on it too.
TEST(Plate, IsADarkRoundedFaceWithAnOutlinedCaption) {
    ui::Node seat("seat");
    const ui::Theme& t = ui::theme();
    ui::Text& number = ui::MakePlate(seat, "plateNumber", "10", {64, 48}, {-40, 60});
    auto* plate = seat.FindAs<ui::Image>("plateNumber");
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(number.parent(), plate);
    EXPECT_EQ(plate->position.x, -40);
    EXPECT_EQ(plate->cornerRadius, t.radius.plate);
    EXPECT_EQ(number.text, "10");
    EXPECT_GT(number.outline, 0);
    EXPECT_GE(ui::Contrast(number.color, ui::Over(plate->color, t.color.seatFront)),
              ui::kMinContrast);
}
