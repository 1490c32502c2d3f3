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

void Texture::SetPixels(Image pixels) {
    _pixels = std::move(pixels);
    ++_revision;
}

}  // namespace tilvo::engine
