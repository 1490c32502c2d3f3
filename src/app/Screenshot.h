// Writes a frame's pixels to a PNG file.
#pragma once

#include "engine/core/Image.h"

#include <string>

namespace tilvo {

namespace engine {
class GlRenderer;
}  // namespace engine

bool SavePng(const engine::Image& image, const std::string& path, std::string& error);
bool SaveFrame(engine::GlRenderer& renderer, const std::string& path);  // the frame just drawn; logs where it went or why not

}  // namespace tilvo
