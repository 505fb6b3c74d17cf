#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "AppTest.h"
#include "app/HeadlessDriver.h"
#include "app/Renderer.h"
#include "client/GameManager.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/ui/Widgets.h"

namespace {

using apptest::Count;
using apptest::Near;
using apptest::PixelRect;

class RendererTest : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so no test draws without fonts.
    void SetUp() override { ASSERT_NE(apptest::TestFonts(), nullptr); }

    // A node placed by its lower-left corner on the canvas.
    template <typename T, typename... A>
    T& Place(ui::Rect r, A&&... args) {
        return apptest::Place<T>(engine.canvas(), r, std::forward<A>(args)...);
    }

    // Renders the tree as it stands now. The Offscreen is made once and kept for the whole test,
    // so its layout count and kept layouts carry over from one shot to the next.
    app::Offscreen& Shot() {
        if (!off) off = std::make_unique<app::Offscreen>(engine.resources(), apptest::TestFonts());
        off->Render(engine.canvas());
        return *off;
    }

    // Pixels of a text region that are not the canvas background.
    int Inked(const ui::Rect& r) {
        // The canvas background is 24, 24, 32; the tolerance of 10 leaves out pixels that barely
        // differ from it. This reads the last picture, so Shot must have run before.
        return Count(*off, PixelRect(r), [](SDL_Color c) { return !Near(c, 24, 24, 32, 10); });
    }

    engine::Engine engine;
    // Declared after engine so that it is destroyed first, while the engine's resources it was
    // given still exist.
    std::unique_ptr<app::Offscreen> off;
};

TEST_F(RendererTest, ScreenshotHasTheCanvasSizeAndTheColoursOfTheTree) {
    auto& red = Place<ui::Image>({100, 1500, 200, 100}, "red");
    red.color = ui::Color::FromBytes(255, 0, 0);
    auto& faded = Place<ui::Image>({400, 1500, 200, 100}, "faded");
    faded.color = ui::Color::FromBytes(0, 0, 255, 128);
    auto& hidden = Place<ui::Image>({700, 1500, 200, 100}, "hidden");
    hidden.color = ui::Color::FromBytes(0, 255, 0);
    hidden.SetActive(false);
    // Drawn later, so on top of the red one where they overlap.
    auto& top = Place<ui::Image>({250, 1500, 100, 100}, "top");
    top.color = ui::Color::FromBytes(255, 255, 0);

    Shot();
    auto path = std::filesystem::temp_directory_path() / "qv_renderer_shot.png";
    std::string err;
    ASSERT_TRUE(off->SavePng(path.string(), err)) << err;
    SDL_Surface* png = IMG_Load(path.string().c_str());
    ASSERT_NE(png, nullptr) << IMG_GetError();
    EXPECT_EQ(png->w, 1080);
    EXPECT_EQ(png->h, 1920);
    // The loaded PNG may have another pixel layout, and the lookup below reads 32-bit pixels, so
    // it is converted first.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_RGBA32, 0);
    auto px = [&](int x, int y) {
        SDL_Color c;
        uint32_t v = static_cast<uint32_t*>(rgba->pixels)[y * rgba->pitch / 4 + x];
        SDL_GetRGBA(v, rgba->format, &c.r, &c.g, &c.b, &c.a);
        return c;
    };
    // Canvas y runs upwards, picture rows downwards: y 1500..1600 are rows 320..420.
    EXPECT_TRUE(Near(px(150, 370), 255, 0, 0));
    EXPECT_TRUE(Near(px(300, 370), 255, 255, 0));
    // Alpha 128 of 255 mixes about half of each: blue is 255 * 128/255 + 32 * 127/255, about 143,
    // and red is 24 * 127/255, about 12.
    EXPECT_TRUE(Near(px(500, 370), 12, 12, 143, 8));  // half blue over the dark canvas
    EXPECT_TRUE(Near(px(800, 370), 24, 24, 32));      // inactive: not drawn
    // Row 300 is canvas y 1620, just over the rectangle's top edge at 1600. A picture drawn upside
    // down would fail these rows.
    EXPECT_TRUE(Near(px(150, 300), 24, 24, 32));      // above the rectangle
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(png);
    std::filesystem::remove(path);
}

