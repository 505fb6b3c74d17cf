/*
 * Opens an SDL window on a 9:16 canvas and drives the engine in it. Open must succeed before Run,
 * since the loop uses the window and renderers it creates. Run sleeps until a frame is due and
 * passes events to HandleEvent, which mostly forwards them to the input object in canvas
 * coordinates. Frame then steps the engine, lays out lists, syncs input and draws, but only if a
 * digest of what would show calls for it. Window events that spoil the picture invalidate that
 * gate, forcing the next visible frame to be drawn.
 */
#include "app/Window.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string_view>

#include "app/DesktopPlatform.h"
#include "app/Fonts.h"
#include "app/Renderer.h"
#include "app/StartUp.h"
#include "engine/Log.h"
#include "engine/ui/Digest.h"

namespace app {

Window::Window(engine::Engine& engine, DesktopPlatform& platform, Fonts& fonts)
    : engine_(engine), platform_(platform), fonts_(fonts), input_(engine, &platform) {}

// Also cleans up after an Open that stopped halfway, hence the checks. The renderer goes first
// because its textures belong to the SDL renderer, which in turn draws into the window.
Window::~Window() {
    renderer_.reset();
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (window_) SDL_DestroyWindow(window_);
    if (initedVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// An explicit choice is returned without looking at the machine. Auto looks for a device node: a
// directory holding "card0" gives false, while one that is empty, absent or unreadable gives true.
bool DrawsInSoftware(RendererChoice choice, const std::string& driDir) {
    if (choice != RendererChoice::Auto) return choice == RendererChoice::Software;
    const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    // Unset, empty and "0" all count as not forced; any other value, such as "1", skips the
    // directory search.
    if (forced && *forced && std::string_view(forced) != "0") return true;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(driDir, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with("renderD") || name.starts_with("card")) return false;
    }
    return true;
}

bool Window::Open(std::string& error, RendererChoice choice) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    // Set straight after the init succeeds, so the destructor balances it even if a later step
    // here fails.
    initedVideo_ = true;
    if (!TTF_WasInit() && TTF_Init() != 0) {
        error = std::string("SDL_ttf: ") + TTF_GetError();
        return false;
    }
    // SDL reads this hint when a texture is created, so it has to be set before the renderer makes
    // any; "1" asks for linear filtering.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    // A portrait window about as tall as the screen allows, 9:16 like the canvas.
    int h = 960;
    SDL_Rect usable;
    // A usable height of 1040 gives a window 936 high and 526 wide; 1440 would give 1296 and is
    // capped at 1280 by 720. The 960 stays when the bounds are unknown or tiny.
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 200)
        h = std::min(1280, usable.h * 9 / 10);
    int w = h * 9 / 16;
    window_ = SDL_CreateWindow("Quorvix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 270, 480);
    const bool software = DrawsInSoftware(choice);
    if (!software) {
        sdl_ =
            SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!sdl_) engine::Log("no accelerated renderer ({}), drawing in software", SDL_GetError());
    }
    // Reached both when software was chosen and when the accelerated renderer failed, as either
    // leaves the pointer null.
    if (!sdl_) {
        // The software renderer draws into the window's surface. Left to
        // itself SDL would back that surface with an OpenGL texture, loading
        // the very driver drawing in software is meant to spare; the
        // surface goes to the display as shared memory instead.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!sdl_) {
        error = std::string("cannot create a renderer: ") + SDL_GetError();
        return false;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(sdl_, &info) == 0) {
        engine::Log(
            "window renderer: {}{}{}", info.name,
            (info.flags & SDL_RENDERER_PRESENTVSYNC) ? ", vsync" : "",
            software && choice == RendererChoice::Auto ? " (no graphics device found)" : "");
    }
    renderer_ = std::make_unique<Renderer>(sdl_, engine_.resources(), &fonts_);
    // SDL may start with text input switched on; Frame turns it on once the input object reports
    // typing.
    SDL_StopTextInput();

