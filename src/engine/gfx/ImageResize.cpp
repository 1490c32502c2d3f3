/*
 * Scales RGBA images with four bytes per pixel, stored row by row. ResizeImage blends the four
 * nearest source pixels for any target size, while HalveImage averages blocks of two by two in
 * integers.
 */
#include "engine/gfx/internal/ImageResize.h"

#include <algorithm>
#include <cmath>

namespace tilvo::engine::internal {

// An empty source gives an image of the requested size with zeroed pixels, and an equal size gives
// a plain copy.
Image ResizeImage(const Image& source, int width, int height) {
    Image out;
    out.Width = width;
    out.Height = height;
    out.Rgba.resize(static_cast<std::size_t>(width) * height * 4);
    if (source.Empty()) return out;
    if (source.Width == width && source.Height == height) return source;
    const float sx = static_cast<float>(source.Width) / static_cast<float>(width);
    const float sy = static_cast<float>(source.Height) / static_cast<float>(height);
    auto at = [&](int x, int y, int c) {
        x = std::clamp(x, 0, source.Width - 1);
        y = std::clamp(y, 0, source.Height - 1);
        return static_cast<float>(source.Rgba[(static_cast<std::size_t>(y) * source.Width + x) * 4 + c]);
    };
    for (int y = 0; y < height; ++y) {
        // Maps pixel centres, not corners: from 4 rows to 2, row 0 lands at 0.5 * 2 - 0.5 = 0.5,
        // midway between source rows 0 and 1. Enlarging can give -0.25, which floor turns into row
        // -1 with weight 0.75; at() then clamps the row to 0.
        const float fy = (static_cast<float>(y) + 0.5f) * sy - 0.5f;
        const int y0 = static_cast<int>(std::floor(fy));
        const float ty = fy - static_cast<float>(y0);
        for (int x = 0; x < width; ++x) {
            const float fx = (static_cast<float>(x) + 0.5f) * sx - 0.5f;
            const int x0 = static_cast<int>(std::floor(fx));
            const float tx = fx - static_cast<float>(x0);
            for (int c = 0; c < 4; ++c) {
                const float top = at(x0, y0, c) * (1 - tx) + at(x0 + 1, y0, c) * tx;
                const float bottom = at(x0, y0 + 1, c) * (1 - tx) + at(x0 + 1, y0 + 1, c) * tx;
                out.Rgba[(static_cast<std::size_t>(y) * width + x) * 4 + c] = static_cast<std::uint8_t>(std::lround(top * (1 - ty) + bottom * ty));
            }
        }
    }
    return out;
}

// Needs a source of at least one pixel. A side of 1 stays 1, and the min calls then read that row
// or column twice.
Image HalveImage(const Image& source) {
    Image out;
    out.Width = std::max(1, source.Width / 2);
    out.Height = std::max(1, source.Height / 2);
    out.Rgba.resize(static_cast<std::size_t>(out.Width) * out.Height * 4);
    for (int y = 0; y < out.Height; ++y) {
        const int y0 = std::min(source.Height - 1, y * 2), y1 = std::min(source.Height - 1, y * 2 + 1);
        for (int x = 0; x < out.Width; ++x) {
            const int x0 = std::min(source.Width - 1, x * 2), x1 = std::min(source.Width - 1, x * 2 + 1);
            for (int c = 0; c < 4; ++c) {
                auto at = [&](int px, int py) { return static_cast<int>(source.Rgba[(static_cast<std::size_t>(py) * source.Width + px) * 4 + c]); };
                // Adding 2 rounds to nearest: 1, 2, 2 and 2 sum to 7, and (7 + 2) / 4 gives 2
                // where 7 / 4 would give 1.
                out.Rgba[(static_cast<std::size_t>(y) * out.Width + x) * 4 + c] =
                    static_cast<std::uint8_t>((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
            }
        }
    }
    return out;
}

}  // namespace tilvo::engine::internal
