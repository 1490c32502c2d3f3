// A picture: CPU pixels that the renderer uploads lazily. Shared by the materials that use it.
// A deferred texture knows only its size until its pixels are first asked for; it loads them
// then, and may give them back once they are on the GPU (they load again if asked for).
#pragma once

#include "engine/core/Image.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tilvo::engine {

class Texture {
public:
    Texture() = default;
    Texture(std::string name, Image pixels) : _name(std::move(name)), _pixels(std::move(pixels)) {}

    static std::shared_ptr<Texture> Create(std::string name, Image pixels) {
        return std::make_shared<Texture>(std::move(name), std::move(pixels));
    }
    using Loader = std::function<Image()>;
    static std::shared_ptr<Texture> Deferred(std::string name, int width, int height, Loader load);
    static std::shared_ptr<Texture> SolidColor(std::string name, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                               std::uint8_t a = 255, int size = 4);

    const std::string& Name() const { return _name; }
    const Image& Pixels() const;
    int Width() const { return _load ? _width : _pixels.Width; }
    int Height() const { return _load ? _height : _pixels.Height; }
    bool Empty() const { return Width() <= 0 || Height() <= 0; }  // without loading a deferred texture
    void SetPixels(Image pixels);
    void ReleasePixels() const;
    // For a caller that refills this texture: the pixels' buffer, to be handed back by SetPixels.
    Image TakePixels() { return std::move(_pixels); }
    void Rename(std::string_view name) { _name.assign(name); }  // keeps the name's buffer  // a deferred texture's pixels go until asked for again; others keep theirs
    std::uint64_t Revision() const { return _revision; }  // changes whenever the pixels do; the renderer re-uploads

    // The renderer's GPU object id; opaque to everything else.
    std::uint32_t& GpuHandle() const { return _gpuHandle; }

private:
    std::string _name;
    mutable Image _pixels;
    Loader _load;
    mutable int _width = 0, _height = 0;  // deferred: the size it will have; 0 once loading failed
    std::uint64_t _revision = 1;
    mutable std::uint32_t _gpuHandle = 0;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace tilvo::engine