    // The window runs on real time: wall clock and time zone of this machine.
    auto now = std::chrono::system_clock::now();
    engine_.clock().SetWallStart(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // tm_gmtoff is in seconds east of UTC: 19800 becomes 330 minutes, and zones west of it come
    // out negative.
    engine_.clock().localOffsetMinutes = static_cast<int>(local.tm_gmtoff / 60);
    return true;
}

ui::Vec2 Window::ToCanvas(int windowX, int windowY) const {
    // Window coordinates and renderer pixels differ on high-density screens.
    int ww = 1, wh = 1, ow = 1, oh = 1;
    // With a window 540 units wide and an output of 1080 pixels, x = 100 becomes pixel 200. The
    // sizes start at 1 and the divisor is held to at least 1, so a zero size cannot divide by
    // zero.
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(sdl_, &ow, &oh);
    float px =
        static_cast<float>(windowX) * static_cast<float>(ow) / static_cast<float>(std::max(ww, 1));
    float py =
        static_cast<float>(windowY) * static_cast<float>(oh) / static_cast<float>(std::max(wh, 1));
    return renderer_->ToCanvas(px, py);
}

void Window::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            // The picture on screen is gone or the wrong size: draw again
            // whatever the tree says.
            switch (e.window.event) {
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    gate_.Invalidate();
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT)
                input_.PointerDown(ToCanvas(e.button.x, e.button.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT)
                input_.PointerUp(ToCanvas(e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION:
            // Motion counts only as a drag with the left button held; plain hovering is not
            // forwarded.
            if (e.motion.state & SDL_BUTTON_LMASK)
                input_.PointerMove(ToCanvas(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEWHEEL: {
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            // A flipped wheel reports opposite signs, so multiplying by -1 restores the usual
            // direction.
            float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            input_.Wheel(ToCanvas(mx, my), e.wheel.preciseX * flip, e.wheel.preciseY * flip);
            break;
        }
        case SDL_TEXTINPUT:
            input_.Text(e.text.text);
            break;
        case SDL_KEYDOWN: {
            SDL_Keycode k = e.key.keysym.sym;
            bool ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
            if (k == SDLK_ESCAPE || k == SDLK_AC_BACK) {
                // Key repeat is ignored here and for Enter, so holding the key acts once;
                // Backspace does repeat.
                if (!e.key.repeat) input_.Escape();
            } else if (k == SDLK_BACKSPACE) {
                input_.Backspace();
            } else if (k == SDLK_RETURN || k == SDLK_KP_ENTER) {
                if (!e.key.repeat) input_.Enter();
            } else if (ctrl && k == SDLK_v) {
                input_.Paste();
            } else if (ctrl && k == SDLK_c) {
                input_.Copy();
            }
            break;
        }
        default:
            break;
    }
}

void Window::Frame(double dt) {
    engine_.RunFrame(dt);
    LayoutScrollLists(engine_.canvas());
    bool typing = input_.Sync();
    if (typing != textInputOn_) {
        textInputOn_ = typing;
        if (typing) {
            SDL_StartTextInput();
        } else {
            SDL_StopTextInput();
        }
    }
    // Nothing to see while minimised or hidden: the game runs on, undrawn.
    if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) return;
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(sdl_, &ow, &oh);
    const double time = engine_.clock().Time();
    // Whatever can change the picture has to be mixed into this digest, or the change may stay
    // unseen until something else forces a draw.
    std::uint64_t digest = ui::DrawnDigest(engine_.canvas(), time);
    digest = ui::MixDigest(digest, input_.OverlayKey());
    // Width fills the high 32 bits and height the low ones, so 1080x1920 and 1920x1080 give
    // different keys.
    digest =
        ui::MixDigest(digest, static_cast<std::uint64_t>(ow) << 32 | static_cast<unsigned>(oh));
    if (!gate_.Due(digest)) return;
    renderer_->SetOutputSize(ow, oh);
    renderer_->Draw(engine_.canvas(), time);
    input_.DrawOverlay(*renderer_);
    SDL_RenderPresent(sdl_);
    // The digest can't see work the renderer left for later, so the gate is reopened after the
    // draw for the next frame to finish it.
    if (renderer_->Unfinished()) gate_.Invalidate();
    if (gate_.draws() == 1)
        engine::Log("first frame on screen {:.0f} ms after the process started",
                    MillisSinceProcessStart());
    renderer_->Trim();
}

void Window::Run() {
    const Uint64 freq = SDL_GetPerformanceFrequency();
    Uint64 last = SDL_GetPerformanceCounter();
    const auto frameTicks = static_cast<Uint64>(static_cast<double>(freq) * kFrameSeconds);
    Uint64 next = last;
    while (!quit_ && !platform_.QuitRequested()) {
        // Sleep until the next frame is due, waking for input on the way.
        for (;;) {
            Uint64 now = SDL_GetPerformanceCounter();
            SDL_Event e;
            // Waiting events are drained just before the frame, so it sees the latest input.
            if (now >= next) {
                while (SDL_PollEvent(&e)) HandleEvent(e);
                break;
            }
            // The division rounds down, so the last fraction of a millisecond gives 0; it is
            // raised to 1 to wait rather than spin.
            int ms = static_cast<int>((next - now) * 1000 / freq);
            if (SDL_WaitEventTimeout(&e, std::max(ms, 1))) HandleEvent(e);
        }
        if (quit_) break;
        Uint64 now = SDL_GetPerformanceCounter();
        // A long stall (a dragged window, a debugger) is not replayed as one huge step.
        double dt = std::min(0.25, static_cast<double>(now - last) / static_cast<double>(freq));
        // The full time is consumed even when the step was capped: a 3 s stall advances the game
        // 0.25 s and the rest is dropped.
        last = now;
        // Counting from the due time keeps the pace steady: with a period of 10, a frame due at
        // 100 but started at 103 is followed by one at 110. Started at 160, the next is due at
        // once, and the missed ones are not made up.
        next = std::max(next + frameTicks, now);
        Frame(dt);
    }
}

}  // namespace app