TEST_F(RendererTest, FillRotationAndScrollClipping) {
    auto& h = Place<ui::Image>({0, 1000, 400, 100}, "h");
    h.color = ui::Color::FromBytes(255, 0, 0);
    h.fillMethod = ui::FillMethod::Horizontal;
    // Half of 400 leaves 0 to 200 painted, so x 100 is red and x 300 is bare.
    h.fillAmount = 0.5f;
    auto& v = Place<ui::Image>({500, 1000, 100, 400}, "v");
    v.color = ui::Color::FromBytes(0, 255, 0);
    v.fillMethod = ui::FillMethod::Vertical;
    // A quarter of 400 paints y 1000 to 1100, so 1050 is green and 1200 is bare.
    v.fillAmount = 0.25f;
    // A 400 x 40 bar turned a quarter about its centre stands 400 high.
    auto& bar = Place<ui::Image>({900, 520, 400, 40}, "bar");
    // Replaces the zero pivot from Place, which puts the bar's centre at (900, 520). Turned by 90
    // degrees it covers x 880 to 920 and y 320 to 720.
    bar.pivot = {0.5f, 0.5f};
    bar.color = ui::Color::FromBytes(0, 0, 255);
    bar.rotation = 90;
    auto& list = Place<ui::ScrollList>({0, 100, 300, 200}, "list");
    list.color = ui::Color::FromBytes(0, 0, 80);  // its alpha would fade the rows too
    // The list shows y 100 to 300. Rows of 150 stack down from the top, so the first fills 150 to
    // 300 and only the part of the second above 100 remains visible.
    list.cellSize = {300, 150};
    list.spacing = 0;
    for (int i = 0; i < 3; ++i) {
        auto& row = list.content().Add<ui::Image>(std::to_string(i));
        row.color = ui::Color::FromBytes(255, 0, 255);
    }
    Shot();
    auto at = [&](float x, float y) {
        return off->PixelAt(static_cast<int>(x), static_cast<int>(1920 - y));
    };
    EXPECT_TRUE(Near(at(100, 1050), 255, 0, 0));   // left half filled
    EXPECT_TRUE(Near(at(300, 1050), 24, 24, 32));  // right half empty
    EXPECT_TRUE(Near(at(550, 1050), 0, 255, 0));   // bottom quarter filled
    EXPECT_TRUE(Near(at(550, 1200), 24, 24, 32));
    EXPECT_TRUE(Near(at(900, 700), 0, 0, 255));    // the turned bar reaches up ...
    EXPECT_TRUE(Near(at(1050, 520), 24, 24, 32));  // ... and no longer sideways
    EXPECT_TRUE(Near(at(150, 200), 255, 0, 255));  // rows inside the list show
    EXPECT_TRUE(Near(at(150, 120), 255, 0, 255));  // the second, cut at the bottom edge
    EXPECT_TRUE(Near(at(150, 50), 24, 24, 32));    // the third row is clipped away
}

TEST_F(RendererTest, ColourSpanDrawsInItsColour) {
    auto& t = Place<ui::Text>({0, 1600, 1080, 200}, "t", "<color=#00FF00FF>MMMM</color>", 120);
    t.color = ui::Color::FromBytes(255, 255, 255);
    // The same letters without a tag act as the control: they show that white ink would be counted
    // if the span let the text's own colour through.
    auto& plain = Place<ui::Text>({0, 1300, 1080, 200}, "plain", "MMMM", 120);
    plain.color = ui::Color::FromBytes(255, 255, 255);
    Shot();
    // The limits accept only nearly solid glyph pixels; the blended ones along the edges match
    // neither test.
    auto green = [](SDL_Color c) { return c.g > 200 && c.r < 60 && c.b < 60; };
    auto white = [](SDL_Color c) { return c.r > 200 && c.g > 200 && c.b > 200; };
    EXPECT_GT(Count(*off, PixelRect(t.WorldRect()), green), 1000);
    EXPECT_EQ(Count(*off, PixelRect(t.WorldRect()), white), 0);
    EXPECT_GT(Count(*off, PixelRect(plain.WorldRect()), white), 1000);
}

TEST_F(RendererTest, NoparseShowsTagsWhereRealTagsShowNothing) {
    // The inner tags have to be drawn as characters here, while the same tags bare leave no ink. A
    // tag the parser does not know is drawn as typed.
    auto& literal = Place<ui::Text>({0, 1600, 1080, 200}, "lit", "<noparse><b></b></noparse>", 80);
    auto& tags = Place<ui::Text>({0, 1300, 1080, 200}, "tags", "<b></b>", 80);
    auto& unknown = Place<ui::Text>({0, 1000, 1080, 200}, "unk", "<blink>", 80);
    Shot();
    EXPECT_GT(Inked(literal.WorldRect()), 500);
    EXPECT_EQ(Inked(tags.WorldRect()), 0);
    EXPECT_GT(Inked(unknown.WorldRect()), 500);
}

