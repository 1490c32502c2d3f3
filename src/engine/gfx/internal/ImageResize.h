// Bilinear resampling on the CPU, for picture layers of a fixed size.
#pragma once

#include "engine/core/Image.h"

namespace tilvo::engine::internal {

Image ResizeImage(const Image& source, int width, int height);
// The next mipmap level: each pixel the mean of a 2x2 block (edges of 1 stay 1).
Image HalveImage(const Image& source);

}  // namespace tilvo::engine::internal
