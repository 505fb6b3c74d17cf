#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppTest.h"
#include "app/Placeholders.h"
#include "app/Renderer.h"
#include "app/Sprites.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/ui/Widgets.h"

namespace {

namespace fs = std::filesystem;
using apptest::Count;
using apptest::Near;
using apptest::PixelRect;

// A red disc on a transparent square, and a green bar twice as wide as high.
const char* kDisc =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">)"
    R"(<circle cx="32" cy="32" r="30" fill="#e03020"/></svg>)";
const char* kBar =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50" viewBox="0 0 100 50">)"
    R"(<rect x="0" y="0" width="100" height="50" fill="#20c040"/></svg>)";

class SpriteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(apptest::TestFonts(), nullptr);
        dir = fs::temp_directory_path() /
              ("qv_sprites_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "sprites");
        // No icons here: these ids are drawings and placeholders.
        std::ofstream(dir / "icons.json") << R"({"icons": {}})";
        resources = std::make_unique<engine::Resources>(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir / "sprites" / name, std::ios::binary) << text;
    }

    ui::Image& Place(ui::Rect r, const std::string& sprite) {
        auto& n = engine.canvas().Add<ui::Image>("i" + std::to_string(++count), sprite);
        n.anchor = {0, 0};
        n.pivot = {0, 0};
        n.position = {r.x, r.y};
        n.size = {r.w, r.h};
        return n;
    }

    app::Offscreen& Shot() {
        if (!off) off = std::make_unique<app::Offscreen>(*resources, apptest::TestFonts());
        off->Render(engine.canvas());
        return *off;
    }

    int Matching(const ui::Rect& r, int red, int green, int blue) {
        return Count(*off, PixelRect(r),
                     [&](SDL_Color c) { return Near(c, red, green, blue, 12); });
    }

    fs::path dir;
    std::unique_ptr<engine::Resources> resources;
    engine::Engine engine;
    std::unique_ptr<app::Offscreen> off;
    int count = 0;
};

TEST_F(SpriteTest, AnSvgSpriteIsDrawnAtTwoSizesFromOneRasterPerSize) {
    Write("disc.svg", kDisc);
    // A bitmap beside the drawing is not the one shown.
    Write("disc.png", "not read");
    engine::LogCapture log;
    Place({100, 100, 100, 100}, "disc");
    Place({400, 100, 400, 400}, "disc");
    Shot();
    // Each disc (0.69 of its box) is the drawing's own red up to a sharp rim:
    // the small raster blown up would blur a rim of several pixels at 400.
    EXPECT_GT(Matching({100, 100, 100, 100}, 0xe0, 0x30, 0x20), 6600);
    EXPECT_GT(Matching({400, 100, 400, 400}, 0xe0, 0x30, 0x20), 109000);
    // Outside the disc the picture is transparent: the corners keep the canvas.
    EXPECT_EQ(Matching({400, 100, 40, 40}, 0xe0, 0x30, 0x20), 0);
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();

    // The cache, by (id, size): the same sizes again make nothing new.
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surf);
    ASSERT_NE(sdl, nullptr);
    {
        app::VectorSprites vectors(sdl, apptest::TestFonts());
        SDL_Surface* own = vectors.Open("disc", dir / "sprites" / "disc.svg");
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->w, 64);  // small enough to be its own stand-in
        SDL_FreeSurface(own);
        // A large picture stands in at 256 pixels on its longer side, its own
        // size kept for the shape of a kept aspect.
        Write("wide.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="500">)"
                          R"(<rect width="1000" height="500" fill="#2040c0"/></svg>)");
        SDL_Surface* wide = vectors.Open("wide", dir / "sprites" / "wide.svg");
        ASSERT_NE(wide, nullptr);
        EXPECT_EQ(wide->w, 256);
        EXPECT_EQ(wide->h, 128);
        SDL_FreeSurface(wide);
        int ow = 0, oh = 0;
        EXPECT_TRUE(vectors.OwnSize("wide", ow, oh));
        EXPECT_EQ(ow, 1000);
        EXPECT_EQ(oh, 500);
        SDL_Texture* small = vectors.Get("disc", 30, 30, 1);
        SDL_Texture* large = vectors.Get("disc", 300, 300, 1);
        ASSERT_NE(small, nullptr);
        ASSERT_NE(large, nullptr);
        EXPECT_NE(small, large);
        EXPECT_EQ(vectors.Get("disc", 30, 30, 2), small);
        EXPECT_EQ(vectors.RastersMade(), 2u);
        int w = 0, h = 0;
        SDL_QueryTexture(large, nullptr, nullptr, &w, &h);
        EXPECT_EQ(w, 300);
        EXPECT_EQ(h, 300);
        // A size not drawn for a while goes; asked for again, it is made again.
        vectors.Trim(200);
        EXPECT_NE(vectors.Get("disc", 30, 30, 201), nullptr);
        EXPECT_EQ(vectors.RastersMade(), 3u);
        EXPECT_EQ(vectors.Get("nothing", 30, 30, 201), nullptr);
        // A picture growing frame by frame (a tween) gets a share of new sizes
        // a frame; the rest come on later frames.
        EXPECT_NE(vectors.Get("disc", 700, 700, 300), nullptr);
        EXPECT_NE(vectors.Get("disc", 701, 701, 300), nullptr);
        EXPECT_FALSE(vectors.PutOff(300));
        EXPECT_EQ(vectors.Get("disc", 702, 702, 300), nullptr);
        // The window that draws only on change is told to come back for it.
        EXPECT_TRUE(vectors.PutOff(300));
        EXPECT_NE(vectors.Get("disc", 702, 702, 301), nullptr);
        EXPECT_FALSE(vectors.PutOff(301));
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surf);
}

