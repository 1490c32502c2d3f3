// Bilinear resampling on the CPU, for picture layers of a fixed size.
#pragma once

#include "engine/core/Image.h"

namespace tilvo::engine::internal {

Image ResizeImage(const Image& source, int width, int height);

}  // namespace tilvo::engine::internal
