/*
 * Answers the game's questions about its device on a desktop system: identity, clipboard,
 * language, screen and keyboard, and the opening of web pages. Most answers come straight from
 * SDL, uname or values kept in memory. The device id is made on first request, so BindPrefs should
 * come before that request if the id is to be stored. OpenURL accepts an address only if AllowURL
 * was given it earlier, then checks its scheme and passes it to the launcher, which is
 * SpawnDetached unless replaced.
 */
#include "app/DesktopPlatform.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <random>
#include <thread>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Prefs.h"

extern char** environ;

namespace app {
namespace {

// Addresses that reach the log may come from anywhere: no control characters, bounded.
std::string Printable(const std::string& s) {
    // Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable, though the cut at 200 bytes
    // may split a character.
    std::string out;
    for (char c : s.substr(0, 200))
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    if (s.size() > 200) out += "...";
    return out;
}

}  // namespace

DesktopPlatform::DesktopPlatform(Config config) : config_(std::move(config)) {
    launcher_ = &DesktopPlatform::SpawnDetached;
}

std::string DesktopPlatform::DeviceUniqueIdentifier() {
    // Once set, the id stays the same for the life of this object, even if preferences are bound
    // later; in that case it is not written to them.
    if (!deviceId_.empty()) return deviceId_;
    if (prefs_ && prefs_->HasKey(kDeviceIdPref)) {
        deviceId_ = prefs_->GetString(kDeviceIdPref);
        // An empty stored value counts as missing, and a new id replaces it.
        if (!deviceId_.empty()) return deviceId_;
    }
    // A device id must not repeat across machines, so it comes from the
    // system's entropy rather than the game's seeded random source.
    std::random_device rd;
    static const char* kHex = "0123456789abcdef";
    std::string id;
    // Each step keeps four random bits, so 32 digits make 128 bits.
    for (int i = 0; i < 32; ++i) id += kHex[rd() & 15];
    deviceId_ = id;
    if (prefs_) {
        prefs_->SetString(kDeviceIdPref, id);
        prefs_->Save();
    }
    return deviceId_;
}

std::string DesktopPlatform::DeviceModel() {
    utsname u{};
    if (uname(&u) != 0) return "Desktop";
    return std::string("Desktop ") + u.machine;
}

std::string DesktopPlatform::OperatingSystem() {
    utsname u{};
    if (uname(&u) != 0) return "Linux";
    return std::string(u.sysname) + " " + u.release;
}

std::string DesktopPlatform::GetClipboard() {
    // SDL's clipboard needs the video subsystem. Without it the text is held in clipboard_, which
    // other programs do not see.
    if (config_.useSdlClipboard && SDL_WasInit(SDL_INIT_VIDEO)) {
        char* t = SDL_GetClipboardText();
        std::string out = t ? t : "";
        // SDL allocated the text, so SDL has to free it, after the copy is made.
        SDL_free(t);
        return out;
    }
    return clipboard_;
}

void DesktopPlatform::SetClipboard(const std::string& text) {
    if (config_.useSdlClipboard && SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_SetClipboardText(text.c_str());
        return;
    }
    clipboard_ = text;
}

void DesktopPlatform::AllowURL(const std::string& url) {
    // An empty address is never entered, so OpenURL("") is refused as well.
    if (!url.empty()) allowed_.insert(url);
}

bool DesktopPlatform::OpenURL(const std::string& url) {
    // The whole string has to match: an added slash or query makes it a different address.
    if (!allowed_.count(url)) {
        engine::Log("OpenURL refused, not an address from the settings: {}", Printable(url));
        return false;
    }
    // Only web addresses, even from the settings: xdg-open would also run
    // local files and other handlers.
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        engine::Log("OpenURL refused: not a web address");
        return false;
    }
    // Reports success although nothing opens, so the caller carries on as it would with a browser.
    if (!config_.launchBrowser) {
        engine::Log("OpenURL (no browser in this mode): {}", url);
        return true;
    }
    return launcher_ && launcher_({"xdg-open", url});
}

