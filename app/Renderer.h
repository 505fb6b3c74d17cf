#pragma once
#include <SDL.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/Icons.h"
#include "app/RichText.h"
#include "app/Sprites.h"
#include "engine/Resources.h"
#include "engine/ui/Node.h"
#include "engine/ui/Widgets.h"

namespace app {

class Fonts;

// Lays rows of every active scroll list out again; run after each frame so
// that drawing, hit tests and the driver's positions agree.
void LayoutScrollLists(ui::Node& root);

// Draws the widget tree onto an SDL renderer. The 1080 x 1920 canvas is
// scaled to fit the output and centred, the rest letterboxed in black. Every
// active node is drawn in tree order (parents before children, later siblings
// on top). Textures (sprite files, placeholders, text) are cached here, so one
// Renderer belongs to one SDL_Renderer.
class Renderer {
  public:
    // `fonts` may be null: texts are then skipped.
    Renderer(SDL_Renderer* sdl, const engine::Resources& resources, Fonts* fonts);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The surface a software renderer draws into, for the fills the renderer
    // blends itself (the off-screen surface; a window's is found by itself).
    void SetSoftwareTarget(SDL_Surface* s) { target_ = s; }
    // Off: every fill and copy goes through SDL (the picture to compare with).
    void SetOwnBlending(bool on) { ownBlending_ = on; }

    // Output size in pixels; works out the scale and the letterbox.
    void SetOutputSize(int w, int h);
    float Scale() const { return scale_; }
    // A pixel of the output to canvas units (y up); outside the canvas is allowed.
    ui::Vec2 ToCanvas(float px, float py) const;

    // Clears and draws the whole tree. `time` drives the text caret.
    void Draw(ui::Node& root, double time = 0);

    // Primitives for overlays the window draws on top (the emulated keyboard,
    // an open drop-down list), in canvas units.
    void FillRect(const ui::Rect& r, ui::Color c);
    void DrawLabel(const std::string& richText, const ui::Rect& r, float size, ui::Color c,
                   ui::HAlign h = ui::HAlign::Center, ui::VAlign v = ui::VAlign::Middle,
                   bool wrap = true);

    // Drops cached textures not used for a while (called once per drawn frame).
    void Trim();
    // Whether the last Draw stretched a picture whose new size it put off:
    // the next frame must be drawn even if nothing else changed.
    bool Unfinished() const { return vectors_.PutOff(frame_); }
    // Texts laid out so far (a cached layout drawn again does not count).
    uint64_t LayoutsMade() const { return layoutsMade_; }
    // Pictures made ready at a drawn size so far (software renderer).
    uint64_t ScaledMade() const { return scaledMade_; }

    struct TextureInfo {
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;  // of the texture
        // The picture's own size, whose shape a kept aspect follows (a
        // vector picture's texture may be a smaller stand-in).
        int ownW = 0, ownH = 0;
        // Generated boxes: drawn in nine slices with their label on top.
        bool sliced = false;
        int corner = 0;
        std::string label;
        ui::Color color;  // the box's own colour, to pick a readable label ink
        bool opaque = false;
        bool vector = false;  // drawn from an SVG file: ask again with the drawn size
    };
    // The texture of a sprite id: its glyph when the icon table names it and
    // the icon font has it, else its file when there is a good one, else the
    // generated placeholder. Missing and broken files are logged once. A
    // vector sprite asked for at w x h output pixels comes rasterised at
    // exactly that size; without a size, at its own.
    TextureInfo Sprite(const std::string& id, int w = 0, int h = 0);

  private:
    struct Xform;  // the rotation of the ancestors, as an affine map on the canvas
    // The node from which drawing starts: the last one in drawing order that
    // covers the canvas with an opaque picture, or null. Everything drawn
    // before it would only be painted over.
    const ui::Node* FirstVisibleLayer(ui::Node& root);
    // Whether `n` covers the whole canvas with an opaque picture, drawn as
    // it is (no turn, fade, tint or clip of its own or of what holds it).
    bool Covers(const ui::Node& n);
    const ui::Node* cover_ = nullptr;  // while drawing: the cover not reached yet
    // A plain colour blended into the software target by the renderer
    // itself (SDL's blended fill and its tinted copy go a pixel at a time),
    // over the rectangle or through a text's coverage placed at its corner;
    // false when it cannot (no target surface of a known pixel format, a
    // render target, or told not to).
    struct Coverage {
        int w = 0, h = 0;
        std::vector<uint8_t> alpha;
    };
    bool BlendFill(const SDL_FRect& fr, SDL_Color c, const Coverage* mask = nullptr);
    SDL_Surface* OwnTarget();
    std::unordered_map<SDL_Texture*, Coverage> coverage_;  // of text textures
    bool ownBlending_ = true;
    SDL_Surface* target_ = nullptr;
    struct LaidOutText;

