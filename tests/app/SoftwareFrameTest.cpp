// The software renderer's own short cuts: each must leave the picture as
// SDL's own drawing of the whole tree would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "AppTest.h"
#include "app/Renderer.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/ui/Widgets.h"

namespace {

using apptest::Near;

// Each test builds a tree on the engine's canvas, draws it with Shot and reads the result with
// Pixels or PixelAt. Canvas rects count y from the bottom, while the pixels count rows from the
// top, so a y becomes 1920 minus it wherever the two meet.
class SoftwareFrameTest : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so the bodies use the fonts without
    // asking again.
    void SetUp() override { ASSERT_NE(apptest::TestFonts(), nullptr); }

    template <typename T, typename... A>
    T& Place(ui::Node& parent, ui::Rect r, A&&... args) {
        return apptest::Place<T>(parent, r, std::forward<A>(args)...);
    }

    // The renderer is made on the first shot and kept for the later ones, so what it has cached
    // lives from frame to frame. A test that must set it up beforehand fills off itself, and this
    // then uses that one.
    app::Offscreen& Shot() {
        if (!off) off = std::make_unique<app::Offscreen>(engine.resources(), apptest::TestFonts());
        off->Render(engine.canvas());
        return *off;
    }

    // The pixels of the last shot.
    std::vector<uint32_t> Pixels() const {
        // Needs a shot before it, as off is null until then. The result is a copy, so a later shot
        // does not change it.
        SDL_Surface* s = off->surface();
        std::vector<uint32_t> out(static_cast<std::size_t>(s->w) * s->h);
        for (int y = 0; y < s->h; ++y) {
            // The surface's rows are stepped by its pitch, which may exceed the width, but are
            // packed without gaps in the copy: pixel (x, y) is at y * w + x.
            const auto* row = reinterpret_cast<const uint32_t*>(
                static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
            std::copy(row, row + s->w, out.begin() + static_cast<std::ptrdiff_t>(y) * s->w);
        }
        return out;
    }

    engine::Engine engine;
    // Declared after the engine so that it is destroyed first, while the resources it was built on
    // still exist.
    std::unique_ptr<app::Offscreen> off;
};

// The largest difference in one of the four bytes, alpha included: 0xFF102030 against 0xFF122A30
// differs by 0, 10, 2 and 0, which gives 10.
int WorstChannel(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                         static_cast<int>((b >> shift) & 0xFF)));
    return worst;
}