TEST_F(SpriteTest, AKeptAspectShowsTheDrawingUnsqueezedAndAStretchedOneFillsItsBox) {
    Write("bar.svg", kBar);
    auto& kept = Place({100, 1000, 400, 400}, "bar");
    kept.preserveAspect = true;
    Place({600, 1000, 400, 400}, "bar");
    Shot();
    // Kept: 400 x 200 in the middle of the box, nothing above or below.
    EXPECT_GT(Matching({100, 1100, 400, 200}, 0x20, 0xc0, 0x40), 400 * 200 * 95 / 100);
    EXPECT_EQ(Matching({100, 1000, 400, 90}, 0x20, 0xc0, 0x40), 0);
    EXPECT_GT(Matching({600, 1000, 400, 400}, 0x20, 0xc0, 0x40), 400 * 400 * 95 / 100);
}

TEST_F(SpriteTest, MissingAndBrokenFilesFallBackToThePlaceholderWithOneLogLineEach) {
    struct Case {
        const char* id;
        const char* file;  // null: no file at all
        const char* logged;
    };
    const Case cases[] = {
        {"mask_40", nullptr, "sprite mask_40: no picture"},
        {"mask_41", "this is not a drawing", "sprite mask_41: picture"},
        {"mask_42", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"0\" height=\"0\"></svg>",
         "sprite mask_42: picture"},
        {"mask_43", "<svg width=\"99999\" height=\"99999\"><rect width=\"9\" height=\"9\"/></svg>",
         "sprite mask_43: picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        if (c.file) Write(std::string(c.id) + ".svg", c.file);
        engine.canvas().DestroyChildren();
        off.reset();
        engine::LogCapture log;
        Place({100, 100, 300, 300}, c.id);
        Place({500, 100, 120, 120}, c.id);
        Shot();
        Shot();
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find(c.logged), std::string::npos) << log.Lines()[0];
        if (c.file) {
            EXPECT_NE(log.Lines()[0].find("unreadable"), std::string::npos);
        }
        // The mask placeholder in its index colour fills the forehead of both.
        ui::Color mc = app::IndexColor(app::ClassifySprite(c.id).index);
        const int r = int(mc.r * 255), g = int(mc.g * 255), b = int(mc.b * 255);
        EXPECT_GT(Matching({200, 300, 100, 60}, r, g, b), 3000);
        EXPECT_GT(Matching({540, 190, 40, 20}, r, g, b), 500);
    }
}

TEST_F(SpriteTest, RoleCardsGetTheirNameWrittenOnTheLowerBand) {
    const char* card = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="300">)"
                       R"(<rect width="200" height="300" fill="#203040"/></svg>)";
    Write("role_7.svg", card);
    Write("role_0.svg", card);
    Place({100, 100, 400, 600}, "role_7");
    Place({600, 100, 400, 600}, "role_0");
    Shot();
    auto inked = [&](float x) {
        // The band is the lowest eighth of the card (y from the bottom on the canvas).
        return Count(*off, PixelRect({x, 100, 400, 75}), [](SDL_Color c) { return c.r > 200; });
    };
    EXPECT_GT(inked(100), 300);  // HEALER
    EXPECT_EQ(inked(600), 0);    // the face-down card names nothing
}

// Every drawing shipped loads, declares a sane size and shows something at a
// seat's size; a broken file would fall back to its placeholder unnoticed.
TEST(ShippedSprites, EveryDrawingLoadsAndDrawsSomething) {
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(QV_CONTENT_DIR) / "sprites")) {
        if (entry.path().extension() != ".svg") continue;
        SCOPED_TRACE(entry.path().filename().string());
        app::VectorPicture pic;
        std::string error;
        ASSERT_TRUE(pic.Load(entry.path(), error)) << error;
        SDL_Surface* s = pic.Rasterise(96, 96);
        ASSERT_NE(s, nullptr);
        int shown = 0;
        for (int y = 0; y < s->h; ++y) {
            const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
            for (int x = 0; x < s->w; ++x) {
                uint32_t px = reinterpret_cast<const uint32_t*>(row)[x];
                uint8_t r, g, b, a;
                SDL_GetRGBA(px, s->format, &r, &g, &b, &a);
                if (a > 128) ++shown;
            }
        }
        SDL_FreeSurface(s);
        EXPECT_GT(shown, 96 * 96 / 10);
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
