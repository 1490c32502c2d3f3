/*
 * Makes single-colour textures and manages deferred ones, whose loader fills the pixels on first
 * request and can do so again after a release.
 */
#include "engine/render/Texture.h"

namespace tilvo::engine {

std::shared_ptr<Texture> Texture::SolidColor(std::string name, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                             std::uint8_t a, int size) {
    Image image;
    image.Width = image.Height = size;
    image.Rgba.resize(static_cast<std::size_t>(size * size * 4));
    for (std::size_t i = 0; i < image.Rgba.size(); i += 4) {
        image.Rgba[i] = r;
        image.Rgba[i + 1] = g;
        image.Rgba[i + 2] = b;
        image.Rgba[i + 3] = a;
    }
    return Create(std::move(name), std::move(image));
}

std::shared_ptr<Texture> Texture::Deferred(std::string name, int width, int height, Loader load) {
    auto texture = std::make_shared<Texture>();
    texture->_name = std::move(name);
    texture->_width = width;
    texture->_height = height;
    texture->_load = std::move(load);
    return texture;
}

const Image& Texture::Pixels() const {
    // Loads only while the pixels are missing and the size is not zero; a failed load zeroes the
    // size, so it is not retried.
    if (_load && _pixels.Empty() && !Empty()) {
        _pixels = _load();
        if (_pixels.Empty()) _width = _height = 0;  // unreadable: drawn as nothing from now on
    }
    return _pixels;
}

void Texture::SetPixels(Image pixels) {
    _pixels = std::move(pixels);
    // Without a loader the size comes from the new pixels, and ReleasePixels leaves them alone.
    _load = nullptr;
    ++_revision;
}

void Texture::ReleasePixels() const {
    // Only pixels that can be loaded again are dropped.
    if (_load) _pixels = Image{};
}

}  // namespace tilvo::engine
