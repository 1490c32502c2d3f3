// Pixels on the CPU side: what picture decoding produces and what textures upload.
#pragma once

#include <cstdint>
#include <vector>

namespace tilvo::engine {

struct Image {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Rgba;  // Width * Height * 4 bytes, rows top to bottom

    bool Empty() const { return Width <= 0 || Height <= 0; }
};

}  // namespace tilvo::engine