TEST_F(RendererTest, WrapsAndAlignsText) {
    auto& left = Place<ui::Text>({0, 1500, 500, 400}, "left", "aaaa bbbb cccc dddd eeee ffff", 60);
    left.halign = ui::HAlign::Left;
    left.valign = ui::VAlign::Top;
    auto& right = Place<ui::Text>({580, 1500, 500, 400}, "right", "x", 60);
    right.halign = ui::HAlign::Right;
    right.valign = ui::VAlign::Bottom;
    Shot();
    // Wrapped: ink on several rows, within the box's width.
    EXPECT_GT(Inked({0, 1840, 500, 50}), 100);
    // This strip starts 80 units below the top of the box, so a single unwrapped line of size 60
    // would leave it empty.
    EXPECT_GT(Inked({0, 1770, 500, 50}), 100);
    // The two boxes leave x 500 to 580 free between them; ink there would mean the left text ran
    // past its width.
    EXPECT_EQ(Inked({500, 1500, 80, 400}), 0);
    // Right and bottom: the one letter sits in the lower right corner.
    EXPECT_GT(Inked({980, 1500, 100, 100}), 50);
    EXPECT_EQ(Inked({580, 1600, 400, 300}), 0);
}

TEST_F(RendererTest, AnUnchangedTextIsNotLaidOutAgain) {
    auto& chat = Place<ui::Text>({0, 0, 1000, 1900}, "chat", "", 30);
    for (int i = 0; i < 200; ++i)
        chat.text += "<color=#00CDFFFF>P" + std::to_string(i) + "</color> hi\n";
    auto& other = Place<ui::Text>({0, 0, 200, 100}, "other", "x", 30);
    Shot();
    // The count taken after the first shot is the baseline, since that shot has to lay out both
    // texts.
    const uint64_t first = off->LayoutsMade();
    const int ink = Inked({0, 0, 1000, 1900});
    Shot();
    Shot();
    EXPECT_EQ(off->LayoutsMade(), first);
    EXPECT_EQ(Inked({0, 0, 1000, 1900}), ink);  // drawn from the kept layout all the same

    // Each change is laid out once: the text, its size, its colour, its box.
    const std::function<void()> changes[] = {
        [&] { chat.text += "new line"; },
        [&] { chat.fontSize = 32; },
        [&] { chat.color = ui::Color::FromBytes(255, 0, 0); },
        [&] { chat.size.x = 900; },
    };
    uint64_t made = first;
    for (const auto& change : changes) {
        change();
        Shot();
        // Exactly one more: the changed text is laid out again and the untouched one beside it is
        // not. The second shot then shows that the new layout was kept in turn.
        EXPECT_EQ(off->LayoutsMade(), made + 1);
        Shot();
        EXPECT_EQ(off->LayoutsMade(), made + 1);
        made = off->LayoutsMade();
    }
    other.text = "y";
    Shot();
    // The other way round: changing the small text must not cost a new layout of the long chat.
    EXPECT_EQ(off->LayoutsMade(), made + 1);
}

TEST_F(RendererTest, MalformedTextsAndSpritesDrawWithoutFailing) {
    // Unclosed, unopened and unknown tags, a zero size and bytes that are not valid UTF-8.
    // Reaching the end of Shot is the main check.
    const char* texts[] = {
        "<color=#zz>", "<size=0>x",  "<sprite name=\"GHOST\">", "<sprite name=\"no/such/id\">",
        "<noparse>",   "</noparse>", "<b><i><u><s>deep",        "\xff\xfe<b>\xc3",
        "<br><br><br>"};
    float y = 1800;
    for (const char* s : texts) {
        Place<ui::Text>({0, y, 1080, 100}, "t", s, 50);
        // Boxes 100 high at steps of 110 do not overlap, so ink belongs to one text. The third
        // entry, the role icon, sits at 1800 - 220 = 1580.
        y -= 110;
    }
    Place<ui::Image>({0, 0, 200, 200}, "missing", "masks/3");
    Shot();
    // The inline role icon draws something where the text is.
    EXPECT_GT(Inked({0, 1800 - 220, 1080, 100}), 100);
}

