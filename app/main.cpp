// build/quorvix: the game window, or with --headless the scriptable client.
#include <SDL.h>
#include <SDL_ttf.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/CurlHttp.h"
#include "app/DesktopAudio.h"
#include "app/DesktopClient.h"
#include "app/DesktopNotifications.h"
#include "app/DesktopPlatform.h"
#include "app/DesktopRewardedAds.h"
#include "app/DesktopSignIn.h"
#include "app/DesktopStore.h"
#include "app/Fonts.h"
#include "app/HeadlessDriver.h"
#include "app/Options.h"
#include "app/Window.h"
#include "client/GameManager.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "mumble/MumbleVoiceService.h"
#include "services/LanguageManager.h"
#include "voice/SignalMicrophone.h"

namespace {

// The preferences hold the account hash: their folder is the owner's alone.
void PreparePrefsFolder(const std::string& prefsPath) {
    std::filesystem::path dir = std::filesystem::path(prefsPath).parent_path();
    // A bare file name has no parent folder, so there is nothing to create or restrict.
    if (dir.empty()) return;
    std::error_code ec;
    // An existing folder keeps the mode it has; the chmod below applies to one made here. The
    // error_code overloads keep a file system failure from throwing, so it ends as a log line and
    // the client still starts.
    if (std::filesystem::exists(dir, ec)) return;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        engine::Log("cannot create {}: {}", dir.string(), ec.message());
        return;
    }
    ::chmod(dir.c_str(), 0700);
}

