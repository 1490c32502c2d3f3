/*
 * Decodes a PNG or JPEG held in memory into tightly packed RGBA rows, going through header check,
 * decoding, conversion to one pixel format, optional shrinking and a copy. The output is emptied
 * first and filled only after the last step, so a failure never leaves a partial picture. Surfaces
 * are held by smart pointers, so each early return frees them.
 */
#include "engine/net/PictureDecoder.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

namespace tilvo::engine {

namespace {
struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
}  // namespace

bool PictureDecoder::Decode(std::string_view bytes, Image& picture, std::string& error, const PictureLimits& limits, int fitSide) {
    picture = Image{};
    if (bytes.empty()) {
        error = "Picture is empty";
        return false;
    }
    // SDL takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        error = "Picture is too large";
        return false;
    }
    const PictureHeader header = PictureHeader::Read(bytes);
    if (header.Kind == PictureHeader::Format::Unknown) {
        error = "Picture could not be decoded: not a PNG or JPEG picture";
        return false;
    }
    if (std::string beyond = header.Beyond(limits); !beyond.empty()) {
        error = std::move(beyond);
        return false;
    }
    // The stream reads the caller's bytes in place, so they must stay alive until it is closed.
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!stream) {
        error = std::string("Picture could not be read: ") + SDL_GetError();
        return false;
    }
    // The loader of the format the header named, not SDL_image's guess: the limit was checked
    // against that header and no other.
    SurfacePtr decoded(header.Kind == PictureHeader::Format::Png ? IMG_LoadPNG_RW(stream) : IMG_LoadJPG_RW(stream));
    // These loaders leave the stream open, so it is closed here whether or not decoding worked.
    SDL_RWclose(stream);
    if (!decoded) {
        error = std::string("Picture could not be decoded: ") + IMG_GetError();
        return false;
    }
    if (decoded->w != header.Width || decoded->h != header.Height) {
        error = "Picture could not be decoded: its size is not the one its header declares";
        return false;
    }
    // RGBA32 is R, G, B, A in byte order on every platform, which is what Image promises.
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    decoded.reset();
    if (!rgba) {
        error = std::string("Picture could not be converted: ") + SDL_GetError();
        return false;
    }
    if (fitSide > 0 && std::max(rgba->w, rgba->h) > fitSide) {
        // The longer side sets the scale for both: 4000x1000 with fitSide 1000 gives 0.25 and
        // 1000x250. The minimum of 1 keeps thin pictures alive, as 3000x1 fitted to 300 would
        // round to a height of 0.
        const double scale = static_cast<double>(fitSide) / std::max(rgba->w, rgba->h);
        const int w = std::max(1, static_cast<int>(std::lround(rgba->w * scale)));
        const int h = std::max(1, static_cast<int>(std::lround(rgba->h * scale)));
        SurfacePtr fitted(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
        if (!fitted || SDL_SoftStretchLinear(rgba.get(), nullptr, fitted.get(), nullptr) != 0) {
            error = std::string("Picture could not be scaled: ") + SDL_GetError();
            return false;
        }
        rgba = std::move(fitted);
    }
    if (SDL_MUSTLOCK(rgba.get()) && SDL_LockSurface(rgba.get()) != 0) {
        error = std::string("Picture could not be locked: ") + SDL_GetError();
        return false;
    }
    const auto rowBytes = static_cast<std::size_t>(rgba->w) * 4;
    Image out;
    out.Width = rgba->w;
    out.Height = rgba->h;
    out.Rgba.resize(rowBytes * static_cast<std::size_t>(rgba->h));
    const auto* source = static_cast<const std::uint8_t*>(rgba->pixels);
    for (int row = 0; row < rgba->h; ++row) {
        // Copied row by row because a surface's pitch may include padding after the pixels, while
        // Image rows follow each other directly.
        std::memcpy(out.Rgba.data() + rowBytes * static_cast<std::size_t>(row), source + static_cast<std::ptrdiff_t>(row) * rgba->pitch, rowBytes);
    }
    if (SDL_MUSTLOCK(rgba.get())) SDL_UnlockSurface(rgba.get());
    picture = std::move(out);
    error.clear();
    return true;
}

}  // namespace tilvo::engine
