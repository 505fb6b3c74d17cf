#include "app/Sprites.h"

#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/Placeholders.h"
#include "engine/Log.h"

namespace app {
namespace {

// Larger than any window's side: a bigger picture is a broken file, not art.
constexpr int kMaxSide = 4096;
// More than a screen ever shows of one sprite at once; the oldest goes first.
constexpr size_t kMaxSizesPerId = 8;
// Frames a size is kept after it was last drawn.
constexpr uint64_t kKeepFrames = 120;
// Pixels a frame may rasterise for pictures it already holds at another size:
// a picture scaled by a tween asks for a new size every frame, and drawing
// the one it has stretched for a frame beats a frame that stalls.
constexpr int64_t kResizePixelsPerFrame = 1 << 20;

// Files larger than this are not art of this game.
constexpr std::uintmax_t kMaxFileBytes = 4 << 20;
// The side of the raster that checks a document when it is read.
constexpr int kCheckSide = 32;
// The longest side of a picture's stand-in raster (see Open).
constexpr int kStandInSide = 256;

// The number an attribute of the root element begins with, or 0.
double Attribute(std::string_view tag, std::string_view name, std::string_view* rest = nullptr) {
    for (size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
        const bool whole = at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1]));
        size_t q = at + name.size();
        while (q < tag.size() && std::isspace(static_cast<unsigned char>(tag[q]))) ++q;
        if (!whole || q >= tag.size() || tag[q] != '=') continue;
        q = tag.find_first_of("\"'", q);
        if (q == std::string_view::npos) return 0;
        size_t end = tag.find(tag[q], q + 1);
        if (end == std::string_view::npos) return 0;
        std::string value(tag.substr(q + 1, end - q - 1));
        if (rest) *rest = tag.substr(q + 1, end - q - 1);
        if (value.find('%') != std::string::npos) return 0;
        return std::strtod(value.c_str(), nullptr);
    }
    return 0;
}

// The size the document declares, read before anything is rasterised: a
// picture of a million pixels a side would be allocated whole.
bool DeclaredSize(const std::string& text, int& w, int& h) {
    size_t open = text.find("<svg");
    if (open == std::string::npos) return false;
    size_t close = text.find('>', open);
    if (close == std::string::npos) return false;
    std::string_view tag(text.data() + open + 4, close - open - 4);
    double dw = Attribute(tag, "width"), dh = Attribute(tag, "height");
    std::string_view box;
    Attribute(tag, "viewBox", &box);
    if ((dw <= 0 || dh <= 0) && !box.empty()) {
        double x = 0, y = 0, bw = 0, bh = 0;
        std::string b(box);
        for (char& c : b) {
            if (c == ',') c = ' ';
        }
        std::istringstream in(b);
        if (in >> x >> y >> bw >> bh) {
            if (dw <= 0 && dh > 0 && bh > 0) dw = dh * bw / bh;
            if (dh <= 0 && dw > 0 && bw > 0) dh = dw * bh / bw;
            if (dw <= 0) dw = bw;
            if (dh <= 0) dh = bh;
        }
    }
    if (!(dw >= 1 && dh >= 1 && dw <= kMaxSide && dh <= kMaxSide)) return false;
    w = static_cast<int>(std::lround(dw));
    h = static_cast<int>(std::lround(dh));
    return true;
}

SDL_Surface* RasteriseText(const std::string& text, int w, int h) {
    SDL_RWops* rw = SDL_RWFromConstMem(text.data(), static_cast<int>(text.size()));
    if (!rw) return nullptr;
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
    return s;
}

}  // namespace

std::optional<std::filesystem::path> VectorSpriteFile(const engine::Resources& resources,
                                                      std::string_view id) {
    if (id.empty()) return std::nullopt;
    auto p = resources.Resolve("sprites/" + std::string(id) + ".svg");
    std::error_code ec;
    if (!p || !std::filesystem::is_regular_file(*p, ec)) return std::nullopt;
    return p;
}

bool VectorPicture::Load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open it";
        return false;
    }
    std::error_code ec;
    if (std::filesystem::file_size(file, ec) > kMaxFileBytes) {
        error = "larger than a picture of this game";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(std::move(text).str(), error);
}

bool VectorPicture::Parse(std::string text, std::string& error) {
    if (text.find("<svg") == std::string::npos) {
        error = "not an SVG document";
        return false;
    }
    int w = 0, h = 0;
    if (!DeclaredSize(text, w, h)) {
        error = "no size between 1 and " + std::to_string(kMaxSide) + " pixels a side";
        return false;
    }
    // Whether the rasteriser takes the document is seen as well at a small
    // size: a screen-sized picture rasterised only to be thrown away would
    // cost a large part of the first frame.
    const double k = std::min(1.0, static_cast<double>(kCheckSide) / std::max(w, h));
    SDL_Surface* own = RasteriseText(text, std::max(1, static_cast<int>(std::lround(w * k))),
                                     std::max(1, static_cast<int>(std::lround(h * k))));
    if (!own) {
        error = IMG_GetError();
        return false;
    }
    SDL_FreeSurface(own);
    text_ = std::move(text);
    w_ = w;
    h_ = h;
    return true;
}