// Each case is drawn twice, with its fill hidden and then shown. The hidden picture is the ground
// on which SDL makes its own fill, so the fill is the one thing compared.
TEST_F(SoftwareFrameTest, TranslucentFillsBlendAsSdlDoes) {
    // Stripes of many colours under the fill, so every channel is mixed.
    for (int i = 0; i < 27; ++i) {
        // 27 stripes of 40 fill the canvas's width of 1080. Red ends at 234 and green at 73,
        // within a byte; blue passes 255 and is wrapped.
        auto& stripe = Place<ui::Image>(engine.canvas(), {i * 40.0f, 0, 40, 1920}, "s");
        stripe.color =
            ui::Color::FromBytes(static_cast<uint8_t>(i * 9), static_cast<uint8_t>(255 - i * 7),
                                 static_cast<uint8_t>((i * 53) % 256));
    }
    // A list clips what it holds: its row reaches past it on every side.
    auto& list = Place<ui::ScrollList>(engine.canvas(), {300, 300, 400, 300}, "list");
    list.color = ui::Color::FromBytes(10, 20, 30);
    list.cellSize = {400, 300};
    // Out of the picture until a case asks for it, so the other fills lie on the stripes alone.
    list.SetActive(false);
    struct Case {
        ui::Rect rect;
        uint8_t r, g, b, a;
        bool inList;
    };
    const Case cases[] = {
        {{100, 200, 700, 900}, 0, 0, 0, 200, false},     // the chat's dark veil
        {{13, 17, 301, 77}, 255, 255, 255, 128, false},  // odd sizes: the lanes' tail
        {{-50, 1800, 400, 300}, 200, 40, 90, 1, false},  // off the canvas, barely there
        {{500, 900, 3, 3}, 90, 250, 10, 254, false},     // nearly opaque, tiny
        {{250, 250, 500, 400}, 30, 200, 200, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rect.x) + "," + std::to_string(c.rect.y));
        // A row is placed by its list, so of that case's rect just the width and height count,
        // given as the cell size. At 500 x 400 it is larger than the list's 400 x 300 and has to
        // be clipped.
        ui::Node& parent = c.inList ? list.content() : engine.canvas();
        list.SetActive(c.inList);
        auto& fill = c.inList ? list.content().Add<ui::Image>("row")
                              : Place<ui::Image>(parent, c.rect, "fill");
        if (c.inList) list.cellSize = {c.rect.w, c.rect.h};
        fill.color = ui::Color::FromBytes(c.r, c.g, c.b, c.a);
        fill.SetActive(false);
        Shot();
        std::vector<uint32_t> base = Pixels();
        fill.SetActive(true);
        Shot();
        std::vector<uint32_t> got = Pixels();

        // SDL's own blended fill over the same picture.
        SDL_Surface* ref =
            SDL_CreateRGBSurfaceWithFormat(0, 1080, 1920, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(ref, nullptr);
        // One run is enough: a 32-bit surface 1080 wide has rows of 4320 bytes with no padding,
        // packed as Pixels packs them.
        std::copy(base.begin(), base.end(), static_cast<uint32_t*>(ref->pixels));
        SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(ref);
        ASSERT_NE(sdl, nullptr);
        // A renderer's draw blend mode starts as none, which would write the colour over the
        // ground instead of mixing it.
        SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(sdl, c.r, c.g, c.b, c.a);
        if (c.inList) {
            // The row sits at the list's top-left corner, clipped to the list.
            const ui::Rect row = fill.WorldRect();
            // The list's top edge is 300 + 300 = 600 above the canvas's bottom, so 1320 rows down.
            SDL_Rect clip{300, 1920 - 600, 400, 300};
            SDL_RenderSetClipRect(sdl, &clip);
            SDL_Rect r{static_cast<int>(row.x), static_cast<int>(1920 - (row.y + row.h)),
                       static_cast<int>(row.w), static_cast<int>(row.h)};
            SDL_RenderFillRect(sdl, &r);
        } else {
            // The first case's top is 200 + 900 = 1100 from the bottom, row 820. The third starts
            // at row -180 and column -50, and SDL cuts off what lies outside.
            SDL_Rect r{static_cast<int>(c.rect.x), static_cast<int>(1920 - (c.rect.y + c.rect.h)),
                       static_cast<int>(c.rect.w), static_cast<int>(c.rect.h)};
            SDL_RenderFillRect(sdl, &r);
        }
        // Carries out whatever the renderer still has queued, so it must come before the surface
        // is read.
        SDL_RenderPresent(sdl);
        int worst = 0, changed = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            const uint32_t want = static_cast<uint32_t*>(ref->pixels)[i];
            worst = std::max(worst, WorstChannel(got[i], want));
            // The count catches a fill that was not drawn at all. With alpha 1 a channel moves by
            // about 1, so a missing fill would still pass the limit of 2 below.
            if (got[i] != base[i]) ++changed;
        }
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(ref);
        EXPECT_LE(worst, 2);
        EXPECT_GT(changed, 0);
        // Taken out so that the next case's ground does not hold this fill.
        parent.RemoveChild(&fill);
    }
}

// The same tree is drawn by one renderer with its own blending off and then on, and the two
// pictures are compared pixel by pixel.
TEST_F(SoftwareFrameTest, TextsBlendedByHandMatchSdlsTintedCopies) {
    auto& bg = Place<ui::Image>(engine.canvas(), {0, 0, 1080, 1920}, "bg");
    bg.color = ui::Color::FromBytes(40, 90, 160);
    // Spans y 900 to 1500, so the second and third texts lie on a mixed colour and the first on
    // the plain background.
    auto& veil = Place<ui::Image>(engine.canvas(), {0, 900, 1080, 600}, "veil");
    veil.color = ui::Color::FromBytes(250, 240, 10, 90);
    struct Case {
        ui::Rect at;
        const char* text;
        float size, alpha, outline;
    };
    const Case cases[] = {
        {{100, 1600, 900, 120},
         "<color=#FF073AFF>Red</color> and <b>bold</b> <i>slant</i>",
         48,
         1,
         0},
        {{-60, 1300, 500, 100}, "cut by the canvas's left edge", 40, 0.5f, 0},
        {{200, 1000, 700, 200}, "<size=90>NIGHT</size><br>ringed <u>names</u>", 60, 1, 3},
        {{700, -30, 500, 90}, "and by its lower right corner", 44, 0.8f, 2},
    };
    for (const Case& c : cases) {
        auto& t = Place<ui::Text>(engine.canvas(), c.at, "t", c.text, c.size);
        t.color.a = c.alpha;
        t.outline = c.outline;
    }
    // A list cuts its rows at its edges.
    auto& list = Place<ui::ScrollList>(engine.canvas(), {100, 300, 800, 200}, "list");
    list.color = ui::Color::FromBytes(16, 14, 22);
    // Eight rows of 70 take 560 in a view of 200, so rows are cut at the lower edge as well as at
    // the upper.
    list.cellSize = {800, 70};
    list.spacing = 0;
    for (int i = 0; i < 8; ++i)
        list.content().Add<ui::Text>("r", "<color=#00CDFFFF>row</color> " + std::to_string(i), 36);
    list.scroll = 45;  // the first row half out of view

    // Made here and not by Shot, because the blending has to be chosen before the first frame.
    off = std::make_unique<app::Offscreen>(engine.resources(), apptest::TestFonts());
    off->SetOwnBlending(false);
    Shot();
    const std::vector<uint32_t> sdl = Pixels();
    off->SetOwnBlending(true);
    Shot();
    const std::vector<uint32_t> own = Pixels();
    int worst = 0, inked = 0;
    for (std::size_t i = 0; i < own.size(); ++i) {
        worst = std::max(worst, WorstChannel(own[i], sdl[i]));
        // 0xFF285AA0 is the background's 40, 90, 160. Whatever stands clearly off it is counted,
        // the veil and the list included.
        if (WorstChannel(own[i], 0xFF285AA0u) > 20) ++inked;
    }
    EXPECT_LE(worst, 2);
    EXPECT_GT(inked, 50000);
}