    void DrawNode(ui::Node& n, const Xform& parent, double time);
    void DrawImage(const ui::Image& img, const Xform& xf, float alpha);
    // An image whose sprite is an icon: its glyph at the size of the box,
    // centred and tinted. False when it is not one (or cannot be drawn so).
    bool DrawIcon(const ui::Image& img, const Xform& xf, float alpha);
    // The glyph texture of an icon id drawn `px` pixels high (0: a size that
    // suits inline pictures); none when the id is no icon or there is no font.
    std::optional<TextureInfo> IconSprite(const std::string& id, int px);
    // The transform a button's state adds for it and what it holds (pressed,
    // disabled); the button's own rectangle is `r`.
    static Xform ButtonState(const ui::Button& b, const ui::Rect& r, Xform xf);
    // A plain rectangle with rounded corners, from the disk's quarters.
    void DrawRounded(const ui::Rect& r, float radius, ui::Color c, const Xform& xf);
    void MakeDisk();
    static constexpr int kDisk = 128;  // the disk's side in pixels
    SDL_Texture* disk_ = nullptr;
    void DrawTextNode(const ui::Text& t, const Xform& xf, float alpha);
    void DrawInput(const ui::TextInput& in, const Xform& xf, float alpha, double time);
    void DrawDropdown(const ui::Dropdown& d, const Xform& xf, float alpha);
    void DrawToggle(const ui::Toggle& t, const Xform& xf, float alpha);
    // `owner` (a node) keeps the layout until its text, size or style changes.
    void DrawRich(const std::string& text, const ui::Rect& r, float size, bool bold,
                  ui::Color color, ui::HAlign h, ui::VAlign v, bool wrap, float worldScale,
                  const Xform& xf, bool parse = true, const void* owner = nullptr,
                  float outline = 0);
    LaidOutText LayOut(const std::string& text, float size, bool bold, ui::Color color, bool wrap,
                       float maxW, float k, bool parse);
    // dst in canvas units (unrotated), src in texture pixels (null: all).
    void Blit(SDL_Texture* tex, const SDL_Rect* src, const ui::Rect& dst, ui::Color c,
              const Xform& xf);
    void BlitSliced(const TextureInfo& t, const ui::Rect& dst, ui::Color c, const Xform& xf);
    TextureInfo TextTexture(void* font, const std::string& s);
    float Width(void* font, const std::string& s);
    SDL_Rect ToPixels(const ui::Rect& r) const;
    TextureInfo AtSize(const std::string& id, TextureInfo info, int w, int h);

    SDL_Renderer* sdl_;
    const engine::Resources& resources_;
    Fonts* fonts_;
    VectorSprites vectors_;
    IconTable icons_;
    int outW_ = 1080, outH_ = 1920;
    float scale_ = 1, offX_ = 0, offY_ = 0;
    SDL_Texture* white_ = nullptr;
    uint64_t frame_ = 0;

    struct Cached {
        TextureInfo info;
        uint64_t lastUsed = 0;
    };
    std::unordered_map<std::string, Cached> sprites_;
    std::unordered_map<std::string, Cached> texts_;
    std::unordered_map<std::string, float> widths_;
    struct CachedLayout;
    std::unordered_map<const void*, std::unique_ptr<CachedLayout>> layouts_;
    uint64_t layoutsMade_ = 0;
    uint64_t scaledMade_ = 0;

    // The software renderer stretches slowly, so there a picture drawn at the
    // same size frame after frame is kept ready at that size. Needs the
    // picture's pixels, kept for sprites only.
    SDL_Texture* Prescaled(SDL_Texture* tex, const SDL_Rect* src, int w, int h, bool& opaque);
    bool software_ = false;
    struct Source {
        SDL_Surface* surface;
        bool opaque;
    };
    std::unordered_map<SDL_Texture*, Source> sources_;
    struct Scaled {
        SDL_Texture* tex = nullptr;
        uint64_t lastUsed = 0;
        int uses = 0;
        std::size_t pixels = 0;  // of tex
    };
    static constexpr uint64_t kScaledFrames = 240;
    static constexpr std::size_t kScaledPixels = std::size_t{12} << 20;  // 48 MB
    std::unordered_map<std::string, Scaled> scaled_;
    std::vector<SDL_Rect> clipStack_;
};

// Draws a tree into an off-screen software surface (no display needed) and
// writes it as PNG. Keeps its renderer and caches between shots.
class Offscreen {
  public:
    Offscreen(const engine::Resources& resources, Fonts* fonts, int w = 1080, int h = 1920);
    ~Offscreen();
    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;

    bool ok() const { return renderer_ != nullptr; }
    void Render(ui::Node& root, double time = 0);
    bool SavePng(const std::string& path, std::string& error);
    SDL_Surface* surface() const { return surface_; }
    // The colour of a canvas pixel of the last render (0..255), y counted from the top.
    SDL_Color PixelAt(int x, int y) const;
    uint64_t LayoutsMade() const { return renderer_ ? renderer_->LayoutsMade() : 0; }
    uint64_t ScaledMade() const { return renderer_ ? renderer_->ScaledMade() : 0; }
    void SetOwnBlending(bool on) {
        if (renderer_) renderer_->SetOwnBlending(on);
    }

  private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
};

}  // namespace app
