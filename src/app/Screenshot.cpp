/*
 * Reads the renderer's pixels back into an image and encodes it as a PNG through an SDL surface; a
 * failure ends as one log line and a false result.
 */
#include "app/Screenshot.h"

#include "engine/core/Log.h"
#include "engine/gfx/GlRenderer.h"

#include <SDL.h>
#include <SDL_image.h>

namespace tilvo {

bool SavePng(const engine::Image& image, const std::string& path, std::string& error) {
    if (image.Empty()) {
        error = "no frame to save";
        return false;
    }
    // The surface borrows the image's pixels instead of copying them, so the image must outlive
    // it. Rows are tightly packed: 100 pixels across make a pitch of 400 bytes.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.Rgba.data()), image.Width, image.Height, 32,
                                                              image.Width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        error = SDL_GetError();
        return false;
    }
    const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    if (!ok) error = IMG_GetError();
    SDL_FreeSurface(surface);
    return ok;
}

bool SaveFrame(engine::GlRenderer& renderer, const std::string& path) {
    engine::Image frame;
    std::string why;
    // The read-back gives no reason of its own, so `why` is filled only by a failed save.
    if (!renderer.ReadPixels(frame) || !SavePng(frame, path, why)) {
        engine::Log::ErrorText("Screenshot failed: " + path + " " + why);
        return false;
    }
    engine::Log::InfoText("Screenshot: " + path);
    return true;
}

}  // namespace tilvo
