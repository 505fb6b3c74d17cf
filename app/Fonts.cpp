#include "app/Fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <filesystem>

#include "engine/Log.h"

namespace app {
namespace {

// The file fontconfig picks for a pattern, but only when it really is the
// family we asked for (fontconfig always answers with *some* font).
std::string Match(const char* pattern, const char* family) {
    std::string result;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!pat) return result;
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pat, &res);
    if (found) {
        FcChar8* file = nullptr;
        FcChar8* fam = nullptr;
        if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch &&
            FcPatternGetString(found, FC_FAMILY, 0, &fam) == FcResultMatch &&
            std::string(reinterpret_cast<char*>(fam)) == family) {
            result = reinterpret_cast<char*>(file);
        }
        FcPatternDestroy(found);
    }
    FcPatternDestroy(pat);
    return result;
}

}  // namespace

std::optional<FontFiles> FindFonts(const std::string& override, std::string& error) {
    if (!override.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(override, ec)) {
            error = "font file not found: " + override;
            return std::nullopt;
        }
        return FontFiles{override, "", "", ""};
    }
    if (!FcInit()) {
        error = "fontconfig could not be initialised";
        return std::nullopt;
    }
    FontFiles f;
    f.regular = Match("DejaVu Sans", "DejaVu Sans");
    if (f.regular.empty()) {
        error =
            "no font found: the DejaVu Sans font is not installed (Debian: apt-get install "
            "fonts-dejavu-core), or pass --font FILE.ttf";
        return std::nullopt;
    }
    auto same = [&](const std::string& file) { return file == f.regular ? std::string() : file; };
    f.bold = same(Match("DejaVu Sans:bold", "DejaVu Sans"));
    f.italic = same(Match("DejaVu Sans:oblique", "DejaVu Sans"));
    f.boldItalic = same(Match("DejaVu Sans:bold:oblique", "DejaVu Sans"));
    return f;
}

Fonts::~Fonts() {
    for (auto& [key, font] : open_) {
        if (font) TTF_CloseFont(font);
    }
}

TTF_Font* Fonts::Get(int px, bool bold, bool italic, bool underline, bool strike) {
    px = std::clamp(px, 4, 512);
    int style = (bold ? TTF_STYLE_BOLD : 0) | (italic ? TTF_STYLE_ITALIC : 0) |
                (underline ? TTF_STYLE_UNDERLINE : 0) | (strike ? TTF_STYLE_STRIKETHROUGH : 0);
    Key key{px, style};
    auto it = open_.find(key);
    if (it != open_.end()) return it->second;

    // Prefer the real face; fall back to the synthetic style on the regular one.
    const std::string* file = &files_.regular;
    int synthetic = style;
    if (bold && italic && !files_.boldItalic.empty()) {
        file = &files_.boldItalic;
        synthetic &= ~(TTF_STYLE_BOLD | TTF_STYLE_ITALIC);
    } else if (bold && !italic && !files_.bold.empty()) {
        file = &files_.bold;
        synthetic &= ~TTF_STYLE_BOLD;
    } else if (italic && !bold && !files_.italic.empty()) {
        file = &files_.italic;
        synthetic &= ~TTF_STYLE_ITALIC;
    }
    TTF_Font* font = TTF_OpenFont(file->c_str(), px);
    if (!font && file != &files_.regular) {
        font = TTF_OpenFont(files_.regular.c_str(), px);
        synthetic = style;
    }
    if (!font) {
        if (!failedLogged_) engine::Log("font {} could not be opened: {}", *file, TTF_GetError());
        failedLogged_ = true;
    } else {
        TTF_SetFontStyle(font, synthetic);
    }
    open_[key] = font;
    return font;
}

}  // namespace app
