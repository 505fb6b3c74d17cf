/*
 * Checks the table that maps widget ids to glyphs of an icon font, and how those glyphs are drawn.
 * The table tests parse good and bad JSON, load it through the engine's resources and read the log
 * for refusals. The rendering tests place tinted images on a canvas, render it off screen and
 * count pixels by colour. Tests that need the icon font's glyphs skip that part when the font is
 * not installed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppTest.h"
#include "app/Icons.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/ui/Widgets.h"

namespace {

using apptest::Count;
using apptest::PixelRect;

TEST(IconTableTest, TheShippedTableLoadsAndEveryGlyphIsInTheFont) {
    engine::Engine engine;
    engine::LogCapture log;
    app::IconTable table = app::IconTable::Load(engine.resources());
    // A refused table would come back empty with a line in the log, so silence means it was
    // accepted. The message is evaluated only on failure, when there is a first line to print.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
    for (const char* id : {"btnBack", "btnExit", "btnRoles", "btnSettings", "btnGift", "btnEmote",
                           "btnPlus", "imgProfile", "imgLeader", "imgVoteTick", "imgMicDisable"}) {
        EXPECT_NE(table.Find(id), nullptr) << id;
    }
    // The coin and the gem are pictures of their own.
    EXPECT_EQ(table.Find("iconCoin"), nullptr);
    EXPECT_EQ(table.Find("iconGem"), nullptr);

    const std::string file = app::FindIconFont();
    if (file.empty()) {
        GTEST_SKIP() << "the icon font (Debian: fonts-material-design-icons-iconfont) is not "
                        "installed: the glyphs of the table are not checked";
    }
    ASSERT_NE(apptest::TestFonts(), nullptr);  // initialises SDL_ttf
    TTF_Font* font = TTF_OpenFont(file.c_str(), 32);
    ASSERT_NE(font, nullptr) << TTF_GetError();
    // Having an entry in the font is not enough: each glyph must also render to a surface, which
    // the caller has to free.
    for (const auto& [id, glyph] : table.entries()) {
        EXPECT_TRUE(TTF_GlyphIsProvided32(font, glyph.code))
            << id << " -> " << glyph.name << " is not in " << file;
        SDL_Surface* s = app::RenderIcon(font, glyph.code, 32);
        EXPECT_NE(s, nullptr) << id;
        if (s) SDL_FreeSurface(s);
    }
    TTF_CloseFont(font);
}

TEST(IconTableTest, BadTablesAreRefusedWhole) {
    // A code must be a string of hex digits naming a real character. 58820 is e5c4 written as a
    // number and is refused for its type, d800 is a surrogate, and 110000 is one past the last
    // code point, 10ffff.
    const char* bad[] = {
        "",
        "{\"icons\": ",
        "[]",
        "{\"other\": {}}",
        "{\"icons\": []}",
        "{\"icons\": {\"btnBack\": \"e5c4\"}}",
        "{\"icons\": {\"btnBack\": {\"glyph\": \"arrow_back\"}}}",
        "{\"icons\": {\"btnBack\": {\"code\": \"e5c4\"}}}",
        "{\"icons\": {\"btnBack\": {\"glyph\": \"arrow_back\", \"code\": 58820}}}",
        "{\"icons\": {\"btnBack\": {\"glyph\": \"arrow_back\", \"code\": \"xyz\"}}}",
        "{\"icons\": {\"btnBack\": {\"glyph\": \"arrow_back\", \"code\": \"0\"}}}",
        "{\"icons\": {\"btnBack\": {\"glyph\": \"arrow_back\", \"code\": \"d800\"}}}",
        "{\"icons\": {\"btnBack\": {\"glyph\": \"arrow_back\", \"code\": \"110000\"}}}",
        "{\"icons\": {\"btnBack\": {\"glyph\": \"arrow_back\", \"code\": \"-e5c4\"}}}",
        "{\"icons\": {\"\": {\"glyph\": \"arrow_back\", \"code\": \"e5c4\"}}}",
        // One good entry does not carry a bad one.
        "{\"icons\": {\"a\": {\"glyph\": \"add\", \"code\": \"e145\"}, \"b\": {\"glyph\": 1, "
        "\"code\": \"e145\"}}}",
    };
    for (const char* text : bad) {
        std::string error;
        EXPECT_FALSE(app::IconTable::Parse(text, error).has_value()) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    std::string error;
    // Upper-case digits and a "U+" prefix are both accepted.
    auto good = app::IconTable::Parse(
        R"({"icons": {"btnBack": {"glyph": "arrow_back", "code": "E5C4"},
                      "x": {"glyph": "add", "code": "U+e145"}}})",
        error);
    ASSERT_TRUE(good.has_value()) << error;
    ASSERT_NE(good->Find("btnBack"), nullptr);
    EXPECT_EQ(good->Find("btnBack")->code, U'\ue5c4');
    EXPECT_EQ(good->Find("x")->code, U'\ue145');
    EXPECT_EQ(good->Find("btnExit"), nullptr);
}

TEST(IconTableTest, AMissingOrBadFileIsLoggedAndGivesNoIcons) {
    const auto dir = std::filesystem::temp_directory_path() / "qv_icons_test";
    // A run that was cut short may have left its table behind, which would spoil the missing-file
    // case.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::Resources resources(dir);
    {
        engine::LogCapture log;
        EXPECT_TRUE(app::IconTable::Load(resources).empty());
        EXPECT_TRUE(log.Contains("icons: no table icons.json")) << log.Lines().size();
    }
    // The same Resources object is used again, so the second load must look at the folder anew.
    // The entry has no code, and the log has to name the id at fault.
    std::ofstream(dir / "icons.json") << R"({"icons": {"btnBack": {"glyph": "arrow_back"}}})";
    {
        engine::LogCapture log;
        EXPECT_TRUE(app::IconTable::Load(resources).empty());
        EXPECT_TRUE(log.Contains("icons: table icons.json refused (btnBack: needs"));
    }
    std::filesystem::remove_all(dir);
}

class IconRenderTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(apptest::TestFonts(), nullptr); }

    // With anchor and pivot at zero, r serves unchanged as position and size, so the same
    // rectangle passed to PixelRect covers the icon's pixels. The red tint is what the tests
    // count.
    ui::Image& Place(ui::Rect r, const char* sprite) {
        auto& n = engine.canvas().Add<ui::Image>("icon", sprite);
        n.anchor = {0, 0};
        n.pivot = {0, 0};
        n.position = {r.x, r.y};
        n.size = {r.w, r.h};
        n.color = ui::Color::FromBytes(255, 0, 0);
        return n;
    }

    engine::Engine engine;
};

// The limits leave some room for glyph edges that are blended with the background.
bool Red(SDL_Color c) {
    return c.r > 150 && c.g < 80 && c.b < 80;
}

TEST_F(IconRenderTest, AnIconIdDrawsItsGlyphTintedAndCentredInItsBox) {
    if (apptest::TestFonts()->files().icons.empty()) {
        GTEST_SKIP() << "the icon font (Debian: fonts-material-design-icons-iconfont) is not "
                        "installed: icons are drawn as placeholders";
    }
    // A wide box: the glyph takes the middle square of it.
    const ui::Rect box{100, 1000, 600, 200};
    Place(box, "btnSettings");
    app::Offscreen off(engine.resources(), apptest::TestFonts());
    off.Render(engine.canvas());
    const int inked = Count(off, PixelRect(box), Red);
    // Between a quarter and nine tenths of the square's 40000 pixels must be red, that is 10000 to
    // 36000.
    EXPECT_GT(inked, 200 * 200 / 4);
    // A glyph, not a filled box: much of its square stays the canvas.
    EXPECT_LT(inked, 200 * 200 * 9 / 10);
    EXPECT_EQ(Count(off, PixelRect({100, 1000, 195, 200}), Red), 0);
    EXPECT_EQ(Count(off, PixelRect({505, 1000, 195, 200}), Red), 0);
    // Balanced about the centre: the left and right halves of the square hold
    // about the same ink (the gear is symmetric).
    const int left = Count(off, PixelRect({300, 1000, 100, 200}), Red);
    const int right = Count(off, PixelRect({400, 1000, 100, 200}), Red);
    EXPECT_NEAR(left, right, inked / 10);
}

TEST_F(IconRenderTest, WithoutTheIconFontTheIdKeepsItsPlaceholderLoggedOnce) {
    // Clearing the path in a copy gives the same state as a machine without the icon font, while
    // the text fonts stay usable.
    app::FontFiles files = apptest::TestFonts()->files();
    files.icons.clear();
    app::Fonts noIcons(files);
    engine::LogCapture log;
    const ui::Rect box{100, 1000, 200, 200};
    Place(box, "btnSettings");
    Place({400, 1000, 200, 200}, "btnBack");
    app::Offscreen off(engine.resources(), &noIcons);
    off.Render(engine.canvas());
    off.Render(engine.canvas());
    // The placeholder is a box filling its whole rectangle.
    EXPECT_GT(Count(off, PixelRect({120, 1020, 160, 160}), [](SDL_Color c) { return c.r > 60; }),
              160 * 160 * 9 / 10);
    int lines = 0;
    for (const auto& l : log.Lines()) lines += l.find("no icon font") != std::string::npos;
    // Two ids drawn twice make four chances to complain, yet one line is expected in all.
    EXPECT_EQ(lines, 1);
}

}  // namespace
