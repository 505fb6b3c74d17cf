#pragma once
#include <SDL_ttf.h>

#include <map>
#include <optional>
#include <string>
#include <tuple>

namespace app {

// The font files of one family: regular plus the bold and oblique faces when
// they exist (otherwise SDL_ttf's synthetic styles stand in), and the icon font
// the controls draw their pictures with (empty when it is not installed).
struct FontFiles {
    std::string regular, bold, italic, boldItalic;
    std::string icons;
};

// Finds "DejaVu Sans" through fontconfig. `override` (the --font option) wins
// when given; none when no font can be found, with the reason in `error`. The
// icon font is looked for either way and may be missing.
std::optional<FontFiles> FindFonts(const std::string& override, std::string& error);

// The TrueType file of the "Material Icons" font through fontconfig (Debian:
// fonts-material-design-icons-iconfont), or empty.
std::string FindIconFont();

// Opened fonts by face and pixel size. Needs TTF_Init (the owner of the
// renderer calls it). Not thread-safe: main thread only.
class Fonts {
  public:
    explicit Fonts(FontFiles files) : files_(std::move(files)) {}
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // A font at `px` pixels (clamped to 4..512) with the style applied; nullptr
    // when the file cannot be opened (logged once).
    TTF_Font* Get(int px, bool bold, bool italic, bool underline, bool strike);
    // The icon font set to `px` pixels (clamped to 4..512) until the next call;
    // nullptr when there is none or it cannot be opened (logged once: controls
    // then keep their placeholders).
    TTF_Font* Icon(int px);
    const FontFiles& files() const { return files_; }

  private:
    struct Key {
        int px;
        int style;
        auto operator<=>(const Key&) const = default;
    };
    FontFiles files_;
    std::map<Key, TTF_Font*> open_;
    // One face resized on demand: icons are drawn at many sizes.
    TTF_Font* icon_ = nullptr;
    bool failedLogged_ = false;
    bool iconFailedLogged_ = false;
};

}  // namespace app
