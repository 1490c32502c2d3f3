// Writes a frame's pixels to a PNG file.
#pragma once

#include "engine/core/Image.h"

#include <string>

namespace tilvo {

bool SavePng(const engine::Image& image, const std::string& path, std::string& error);

}  // namespace tilvo