TEST_F(SoftwareFrameTest, LongTextInAListShowsTheSameLinesAsUnclipped) {
    // The match's chat: one bottom-aligned text of many lines in a list the
    // size of its view; only its last lines show, the top one cut.
    for (float outline : {0.0f, 3.0f}) {
        SCOPED_TRACE(outline);
        // The second outline starts from an empty canvas, without the first round's box and text.
        engine.canvas().DestroyChildren();
        auto& list = Place<ui::ScrollList>(engine.canvas(), {140, 400, 800, 290}, "chat");
        list.color = ui::Color::FromBytes(0, 0, 0);
        // The text's box is as high as the view, so 200 lines aligned to its bottom run out over
        // its top.
        list.cellSize = {790, 290};
        auto& log = list.content().Add<ui::Text>("log", "", 30);
        log.halign = ui::HAlign::Left;
        log.valign = ui::VAlign::Bottom;
        log.outline = outline;
        for (int i = 0; i < 200; ++i)
            log.text += "\n<color=#00CDFFFF>Player" + std::to_string(i % 10) +
                        "</color>: line <size=40>" + std::to_string(i) + "</size> gjpqy";
        Shot();
        // The box and the words are copied out now, since the log goes with the canvas's children
        // below.
        const ui::Rect at = log.WorldRect();
        const std::string text = log.text;
        std::vector<uint32_t> clipped = Pixels();

        // The same text, not in a list: nothing of it is passed over inside
        // the list's box, and the box outside it is cut away by hand.
        engine.canvas().DestroyChildren();
        auto& box = Place<ui::Image>(engine.canvas(), {140, 400, 800, 290}, "box");
        box.color = ui::Color::FromBytes(0, 0, 0);
        auto& free = Place<ui::Text>(engine.canvas(), at, "log", text, 30);
        free.halign = ui::HAlign::Left;
        free.valign = ui::VAlign::Bottom;
        free.outline = outline;
        Shot();
        std::vector<uint32_t> whole = Pixels();
        int differ = 0, inked = 0;
        // The list's y from 400 to 690 is rows 1230 to 1519, its x columns 140 to 939.
        for (int y = 1920 - 690; y < 1920 - 400; ++y) {
            for (int x = 140; x < 940; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * 1080 + x;
                // No tolerance here: both pictures come from the same blending, so passing over
                // hidden lines may not change a single pixel.
                if (clipped[i] != whole[i]) ++differ;
                if ((whole[i] & 0xFFFFFF) != 0) ++inked;
            }
        }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(inked, 1000);
    }
}