TEST_F(RendererTest, LetterboxMapsWindowPixelsToCanvas) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1000, 1000, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(s);
    {
        // The inner block ends the Renderer's life before the SDL renderer and surface it draws
        // with are destroyed.
        app::Renderer r(sdl, engine.resources(), apptest::TestFonts());
        r.SetOutputSize(1000, 1000);
        // The tighter side decides: 1000/1920 is about 0.52 against 1000/1080, about 0.93. The
        // canvas is then 562.5 pixels wide, with a bar of 218.75 on each side.
        EXPECT_FLOAT_EQ(r.Scale(), 1000.0f / 1920.0f);
        ui::Vec2 centre = r.ToCanvas(500, 500);
        EXPECT_NEAR(centre.x, 540, 0.5);
        EXPECT_NEAR(centre.y, 960, 0.5);
        // This x is 500 - 281.25 = 218.75, the left edge of the picture, and window row 0 is the
        // top of the canvas at y 1920.
        ui::Vec2 topLeft = r.ToCanvas(500 - 1080 * r.Scale() / 2, 0);
        EXPECT_NEAR(topLeft.x, 0, 0.5);
        EXPECT_NEAR(topLeft.y, 1920, 0.5);
        r.Draw(engine.canvas());
        // SDL may hold drawing commands back until the present, so the surface is read only after
        // it.
        SDL_RenderPresent(sdl);
        // Column 10 of the middle row, well inside the left bar.
        uint32_t bar = static_cast<uint32_t*>(s->pixels)[500 * s->pitch / 4 + 10];
        SDL_Color c;
        SDL_GetRGBA(bar, s->format, &c.r, &c.g, &c.b, &c.a);
        EXPECT_TRUE(Near(c, 0, 0, 0));  // the letterbox is black
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(s);
}

// The registration screen of a fresh client shows the nick field and its
// button where the layout puts them.
TEST(RendererClient, RegistrationScreenShowsNickFieldAndButton) {
    ASSERT_NE(apptest::TestFonts(), nullptr);
    engine::Engine engine;
    GameManager gm(engine, ClientOptions{});
    std::istringstream in;
    std::ostringstream out;
    app::HeadlessDriver driver(engine, in, out, apptest::TestFonts());
    for (int i = 0; i < 60; ++i) driver.Frame();
    // The switch button is optional: where it is found, it is clicked to bring up the registration
    // form, and the next 60 frames let the screen settle.
    if (auto* sw =
            engine.canvas().FindAs<ui::Button>("registerPanel/SocialLogin/btnSwitchToRegister"))
        sw->Click();
    for (int i = 0; i < 60; ++i) driver.Frame();

    auto* nick = engine.canvas().FindAs<ui::TextInput>("registerPanel/txtNickName");
    auto* button = engine.canvas().FindAs<ui::Button>("registerPanel/btnSignIn");
    ASSERT_NE(nick, nullptr);
    ASSERT_NE(button, nullptr);
    app::Offscreen off(engine.resources(), apptest::TestFonts());
    off.Render(engine.canvas());
    for (ui::Node* n : {static_cast<ui::Node*>(nick), static_cast<ui::Node*>(button)}) {
        ui::Rect r = n->WorldRect();
        // Fatal on purpose, because the pixel lookup below needs a point inside the picture.
        ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= 1080 && r.y + r.h <= 1920)
            << n->Path() << " off the canvas";
        // A point just inside the left edge, clear of any label.
        SDL_Color c =
            off.PixelAt(static_cast<int>(r.x + 6), static_cast<int>(1920 - (r.y + r.h / 2)));
        EXPECT_TRUE(Near(c, static_cast<int>(n->color.r * 255), static_cast<int>(n->color.g * 255),
                         static_cast<int>(n->color.b * 255)))
            << n->Path();
    }
}

}  // namespace

namespace {

// What lies under the last opaque picture covering the canvas is never drawn
// (nor its picture loaded); a see-through or smaller cover draws what is under.
TEST_F(RendererTest, NothingUnderAnOpaqueCoverOfTheCanvasIsDrawn) {
    Place<ui::Image>({0, 0, 1080, 1920}, "under", "no_such_picture");
    auto& cover = Place<ui::Image>({0, 0, 1080, 1920}, "cover");
    cover.color = ui::Color::FromBytes(0, 0, 200);
    auto& top = Place<ui::Image>({100, 100, 100, 100}, "top");
    top.color = ui::Color::FromBytes(0, 200, 0);
    const auto blue = [&](int x, int y) { return Near(off->PixelAt(x, y), 0, 0, 200); };
    {
        engine::LogCapture log;
        Shot();
        for (const auto& line : log.Lines())
            EXPECT_EQ(line.find("no_such_picture"), std::string::npos) << line;
    }
    EXPECT_TRUE(blue(540, 960));
    EXPECT_TRUE(Near(off->PixelAt(150, 1920 - 150), 0, 200, 0));
    // See-through: the picture under it shows in the blend.
    cover.color.a = 0.5f;
    Shot();
    EXPECT_FALSE(blue(540, 960));
    // Short of the top edge: the picture under it shows above.
    cover.color.a = 1;
    cover.size = {1080, 1900};
    Shot();
    EXPECT_TRUE(blue(540, 960));
    EXPECT_FALSE(blue(540, 5));
    EXPECT_FALSE(Near(off->PixelAt(540, 5), 24, 24, 32));
}

}  // namespace
