// A picture: CPU pixels that the renderer uploads lazily. Shared by the materials that use it.
#pragma once

#include "engine/core/Image.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tilvo::engine {

class Texture {
public:
    Texture() = default;
    Texture(std::string name, Image pixels) : _name(std::move(name)), _pixels(std::move(pixels)) {}

    static std::shared_ptr<Texture> Create(std::string name, Image pixels) {
        return std::make_shared<Texture>(std::move(name), std::move(pixels));
    }
    static std::shared_ptr<Texture> SolidColor(std::string name, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                               std::uint8_t a = 255, int size = 4);

    const std::string& Name() const { return _name; }
    const Image& Pixels() const { return _pixels; }
    int Width() const { return _pixels.Width; }
    int Height() const { return _pixels.Height; }
    void SetPixels(Image pixels);
    std::uint64_t Revision() const { return _revision; }  // changes whenever the pixels do; the renderer re-uploads

    // The renderer's GPU object id; opaque to everything else.
    std::uint32_t& GpuHandle() const { return _gpuHandle; }

private:
    std::string _name;
    Image _pixels;
    std::uint64_t _revision = 1;
    mutable std::uint32_t _gpuHandle = 0;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace tilvo::engine