// The pictures named no_such do not exist, and drawing one leaves its name in the log. That shows
// whether a covered image was reached, which the pixels cannot.
TEST_F(SoftwareFrameTest, ACoverDeepInTheTreeHidesWhatIsDrawnBeforeIt) {
    // The match's background is a child of its panel, not of the root.
    Place<ui::Image>(engine.canvas(), {0, 0, 1080, 1920}, "lobby", "no_such_lobby");
    auto& panel =
        Place<ui::Image>(engine.canvas(), {0, 0, 1080, 1920}, "gamePanel", "no_such_panel_face");
    panel.color.a = 1;
    Place<ui::Image>(panel, {0, 0, 500, 500}, "under", "no_such_under");
    auto& holder = panel.Add<ui::Node>("holder");
    holder.stretch = true;
    auto& bg = holder.Add<ui::Image>("background");
    bg.stretch = true;
    bg.color = ui::Color::FromBytes(0, 0, 200);
    auto& seat = Place<ui::Image>(panel, {100, 100, 100, 100}, "seat");
    seat.color = ui::Color::FromBytes(0, 200, 0);
    // Draws one frame and tells whether the log named the id meanwhile. A missing picture is
    // logged once per renderer, so the covered frame has to be the first one drawn.
    auto loaded = [&](const char* id) {
        engine::LogCapture log;
        Shot();
        return log.Contains(id);
    };
    // The shared start of the three names, so none of the covered images may have been tried.
    EXPECT_FALSE(loaded("no_such"));
    EXPECT_TRUE(Near(off->PixelAt(540, 960), 0, 0, 200));
    EXPECT_TRUE(Near(off->PixelAt(150, 1920 - 150), 0, 200, 0));

    // What passes on a turn or a clip to the cover leaves it no cover.
    holder.rotation = 10;
    EXPECT_TRUE(loaded("no_such_under"));
    holder.rotation = 0;
    auto& faded = panel.Add<ui::Node>("faded");
    faded.stretch = true;
    auto& veil = faded.Add<ui::Image>("veil");
    veil.stretch = true;
    veil.color = ui::Color::FromBytes(200, 0, 0);
    // The veil's own colour is opaque; the half comes from its parent. Red and blue of 200 then
    // mix to about 100 each, while a veil wrongly taken for a cover would leave no blue.
    faded.color.a = 0.5f;
    Shot();
    // The blue shows through the half-faded red.
    const SDL_Color mix = off->PixelAt(540, 960);
    EXPECT_GT(mix.r, 60);
    EXPECT_GT(mix.b, 60);
}

TEST_F(SoftwareFrameTest, AWindowsSoftwareRendererBlendsIntoTheWindowsSurface) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // Half the canvas's size on both sides, so the tree is drawn scaled down.
    SDL_Window* window = SDL_CreateWindow("frame", 0, 0, 540, 960, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_Renderer* sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(sdl, nullptr) << SDL_GetError();
    auto& bg = Place<ui::Image>(engine.canvas(), {0, 0, 1080, 1920}, "bg");
    bg.color = ui::Color::FromBytes(200, 120, 40);
    auto& veil = Place<ui::Image>(engine.canvas(), {100, 100, 880, 1000}, "veil");
    veil.color = ui::Color::FromBytes(0, 0, 0, 200);
    Place<ui::Text>(engine.canvas(), {100, 1200, 880, 200}, "t", "<b>NIGHT FALLS</b>", 80);
    std::vector<uint32_t> shots[2];
    {
        // The block ends the app's renderer before the SDL renderer it draws with is destroyed.
        app::Renderer r(sdl, engine.resources(), apptest::TestFonts());
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(sdl, &w, &h);
        r.SetOutputSize(w, h);
        for (int own = 0; own < 2; ++own) {
            r.SetOwnBlending(own == 1);
            r.Draw(engine.canvas());
            shots[own].resize(static_cast<std::size_t>(w) * h);
            ASSERT_EQ(SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                           shots[own].data(), w * 4),
                      0)
                << SDL_GetError();
        }
    }
    SDL_DestroyRenderer(sdl);
    SDL_DestroyWindow(window);
    int worst = 0;
    // Alpha is forced to full on both sides, as a window's surface need not keep one; just the
    // colours are compared.
    for (std::size_t i = 0; i < shots[0].size(); ++i)
        worst = std::max(worst, WorstChannel(shots[0][i] | 0xFF000000u, shots[1][i] | 0xFF000000u));
    EXPECT_LE(worst, 2);
    // The veil darkened the orange by hand as SDL would have.
    const uint32_t veiled = shots[1][static_cast<std::size_t>(700) * 540 + 270];
    EXPECT_LT((veiled >> 16) & 0xFF, 60u);
}

TEST_F(SoftwareFrameTest, APulsingPictureIsScaledOncePerSize) {
    // A seat pulses as the match's tween makes it: its sizes come back each
    // cycle and are found ready, not scaled again.
    auto& seat = Place<ui::Node>(engine.canvas(), {400, 800, 200, 260}, "seat");
    auto& mask = seat.Add<ui::Image>("mask", "masks/1");
    mask.size = {150, 150};
    engine.tweens().Scale(seat, {1.05f, 1.05f}, 0.8)->SetLoops(-1, engine::LoopType::Yoyo);
    auto cycle = [&] {
        // One way takes 0.8 s and the way back as much: 1.6 s at 60 frames a second is 96 frames.
        for (int i = 0; i < 96; ++i) {
            engine.RunFrame(1.0 / 60);
            Shot();
        }
    };
    // A size the first cycle passed but once is made on the second.
    cycle();
    cycle();
    const uint64_t made = off->ScaledMade();
    // Shows that the pulse does pass through several sizes; otherwise the equality below could
    // hold with hardly anything scaled.
    EXPECT_GT(made, 3u);
    cycle();
    cycle();
    EXPECT_EQ(off->ScaledMade(), made);
}

}  // namespace
