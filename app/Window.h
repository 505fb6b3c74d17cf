#pragma once
#include <SDL.h>

#include <memory>
#include <string>

#include "app/Input.h"
#include "app/Options.h"
#include "app/RedrawGate.h"
#include "engine/Engine.h"

namespace app {

class DesktopPlatform;
class Fonts;
class Renderer;

// The game window: a resizable portrait window showing the 1080 x 1920
// canvas scaled to fit. Feeds real elapsed time to the engine, at most 60
// frames a second; between frames it sleeps in SDL_WaitEventTimeout, so an
// idle window does not spin a core. A frame is drawn and presented only when
// its picture differs from the one on screen (`RedrawGate`): a window at rest
// costs its frame loop and nothing more.
// Whether the window draws in software for `choice`: Auto does when `driDir`
// (the kernel's graphics devices) has no render node or card, or when
// LIBGL_ALWAYS_SOFTWARE asks Mesa to rasterise on the processor. OpenGL there
// is the same work through a software rasteriser that keeps some 70 MB of
// compiler resident and takes longer to start than the window itself.
bool DrawsInSoftware(RendererChoice choice, const std::string& driDir = "/dev/dri");

class Window {
  public:
    static constexpr double kFrameSeconds = 1.0 / 60.0;

    Window(engine::Engine& engine, DesktopPlatform& platform, Fonts& fonts);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Creates the window and its renderer: as `choice` says (DrawsInSoftware),
    // and in software when no accelerated renderer can be had.
    bool Open(std::string& error, RendererChoice choice = RendererChoice::Auto);
    // Runs until the window is closed or the game quits.
    void Run();
    // Frames drawn and presented so far.
    std::uint64_t Draws() const { return gate_.draws(); }

  private:
    void HandleEvent(const SDL_Event& e);
    ui::Vec2 ToCanvas(int windowX, int windowY) const;
    void Frame(double dt);

    engine::Engine& engine_;
    DesktopPlatform& platform_;
    Fonts& fonts_;
    InputRouter input_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    RedrawGate gate_;
    bool textInputOn_ = false;
    bool quit_ = false;
    bool initedVideo_ = false;
};

}  // namespace app
