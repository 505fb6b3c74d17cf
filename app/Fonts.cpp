/*
 * Locates font files through fontconfig and opens them through SDL_ttf on demand. FindFonts yields
 * the paths, with an empty string for a face that is absent, and Get reads such a blank as the
 * signal to imitate bold or italic on the regular file. Opened handles stay owned by Fonts until
 * its destructor, so callers must not close them. Text fonts are cached per size and style, while
 * the icon font is a single handle resized at each request.
 */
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
    // FcFontMatch expects a pattern that has been through both substitutions, the configured rules
    // first and the defaults after them.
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
            // The string belongs to the pattern found, so it is copied before that pattern is
            // destroyed.
            result = reinterpret_cast<char*>(file);
        }
        FcPatternDestroy(found);
    }
    FcPatternDestroy(pat);
    return result;
}

bool EndsWith(const std::string& s, const char* tail) {
    std::string t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

std::string FindIconFont() {
    if (!FcInit()) return {};
    // The family comes in several containers (TrueType, web fonts); SDL_ttf
    // reads the TrueType one for certain, so that one is asked for by name.
    std::string result;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("Material Icons"));
    FcObjectSet* os = FcObjectSetBuild(FC_FILE, FC_FAMILY, nullptr);
    // Listing returns the installed fonts that fit instead of one best guess, so the loop can pass
    // over containers with another file ending and stop at the first usable path.
    FcFontSet* set = pat && os ? FcFontList(nullptr, pat, os) : nullptr;
    for (int i = 0; set && i < set->nfont && result.empty(); ++i) {
        FcChar8* file = nullptr;
        FcChar8* fam = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &fam) != FcResultMatch)
            continue;
        std::string path = reinterpret_cast<char*>(file);
        if (std::string(reinterpret_cast<char*>(fam)) == "Material Icons" &&
            (EndsWith(path, ".ttf") || EndsWith(path, ".otf")))
            result = path;
    }
    if (set) FcFontSetDestroy(set);
    if (os) FcObjectSetDestroy(os);
    if (pat) FcPatternDestroy(pat);
    return result;
}

std::optional<FontFiles> FindFonts(const std::string& override, std::string& error) {
    if (!override.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(override, ec)) {
            error = "font file not found: " + override;
            return std::nullopt;
        }
        // With a file given by the user the other faces stay blank, so bold and italic are
        // synthesised from that file.
        return FontFiles{override, "", "", "", FindIconFont()};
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
    // When a face is not installed, fontconfig may answer with the regular file, which passes the
    // family check in Match. Blanking that duplicate lets Get apply the synthetic style instead of
    // drawing plain text as bold.
    auto same = [&](const std::string& file) { return file == f.regular ? std::string() : file; };
    f.bold = same(Match("DejaVu Sans:bold", "DejaVu Sans"));
    f.italic = same(Match("DejaVu Sans:oblique", "DejaVu Sans"));
    f.boldItalic = same(Match("DejaVu Sans:bold:oblique", "DejaVu Sans"));
    f.icons = FindIconFont();
    return f;
}

// Failed openings are kept as null entries, hence the test. SDL_ttf must still be initialised when
// this runs.
Fonts::~Fonts() {
    for (auto& [key, font] : open_) {
        if (font) TTF_CloseFont(font);
    }
    if (icon_) TTF_CloseFont(icon_);
}

TTF_Font* Fonts::Icon(int px) {
    px = std::clamp(px, 4, 512);
    if (!icon_ && !iconFailedLogged_) {
        if (!files_.icons.empty()) icon_ = TTF_OpenFont(files_.icons.c_str(), px);
        if (!icon_ && files_.icons.empty()) {
            engine::Log(
                "no icon font: the Material Icons font is not installed (Debian: apt-get install "
                "fonts-material-design-icons-iconfont); controls show their placeholders");
        } else if (!icon_) {
            engine::Log("icon font {} could not be opened ({}); controls show their placeholders",
                        files_.icons, TTF_GetError());
        }
        // The flag also stops further attempts: after one failure later calls return null without
        // touching the file.
        iconFailedLogged_ = !icon_;
    }
    if (icon_ && TTF_SetFontSize(icon_, px) != 0) return nullptr;
    return icon_;
}

TTF_Font* Fonts::Get(int px, bool bold, bool italic, bool underline, bool strike) {
    px = std::clamp(px, 4, 512);
    int style = (bold ? TTF_STYLE_BOLD : 0) | (italic ? TTF_STYLE_ITALIC : 0) |
                (underline ? TTF_STYLE_UNDERLINE : 0) | (strike ? TTF_STYLE_STRIKETHROUGH : 0);
    // The size is clamped before it becomes part of the key, so requests for 1 and 4 pixels share
    // one entry.
    Key key{px, style};
    auto it = open_.find(key);
    if (it != open_.end()) return it->second;

    // Prefer the real face; fall back to the synthetic style on the regular one.
    const std::string* file = &files_.regular;
    // Holds the styles SDL_ttf still has to imitate. Bold with underline on a real bold face
    // leaves only underline; bold italic without its own file keeps both bits on the regular face,
    // even if a bold file exists.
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
        // The regular face has none of the styles built in, so the full set is imitated again.
        synthetic = style;
    }
    if (!font) {
        if (!failedLogged_) engine::Log("font {} could not be opened: {}", *file, TTF_GetError());
        failedLogged_ = true;
    } else {
        TTF_SetFontStyle(font, synthetic);
    }
    // A failure is cached as well, so the same size and style does not go back to the disk at each
    // call.
    open_[key] = font;
    return font;
}

}  // namespace app