// Returns 2 for a script that cannot be read, 1 when the fonts, SDL_ttf or the window fail, and 0
// otherwise. The order matters: the backends are built, moved into the engine, attached to it, and
// then the game manager starts on top; the end of the inner block undoes this before SDL goes
// down.
int RunClient(const app::Options& opt) {
    std::unique_ptr<std::ifstream> script;
    // Opened before the preferences folder or the engine exist, so a wrong path ends the run
    // without side effects from those.
    if (!opt.script.empty()) {
        script = std::make_unique<std::ifstream>(opt.script);
        if (!*script) {
            std::fprintf(stderr, "cannot read the script %s\n", opt.script.c_str());
            return 2;
        }
    }

    std::string fontError;
    auto fontFiles = app::FindFonts(opt.font, fontError);
    // The window dereferences the fonts further down, so it cannot start without them. The
    // headless driver takes a pointer and is given null instead.
    if (!fontFiles && !opt.headless) {
        std::fprintf(stderr, "quorvix: %s\n", fontError.c_str());
        return 1;
    }
    if (!fontFiles) engine::Log("{} (screenshots are unavailable)", fontError);
    std::unique_ptr<app::Fonts> fonts;
    if (fontFiles) fonts = std::make_unique<app::Fonts>(*fontFiles);
    if (fonts && TTF_Init() != 0) {
        std::fprintf(stderr, "quorvix: SDL_ttf: %s\n", TTF_GetError());
        return 1;
    }

    PreparePrefsFolder(opt.prefsPath);
    engine::EngineConfig config;
    config.prefsPath = opt.prefsPath;
    // An empty option leaves the folder that EngineConfig starts with.
    if (!opt.contentDir.empty()) config.contentDir = opt.contentDir;
    config.seed = opt.seed;

    app::DesktopPlatform::Config pc;
    pc.language = opt.language;
    pc.useSdlClipboard = !opt.headless;
    pc.launchBrowser = !opt.headless;
    ClientOptions client = app::DesktopClientOptions(opt);
    auto platformOwned = std::make_unique<app::DesktopPlatform>(pc);
    auto httpOwned = std::make_unique<app::CurlHttp>();
    auto adsOwned =
        std::make_unique<app::DesktopRewardedAds>(client.adsVerificationUrl, app::AdsSigningKey());
    // Ownership moves into the backends and from there into the engine, so these raw pointers are
    // how Attach, SetTexts and Detach reach the objects later. They must not be used past the
    // engine's block.
    app::DesktopPlatform* platform = platformOwned.get();
    app::CurlHttp* http = httpOwned.get();
    app::DesktopRewardedAds* ads = adsOwned.get();
    // The window shows reminders on the desktop; the headless client, which
    // runs scripts and tests, only logs them.
    std::unique_ptr<app::LibnotifyPoster> poster;
    app::DesktopNotifications::Post post = [](const engine::LocalNotification& n) {
        engine::Log("notification: {}: {}", n.title, n.text);
    };
    if (!opt.headless) {
        // The callback keeps a raw pointer to the poster, which is why the poster is declared
        // outside the engine's block and outlives the notifications that call it.
        poster = std::make_unique<app::LibnotifyPoster>("Quorvix");
        post = [p = poster.get()](const engine::LocalNotification& n) { p->Post(n); };
    }
    auto notificationsOwned = std::make_unique<app::DesktopNotifications>(
        app::NotificationSchedule::PathBeside(opt.prefsPath), post);
    app::DesktopNotifications* notifications = notificationsOwned.get();
    auto storeOwned = std::make_unique<app::DesktopStore>();
    app::DesktopStore* store = storeOwned.get();
    app::AllowSettingsPages(*platform, client);

    engine::Backends backends;
    backends.platform = std::move(platformOwned);
    backends.http = std::move(httpOwned);
    backends.signIn = std::make_unique<app::DesktopSignIn>();
    backends.ads = std::move(adsOwned);
    backends.store = std::move(storeOwned);
    backends.notifications = std::move(notificationsOwned);
    // Stays null in a headless run, and UseVoiceServer is then given that null.
    app::DesktopAudio* desktopAudio = nullptr;
    if (opt.headless) {
        backends.audio = std::make_unique<engine::RecordingAudio>();
    } else {
        auto audio = std::make_unique<app::DesktopAudio>(config.contentDir);
        desktopAudio = audio.get();
        backends.audio = std::move(audio);
    }
    // A shared slot holding a pointer that starts as null. The headless report below looks into it
    // at each call, so a service put there later is seen, and it tests for null first.
    auto voiceService = std::make_shared<mumble::MumbleVoiceService*>(nullptr);
    app::UseVoiceServer(client, desktopAudio, voiceService);

    int rc = 0;
    {
        // The engine's life is bounded by this block, so it is destroyed before the fonts, SDL_ttf
        // and SDL are shut down.
        engine::Engine engine(config, std::move(backends));
        platform->BindPrefs(&engine.prefs());
        http->Attach(engine);
        ads->Attach(engine);
        store->Attach(engine);
        notifications->Attach(engine);

        // The tone plays on the engine's clock, so it exists only with the engine.
        if (opt.voiceToneHz > 0)
            client.microphone =
                std::make_shared<voice::SignalMicrophone>(engine.clock(), opt.voiceToneHz);
        auto gm = std::make_unique<GameManager>(engine, client);
        // The callback holds gm by reference, not a copy of the manager, so it has to be cleared
        // before gm is reset.
        ads->SetTexts([&gm](const std::string& key, const std::vector<std::string>& values) {
            return gm->language().GetText(key, values);
        });
        store->SetTexts([&gm](const std::string& key) { return gm->language().GetText(key); });

        if (opt.headless) {
            // Without a script the commands come from standard input.
            std::istream& in = script ? static_cast<std::istream&>(*script) : std::cin;
            app::HeadlessDriver driver(engine, in, std::cout, fonts.get());
            // Builds its answer afresh at each call. The pitch is rounded to one decimal: 440.04
            // becomes 4400.4, then 4400, then 440.0.
            driver.heard = [voiceService] {
                nlohmann::json speakers = nlohmann::json::array();
                if (*voiceService)
                    for (const auto& h : (*voiceService)->Heard())
                        speakers.push_back({{"name", h.displayName},
                                            {"received", h.framesReceived},
                                            {"decoded", h.framesDecoded},
                                            {"hz", std::round(h.dominantHz * 10) / 10}});
                const std::uint64_t sent = *voiceService ? (*voiceService)->FramesSent() : 0;
                return nlohmann::json{{"heard", speakers}, {"sent", sent}};
            };
            driver.Run();
        } else {
            app::Window window(engine, *platform, *fonts);
            std::string error;
            // A failure here sets rc instead of returning, so the detaching and shutdown below
            // still run.
            if (!window.Open(error, opt.renderer)) {
                std::fprintf(stderr, "quorvix: %s\n", error.c_str());
                std::fprintf(
                    stderr,
                    "Without a display: xvfb-run build/quorvix, or build/quorvix --headless\n");
                rc = 1;
            } else {
                // A script given to the window brings it to a screen before the
                // player takes over: a demonstration, or a figure measured on
                // the real window at a busy table.
                bool quit = false;
                if (script) {
                    app::HeadlessDriver prelude(engine, *script, std::cout, fonts.get());
                    prelude.Run();
                    // Either the script or the game itself may have asked to quit during the
                    // prelude; in both cases the window's loop is skipped.
                    quit = prelude.QuitRequested() || engine.platform().QuitRequested();
                }
                if (!quit) window.Run();
            }
        }
        // Connections close before the engine goes; then no completion may be posted.
        ads->SetTexts({});
        store->SetTexts({});
        gm.reset();
        client.microphone.reset();  // recording ends while SDL is still up
        ads->Detach();
        store->Detach();
        notifications->Detach();
        http->Detach();
    }
    // The fonts are released while SDL_ttf is still up, since fonts may not be closed after
    // TTF_Quit.
    fonts.reset();
    // A headless run that found no fonts has not started SDL_ttf, hence the test.
    if (TTF_WasInit()) TTF_Quit();
    SDL_Quit();
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto opt = app::ParseOptions(args, error);
    // Bad options put the usage on stderr and return 2, while a request for help prints it on
    // stdout and returns 0.
    if (!opt) {
        std::fprintf(stderr, "quorvix: %s\n%s\n", error.c_str(), app::UsageText());
        return 2;
    }
    if (opt->help) {
        std::printf("%s\n", app::UsageText());
        return 0;
    }
    return RunClient(*opt);
}
