#pragma once
#include <SDL_ttf.h>

#include <map>
#include <optional>
#include <string>
#include <tuple>

namespace app {

// The font files of one family: regular plus the bold and oblique faces when
// they exist (otherwise SDL_ttf's synthetic styles stand in).
struct FontFiles {
    std::string regular, bold, italic, boldItalic;
};

// Finds "DejaVu Sans" through fontconfig. `override` (the --font option) wins
// when given; none when no font can be found, with the reason in `error`.
std::optional<FontFiles> FindFonts(const std::string& override, std::string& error);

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
    const FontFiles& files() const { return files_; }

  private:
    struct Key {
        int px;
        int style;
        auto operator<=>(const Key&) const = default;
    };
    FontFiles files_;
    std::map<Key, TTF_Font*> open_;
    bool failedLogged_ = false;
};

}  // namespace app