bool DesktopPlatform::SpawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::vector<char*> args;
    // The pointers refer to the strings in argv, which outlive the call. The const_cast only
    // satisfies the signature of posix_spawnp.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // The argument list has to end with a null pointer.
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    // posix_spawnp returns the error number itself. Zero means only that the process was started,
    // not that a page opened.
    if (rc != 0) {
        engine::Log("{} could not be started (error {})", argv[0], rc);
        return false;
    }
    // xdg-open hands the address over and exits quickly; reap it so it does
    // not linger as a zombie, without blocking the frame.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

void DesktopPlatform::KeepScreenOn(bool on) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (on) {
        SDL_DisableScreenSaver();
    } else {
        SDL_EnableScreenSaver();
    }
}

float DesktopPlatform::KeyboardHeight() {
    return keyboardVisible_ ? engine::kCanvasHeight * kKeyboardShare : 0;
}

ui::Rect DesktopPlatform::SafeArea() {
    return {0, 0, engine::kCanvasWidth, engine::kCanvasHeight};
}

std::string LanguageFromLocale(const std::string& locale) {
    std::string code;
    // Reads letters up to the first other character, so "pt_BR.UTF-8" gives "pt" and then
    // "Portuguese". The casts matter because isalpha and tolower are undefined for negative char
    // values.
    for (char c : locale) {
        if (!std::isalpha(static_cast<unsigned char>(c))) break;
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    struct Entry {
        const char* code;
        const char* name;
    };
    // Several codes may share a name, as with nb, nn and no. Codes are lower case here because the
    // input is lowered before the comparison.
    static constexpr Entry kNames[] = {
        {"af", "Afrikaans"},     {"ar", "Arabic"},        {"eu", "Basque"},
        {"be", "Belarusian"},    {"bg", "Bulgarian"},     {"ca", "Catalan"},
        {"zh", "Chinese"},       {"cs", "Czech"},         {"da", "Danish"},
        {"nl", "Dutch"},         {"en", "English"},       {"et", "Estonian"},
        {"fo", "Faroese"},       {"fi", "Finnish"},       {"fr", "French"},
        {"de", "German"},        {"el", "Greek"},         {"he", "Hebrew"},
        {"hu", "Hungarian"},     {"is", "Icelandic"},     {"id", "Indonesian"},
        {"it", "Italian"},       {"ja", "Japanese"},      {"ko", "Korean"},
        {"lv", "Latvian"},       {"lt", "Lithuanian"},    {"nb", "Norwegian"},
        {"nn", "Norwegian"},     {"no", "Norwegian"},     {"pl", "Polish"},
        {"pt", "Portuguese"},    {"ro", "Romanian"},      {"ru", "Russian"},
        {"sr", "SerboCroatian"}, {"hr", "SerboCroatian"}, {"sk", "Slovak"},
        {"sl", "Slovenian"},     {"es", "Spanish"},       {"sv", "Swedish"},
        {"th", "Thai"},          {"tr", "Turkish"},       {"uk", "Ukrainian"},
        {"vi", "Vietnamese"},
    };
    // A code that is not listed, such as "ga" from "ga_IE", falls through to "Unknown", while
    // "C.UTF-8" is reduced to "c" and gives "English".
    for (const auto& e : kNames) {
        if (code == e.code) return e.name;
    }
    // "C", "POSIX", nothing set: the game's own default language.
    return code.empty() || code == "c" || code == "posix" ? "English" : "Unknown";
}

std::string SystemLanguageFromEnvironment() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        // A variable that is set but empty is skipped: with LC_ALL="" and LANG="fr_FR.UTF-8" the
        // result is "French".
        if (v && *v) return LanguageFromLocale(v);
    }
    return "English";
}

}  // namespace app