SDL_Surface* VectorPicture::Rasterise(int w, int h) const {
    if (text_.empty() || w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return nullptr;
    // Rasterised so that it covers the box, then brought to the box: a picture
    // drawn in a box of another shape is squeezed like a bitmap, never blurred
    // by being blown up.
    const double k = std::max(static_cast<double>(w) / w_, static_cast<double>(h) / h_);
    const int cw = std::clamp(static_cast<int>(std::ceil(w_ * k - 1e-6)), w, kMaxSide);
    const int ch = std::clamp(static_cast<int>(std::ceil(h_ * k - 1e-6)), h, kMaxSide);
    SDL_Surface* s = RasteriseText(text_, cw, ch);
    if (!s || (s->w == w && s->h == h)) return s;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, s->format->format);
    if (out && SDL_SoftStretchLinear(s, nullptr, out, nullptr) != 0) {
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
        SDL_BlitScaled(s, nullptr, out, nullptr);
    }
    SDL_FreeSurface(s);
    return out;
}

VectorSprites::~VectorSprites() {
    for (auto& [key, r] : rasters_) {
        if (r.tex) SDL_DestroyTexture(r.tex);
    }
}

SDL_Surface* VectorSprites::Open(const std::string& id, const std::filesystem::path& file) {
    auto it = pictures_.find(id);
    if (it == pictures_.end()) {
        VectorPicture pic;
        std::string error;
        if (pic.Load(file, error)) {
            it = pictures_.emplace(id, std::move(pic)).first;
        } else {
            engine::Log("sprite {}: picture {} unreadable ({}), drawing a placeholder", id,
                        file.string(), error);
            it = pictures_.emplace(id, std::nullopt).first;
        }
    }
    if (!it->second) return nullptr;
    const VectorPicture& pic = *it->second;
    const double k =
        std::min(1.0, static_cast<double>(kStandInSide) / std::max(pic.width(), pic.height()));
    return Make(id, pic, std::max(1, static_cast<int>(std::lround(pic.width() * k))),
                std::max(1, static_cast<int>(std::lround(pic.height() * k))));
}

SDL_Surface* VectorSprites::Make(const std::string& id, const VectorPicture& pic, int w,
                                 int h) const {
    SDL_Surface* s = pic.Rasterise(w, h);
    if (s) WriteCardName(s, id, fonts_);
    return s;
}

bool VectorSprites::OwnSize(const std::string& id, int& w, int& h) const {
    auto it = pictures_.find(id);
    if (it == pictures_.end() || !it->second) return false;
    w = it->second->width();
    h = it->second->height();
    return true;
}

SDL_Texture* VectorSprites::Get(const std::string& id, int w, int h, uint64_t frame) {
    auto pic = pictures_.find(id);
    if (pic == pictures_.end() || !pic->second) return nullptr;
    auto key = std::make_tuple(id, w, h);
    if (auto it = rasters_.find(key); it != rasters_.end()) {
        it->second.lastUsed = frame;
        return it->second.tex;
    }
    auto first = rasters_.lower_bound(std::make_tuple(id, 0, 0));
    const bool resize = first != rasters_.end() && std::get<0>(first->first) == id;
    if (frame != budgetFrame_) {
        budgetFrame_ = frame;
        resizePixels_ = 0;
    }
    const int64_t pixels = static_cast<int64_t>(w) * h;
    if (resize && resizePixels_ + pixels > kResizePixelsPerFrame) {
        putOffFrame_ = frame;
        return nullptr;
    }
    SDL_Surface* s = Make(id, *pic->second, w, h);
    if (!s) return nullptr;
    if (resize) resizePixels_ += pixels;
    Raster r;
    r.tex = SDL_CreateTextureFromSurface(sdl_, s);
    SDL_FreeSurface(s);
    if (!r.tex) return nullptr;
    SDL_SetTextureBlendMode(r.tex, SDL_BLENDMODE_BLEND);
    r.lastUsed = frame;
    ++made_;
    // A picture that keeps changing size (a pulse that never settles) holds
    // only its latest few.
    first = rasters_.lower_bound(std::make_tuple(id, 0, 0));
    size_t count = 0;
    auto oldest = rasters_.end();
    for (auto it = first; it != rasters_.end() && std::get<0>(it->first) == id; ++it) {
        ++count;
        if (oldest == rasters_.end() || it->second.lastUsed < oldest->second.lastUsed) oldest = it;
    }
    if (count >= kMaxSizesPerId) Drop(oldest);
    return rasters_.emplace(std::move(key), r).first->second.tex;
}

VectorSprites::Rasters::iterator VectorSprites::Drop(Rasters::iterator it) {
    if (it->second.tex) SDL_DestroyTexture(it->second.tex);
    return rasters_.erase(it);
}

void VectorSprites::Trim(uint64_t frame) {
    for (auto it = rasters_.begin(); it != rasters_.end();) {
        if (frame - it->second.lastUsed > kKeepFrames)
            it = Drop(it);
        else
            ++it;
    }
}

}  // namespace app
