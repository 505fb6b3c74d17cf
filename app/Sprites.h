#pragma once
#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "engine/Resources.h"

namespace app {

class Fonts;

// content/sprites/<id>.svg: art drawn at whatever size it is shown. It is
// looked for before the bitmap <id>.png, so a drawing replaces a bitmap by
// being added beside it.
std::optional<std::filesystem::path> VectorSpriteFile(const engine::Resources& resources,
                                                      std::string_view id);

// An SVG document held in memory: every new size is rasterised from the text
// read once, without going back to the disk.
class VectorPicture {
  public:
    // False, with the reason, when the file cannot be read or holds no picture.
    bool Load(const std::filesystem::path& file, std::string& error);
    bool Parse(std::string text, std::string& error);
    // Its own size in pixels (from its width and height or view box).
    int width() const { return w_; }
    int height() const { return h_; }
    // A new RGBA surface of exactly w x h pixels with the picture stretched to
    // it (the caller frees it); null when it cannot be made.
    SDL_Surface* Rasterise(int w, int h) const;

  private:
    std::string text_;
    int w_ = 0, h_ = 0;
};

// The rasters of vector sprites for one SDL renderer, one per (id, size):
// a picture is rasterised once at the size it is drawn, in window pixels.
class VectorSprites {
  public:
    // `fonts` (may be null) writes the names on role cards.
    VectorSprites(SDL_Renderer* sdl, Fonts* fonts) : sdl_(sdl), fonts_(fonts) {}
    ~VectorSprites();
    VectorSprites(const VectorSprites&) = delete;
    VectorSprites& operator=(const VectorSprites&) = delete;

    // Reads the id's file the first time and returns its stand-in raster (the
    // caller frees it): the picture at its own size, or brought down to 256
    // pixels on its longer side, since it is only what is stretched while a
    // raster of the drawn size is put off. Null when the file is unreadable:
    // logged the first time, and the file is not tried again.
    SDL_Surface* Open(const std::string& id, const std::filesystem::path& file);
    // The own size of an opened id, as its document declares it.
    bool OwnSize(const std::string& id, int& w, int& h) const;
    // The texture of an opened id at exactly w x h pixels, kept while it is
    // drawn; null when the id is not open, the raster cannot be made, or the
    // frame has rasterised its share of new sizes of pictures it already
    // holds (the caller stretches what it has; the size is made later).
    SDL_Texture* Get(const std::string& id, int w, int h, uint64_t frame);
    // Drops the rasters not drawn for a while (sizes a tween passed through).
    void Trim(uint64_t frame);
    // Rasters made so far, for the tests of the cache.
    uint64_t RastersMade() const { return made_; }
    // Whether a size asked for in `frame` was put off for a later frame: a
    // window that draws only on change must draw again to show it.
    bool PutOff(uint64_t frame) const { return putOffFrame_ == frame; }

  private:
    struct Raster {
        SDL_Texture* tex = nullptr;
        uint64_t lastUsed = 0;
    };
    using Rasters = std::map<std::tuple<std::string, int, int>, Raster>;

    SDL_Surface* Make(const std::string& id, const VectorPicture& pic, int w, int h) const;
    Rasters::iterator Drop(Rasters::iterator it);

    SDL_Renderer* sdl_;
    Fonts* fonts_;
    // An id whose file failed holds no picture.
    std::map<std::string, std::optional<VectorPicture>> pictures_;
    Rasters rasters_;
    uint64_t made_ = 0;
    uint64_t budgetFrame_ = 0;
    int64_t resizePixels_ = 0;
    uint64_t putOffFrame_ = ~uint64_t{0};
};

}  // namespace app
