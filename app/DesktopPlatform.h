#pragma once
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/Platform.h"

namespace engine {
class Prefs;
}

namespace app {

// The desktop's answers to what a phone would tell the game.
//
// The device id is made once (random hex) and kept in the stored preferences
// under kDeviceIdPref. Model and OS come from uname. The clipboard is SDL's
// when a window exists, otherwise kept in memory. The on-screen keyboard is
// emulated by the window: visible while a text input has focus, covering the
// lower 40% of the canvas.
//
// Web pages open through xdg-open, started directly (never through a shell),
// and only for addresses the client itself holds in its settings: anything
// else that reaches OpenURL is refused and logged.
class DesktopPlatform : public engine::Platform {
  public:
    static constexpr const char* kDeviceIdPref = "DesktopDeviceId";
    static constexpr float kKeyboardShare = 0.4f;

    struct Config {
        std::string language = "English";  // English name, as --lang gives it
        bool useSdlClipboard = true;       // false in the headless client
        bool launchBrowser = true;         // false: allowed addresses are only recorded
    };
    explicit DesktopPlatform(Config config);

    // The preferences exist only once the engine does; until bound the id is
    // kept in memory.
    void BindPrefs(engine::Prefs* prefs) { prefs_ = prefs; }

    // Addresses the client holds in its settings (community and help pages).
    void AllowURL(const std::string& url);
    const std::set<std::string>& AllowedURLs() const { return allowed_; }

    // The window tells the platform when its emulated keyboard shows.
    void SetKeyboardVisible(bool v) { keyboardVisible_ = v; }

    // How a browser is started: argv, returns whether it started. Replaceable
    // in tests; the default spawns the program directly with posix_spawnp.
    using Launcher = std::function<bool(const std::vector<std::string>& argv)>;
    void SetLauncher(Launcher l) { launcher_ = std::move(l); }
    static bool SpawnDetached(const std::vector<std::string>& argv);

    std::string DeviceUniqueIdentifier() override;
    std::string DeviceModel() override;
    std::string OperatingSystem() override;
    std::string SystemLanguage() override { return config_.language; }
    std::string GetClipboard() override;
    void SetClipboard(const std::string& text) override;
    bool OpenURL(const std::string& url) override;
    bool HasPermission(engine::Permission) override { return true; }
    void RequestPermission(engine::Permission, std::function<void(bool)> done) override {
        if (done) done(true);
    }
    void KeepScreenOn(bool on) override;
    bool KeyboardVisible() override { return keyboardVisible_; }
    float KeyboardHeight() override;
    ui::Rect SafeArea() override;
    void Quit() override { quitRequested_ = true; }
    bool QuitRequested() const override { return quitRequested_; }

  private:
    Config config_;
    engine::Prefs* prefs_ = nullptr;
    std::string deviceId_;
    std::string clipboard_;
    std::set<std::string> allowed_;
    bool keyboardVisible_ = false;
    bool quitRequested_ = false;
    Launcher launcher_;
};

// The system language by English name from the locale environment
// (LC_ALL, then LC_MESSAGES, then LANG): "de_DE.UTF-8" gives "German".
std::string LanguageFromLocale(const std::string& locale);
std::string SystemLanguageFromEnvironment();

}  // namespace app
