/*
 * Decodes an encoded picture held in memory into tightly packed RGBA rows. The bytes go through an
 * SDL memory stream, SDL_image's decoder and a conversion to one pixel format, and each stage
 * returns early with its own error text.
 */
#include "engine/net/PictureDecoder.h"

#include <SDL.h>
#include <SDL_image.h>

#include <climits>
#include <cstring>
#include <memory>

namespace tilvo::engine {

namespace {
struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
}  // namespace

bool PictureDecoder::Decode(std::string_view bytes, Image& picture, std::string& error) {
    picture = Image{};
    if (bytes.empty()) {
        error = "Picture is empty";
        return false;
    }
    // SDL takes the length as an int, so a larger size would be cut by the cast below.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        error = "Picture is too large";
        return false;
    }
    // The stream reads straight from `bytes` without copying, so they must stay valid until the
    // load below is over.
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!stream) {
        error = std::string("Picture could not be read: ") + SDL_GetError();
        return false;
    }
    const SurfacePtr decoded(IMG_Load_RW(stream, 1));  // 1: frees the stream
    if (!decoded) {
        error = std::string("Picture could not be decoded: ") + IMG_GetError();
        return false;
    }
    // RGBA32 is R, G, B, A in byte order on every platform, which is what Image promises.
    const SurfacePtr rgba(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) {
        error = std::string("Picture could not be converted: ") + SDL_GetError();
        return false;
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
        // Copied row by row because SDL may pad its rows: at width 3 a row has 12 bytes, but with
        // a pitch of 16 row 2 starts at source byte 32 and at output byte 24.
        std::memcpy(out.Rgba.data() + rowBytes * static_cast<std::size_t>(row), source + static_cast<std::ptrdiff_t>(row) * rgba->pitch, rowBytes);
    }
    if (SDL_MUSTLOCK(rgba.get())) SDL_UnlockSurface(rgba.get());
    picture = std::move(out);
    error.clear();
    return true;
}

}  // namespace tilvo::engine
